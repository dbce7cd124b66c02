/*
 * Reads a layout's stretch factors as text and later writes them back, telling line and grid
 * layouts apart by dynamic cast; for another kind, or null, the record stays invalid and restoring
 * does nothing.
 */
#include "screen/layoutstretch.h"

#include "screen/gridboxlayout.h"
#include "screen/lineboxlayout.h"

namespace {

int places(const QString &factors)
{
    // "1, 0, 2" has two commas and gives 3; an empty text must give 0, not 1.
    return factors.isEmpty() ? 0 : factors.count(QLatin1Char(',')) + 1;
}

} // namespace

LayoutStretch captureStretch(LayoutOrganizer *layout)
{
    LayoutStretch out;
    if (auto *line = dynamic_cast<LineBoxLayout *>(layout)) {
        out.valid = true;
        out.first = line->stretchText();
    } else if (auto *grid = dynamic_cast<GridBoxLayout *>(layout)) {
        out.valid = true;
        out.first = grid->columnStretchText();
        out.second = grid->rowStretchText();
    }
    return out;
}

void restoreStretch(LayoutOrganizer *layout, const LayoutStretch &stretch)
{
    if (!stretch.valid)
        return;
    if (auto *line = dynamic_cast<LineBoxLayout *>(layout)) {
        // The counts must match because setStretch repeats a short list, which would give new
        // children old factors.
        if (places(stretch.first) == places(line->stretchText()) && !stretch.first.isEmpty())
            line->setStretch(stretch.first, false);
    } else if (auto *grid = dynamic_cast<GridBoxLayout *>(layout)) {
        if (places(stretch.first) == places(grid->columnStretchText()) && !stretch.first.isEmpty())
            grid->setColumnStretchText(stretch.first, false);
        if (places(stretch.second) == places(grid->rowStretchText()) && !stretch.second.isEmpty())
            grid->setRowStretchText(stretch.second, false);
    }
}
