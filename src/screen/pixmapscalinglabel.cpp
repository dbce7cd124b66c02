/*
 * Keeps the pixmap as given apart from the one QLabel draws. setPixmap fills both, while
 * resizeEvent in KeepAspect mode replaces only the drawn one with a scaled copy. The height for a
 * width takes its ratio from the kept pixmap.
 */
#include "screen/pixmapscalinglabel.h"

#include <QResizeEvent>

QPixmapAspectLabel::QPixmapAspectLabel(QWidget *parent) : QLabel(parent, Qt::WindowFlags())
{
    setScaledContents(false);
    update();
}

void QPixmapAspectLabel::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    QLabel::setPixmap(m_pixmap);
}

void QPixmapAspectLabel::setPixScaling(LabelPixScaling mode)
{
    m_scaling = mode;
    // Switching to or from KeepAspect rescales nothing before the next resize.
    setScaledContents(mode == Normal);
    update();
}

const QPixmap *QPixmapAspectLabel::shownPixmap() const
{
    // The by-value form cannot tell a shown null pixmap from none.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QLabel::pixmap();
    QT_WARNING_POP
}

int QPixmapAspectLabel::heightForWidth(int width) const
{
    if (m_pixmap.isNull() || m_pixmap.width() <= 0)
        return height();
    // A 200 by 100 pixmap at width 50 gives 100 * 50 / 200 = 25. The product is taken in double,
    // so it cannot overflow int, and the cast drops the fraction.
    return static_cast<int>(static_cast<double>(m_pixmap.height()) * width / m_pixmap.width());
}

QSize QPixmapAspectLabel::sizeHint() const
{
    const QPixmap *shown = shownPixmap();
    if (m_scaling == KeepAspect && shown && !shown->isNull()) {
        const int w = width();
        return QSize(w, heightForWidth(w));
    }
    return QLabel::sizeHint();
}

void QPixmapAspectLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Calls the base setPixmap, since this class's own would overwrite m_pixmap with the scaled
    // copy.
    if (m_scaling == KeepAspect && !m_pixmap.isNull())
        QLabel::setPixmap(m_pixmap.scaled(event->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
