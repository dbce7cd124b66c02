#include "screen/screenextent.h"

#include <QGuiApplication>
#include <QScreen>

namespace screenextent {

namespace {

QSize displaySize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

} // namespace

QSize maxSize()
{
    return displaySize().expandedTo(QSize(kLeastWidth, kLeastHeight));
}

int maxLength()
{
    const QSize shown = displaySize();
    return qMax(kLeastReach, qMax(shown.width(), shown.height()));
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
    const int most = maxLength();
    const int x = qBound(-most, rect.x(), most);
    const int y = qBound(-most, rect.y(), most);
    return QRect(QPoint(x, y), rect.size().boundedTo(QSize(most, most)));
}

} // namespace screenextent
