#pragma once

#include "screen/storedpicture.h"

#include <QStringList>

class QIcon;
class QWidget;

// Widgets the screen editor builds into the shown screen from definitions (a copy-drag, a paste,
// an undo or redo that brings removed widgets back) are held to the screen's picture budget: their
// pictures get what the pictures the screen shows now and the pictures its style sheets name
// leave of it. A picture past that is not decoded and stays stored as it came, as at the screen's
// load, so copying the widgets whose pictures the load kept undecoded decodes none of them. While
// a scope lives, every build takes from it; the widgets refused are logged when it ends.
class ScreenCopyBudget
{
public:
    // The screen: the editor's main layout when none is given.
    explicit ScreenCopyBudget(const QWidget *screen = nullptr);
    ~ScreenCopyBudget();
    ScreenCopyBudget(const ScreenCopyBudget &) = delete;
    ScreenCopyBudget &operator=(const ScreenCopyBudget &) = delete;

    const QStringList &refused() const { return m_budget.refused(); }

    // The pixels of the pictures the screen's widgets hold decoded: the labels' pixmaps (a picture
    // drawn scaled once more at the size it is drawn) and the buttons' icons (every picture of an
    // icon; a theme's icon holds none of the screen's).
    static qint64 shownPicturePixels(const QWidget *screen);
    // What the screen's pictures use of its budget: those its widgets show and those its style
    // sheets name (screen/sheetpictures.h).
    static qint64 screenPixels(const QWidget *screen);
    static qint64 iconPixels(const QIcon &icon);

private:
    storedpicture::ScreenBudget m_budget;
};
