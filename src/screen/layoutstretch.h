#pragma once

#include <QString>

class LayoutOrganizer;

// The stretch factors a layout holds by place: a line layout's per child, a grid's per column
// and per row (other layouts have none). The undoable edits record them with the edit and put
// them back, since taking a child out shifts or, in a grid, drops the factors of the others.
struct LayoutStretch
{
    bool valid = false;
    QString first;  // line layout: the children's factors; grid: the columns'
    QString second; // grid: the rows' factors
};

LayoutStretch captureStretch(LayoutOrganizer *layout);

// Puts the recorded factors back when the layout has as many children (columns, rows) as it had
// when they were recorded; otherwise the layout is a different one now and keeps its own. The
// screen file's stored stretch texts are left as they are.
void restoreStretch(LayoutOrganizer *layout, const LayoutStretch &stretch);
