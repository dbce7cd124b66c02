/*
 * Counts the pixels of the pictures a screen already holds, so that widgets placed into it are
 * measured against what is left of the limit. The count is taken once, at construction, and covers
 * label pictures, button icons and style sheet pictures. Refusals gather in the budget while the
 * object lives, and its destructor reports them in a single warning.
 */
#include "screen/copybudget.h"

#include "screen/layoutorganizer.h"
#include "screen/pixmapscalinglabel.h"
#include "screen/screenlog.h"
#include "screen/sheetpictures.h"
#include "screen/widgetbase.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

namespace {

const QWidget *screenOrMain(const QWidget *screen)
{
    // A null screen stands for the main layout.
    return screen ? screen : LayoutOrganizer::mainLayout();
}

} // namespace

ScreenCopyBudget::ScreenCopyBudget(const QWidget *screen) : m_budget(screenPixels(screenOrMain(screen))) { }

qint64 ScreenCopyBudget::screenPixels(const QWidget *screen)
{
    return shownPicturePixels(screen) + SheetPictures::pixelsTakenFor(screen);
}

ScreenCopyBudget::~ScreenCopyBudget()
{
    if (m_budget.refused().isEmpty())
        return;
    qCWarning(lcScreen).noquote() << QStringLiteral(
                                             "Widgets placed into the screen: the pictures of %1 are not shown; "
                                             "together with the screen's other pictures they have more than the "
                                             "limit of %2 pixels. They stay in the screen's definition as they are.")
                                             .arg(m_budget.refused().join(QStringLiteral(", ")))
                                             .arg(storedpicture::kMaxScreenPixels);
}

qint64 ScreenCopyBudget::iconPixels(const QIcon &icon)
{
    // A null icon has no pixels, and an icon with a theme name is counted as 0.
    if (icon.isNull() || !icon.name().isEmpty())
        return 0;
    qint64 pixels = 0;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (const QIcon::State state : {QIcon::On, QIcon::Off}) {
            // Sizes are summed over all modes and states: an icon with 16x16 and 32x32 pictures in
            // one mode and state counts 256 + 1024 = 1280. The cast comes before the
            // multiplication so that large sides do not overflow int.
            for (const QSize &size : icon.availableSizes(mode, state))
                pixels += qint64(size.width()) * size.height();
        }
    }
    return pixels;
}

qint64 ScreenCopyBudget::shownPicturePixels(const QWidget *screen)
{
    if (!screen)
        return 0;
    // findChildren returns descendants but not the screen itself, so the screen is put in first.
    QList<const QWidget *> widgets{screen};
    for (const QWidget *w : screen->findChildren<QWidget *>())
        widgets << w;
    qint64 pixels = 0;
    for (const QWidget *w : qAsConst(widgets)) {
        // Only the screen's own widgets hold pictures of its definition.
        if (!dynamic_cast<const WidgetBase *>(w))
            continue;
        if (const auto *label = qobject_cast<const QPixmapAspectLabel *>(w)) {
            const QPixmap &pixmap = label->storedPixmap();
            if (!pixmap.isNull())
                pixels += qint64(pixmap.width()) * pixmap.height();
            // A picture drawn scaled is held once more at the size it is drawn: Qt's scaled copy
            // of the label's contents (a picture a style sheet gives too), or the label's own
            // copy kept to its aspect ratio.
            const QPixmap *shown = label->shownPixmap();
            if (shown && !shown->isNull()) {
                if (label->hasScaledContents()) {
                    // A 100x100 picture stretched to 200x50 counts 10000 + 10000 = 20000. Margins
                    // wider than the label make the contents size negative, hence the floor of 0.
                    const QSize drawn = label->contentsRect().size();
                    // Counted even when the stored pixmap is null, which covers a picture from a
                    // style sheet.
                    pixels += qint64(qMax(drawn.width(), 0)) * qMax(drawn.height(), 0);
                } else if (shown->cacheKey() != pixmap.cacheKey()) {
                    // Equal cache keys mean both pixmaps share the same data, so that picture is
                    // not counted twice.
                    pixels += qint64(shown->width()) * shown->height();
                }
            }
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            pixels += iconPixels(button->icon());
        }
    }
    return pixels;
}
