#include "screen/screenextent.h"

#include <QGuiApplication>
#include <QScreen>

namespace screenextent {

QSize maxSize()
{
    QSize shown;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        shown = screen->virtualSize();
    return shown.expandedTo(QSize(kLeastWidth, kLeastHeight));
}

int maxLength()
{
    const QSize max = maxSize();
    return qMax(max.width(), max.height());
}

int boundedWidth(int width)
{
    return qMin(width, maxSize().width());
}

int boundedHeight(int height)
{
    return qMin(height, maxSize().height());
}

QSize bounded(const QSize &size)
{
    return size.boundedTo(maxSize());
}

QRect bounded(const QRect &rect)
{
    const QSize max = maxSize();
    const int x = qBound(-max.width(), rect.x(), max.width());
    const int y = qBound(-max.height(), rect.y(), max.height());
    return QRect(QPoint(x, y), rect.size().boundedTo(max));
}

} // namespace screenextent
