/*
 * Keeps two ready-made style sheets, one lit and one dimmed, and shows the one that m_on selects.
 * Switching only swaps sheets, while a change of colours or border rebuilds both and reapplies the
 * current one, so the lamp keeps its state.
 */
#include "widgets/qledframe.h"

namespace {

QColor hsv(qreal h, qreal s, qreal v)
{
    // Hue passes unclamped because -1 is Qt's valid mark for an achromatic colour.
    return QColor::fromHsvF(h, qBound(0.0, s, 1.0), qBound(0.0, v, 1.0), 1.0);
}

} // namespace

QLedFrame::QLedFrame(QWidget *parent) : QFrame(parent)
{
    m_onSheet = buildSheet(m_onStart, m_onEnd, m_onText);
    m_offSheet = buildSheet(m_offStart, m_offEnd, m_offText);
    setStyleSheet(m_offSheet);
}

QString QLedFrame::buildSheet(const QColor &start, const QColor &end, const QColor &text) const
{
    // The arg() calls bind before +, so they fill only the second literal; the border width is
    // joined in front.
    return QStringLiteral("QFrame {border: ") + (m_border ? QStringLiteral("2") : QStringLiteral("0"))
           + QStringLiteral("px solid red;background-color: qlineargradient(spread:pad, x1:0.539773, y1:0, x2:0.75, "
                            "y2:0.9375, stop:0 rgba(%1, %2, %3, 255), stop:1 rgba(%4, %5, %6, 255));border-radius: "
                            "3px;} QLabel {color: rgb(%7, %8, %9);}")
                     .arg(start.red())
                     .arg(start.green())
                     .arg(start.blue())
                     .arg(end.red())
                     .arg(end.green())
                     .arg(end.blue())
                     .arg(text.red())
                     .arg(text.green())
                     .arg(text.blue());
}

void QLedFrame::applyCurrent()
{
    setStyleSheet(m_on ? m_onSheet : m_offSheet);
}

void QLedFrame::setOn()
{
    m_on = true;
    setStyleSheet(m_onSheet);
}

void QLedFrame::setOff()
{
    m_on = false;
    setStyleSheet(m_offSheet);
}

void QLedFrame::setColors(const QColor &on, const QColor &text)
{
    qreal h = 0, s = 0, v = 0, a = 0;
    on.getHsvF(&h, &s, &v, &a);
    // An achromatic colour has no hue (-1); it stays achromatic.
    m_onStart = on;
    m_onStart.setAlpha(255);
    // For a lit yellow of (255, 255, 0), s and v are 1: this end becomes (204, 204, 0), and the
    // dimmed start keeps a quarter of the saturation at 0.4 brightness.
    m_onEnd = hsv(h, s, 0.8 * v);
    m_offStart = hsv(h, 0.25 * s, 0.4 * v);
    m_offEnd = hsv(h, 0.25 * s, 0.2 * v);
    m_onText = text;
    m_onText.setAlpha(255);
    qreal th = 0, ts = 0, tv = 0, ta = 0;
    text.getHsvF(&th, &ts, &tv, &ta);
    m_offText = hsv(th, 0.25 * ts, 0.4 * tv);
    updateStyleSheets();
}

void QLedFrame::setBorderVisible(bool visible)
{
    m_border = visible;
    updateStyleSheets();
}

void QLedFrame::updateStyleSheets()
{
    // Both sheets must be rebuilt before applyCurrent(), which only picks a stored string.
    m_onSheet = buildSheet(m_onStart, m_onEnd, m_onText);
    m_offSheet = buildSheet(m_offStart, m_offEnd, m_offText);
    applyCurrent();
}
