#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

// A frame that looks like an indicator lamp: rounded corners, a diagonal gradient, bright when on
// and dimmed when off, an optional red border, and a text colour for labels placed inside it.
// The IO monitors frame a pin's caption with one and switch it as the pin changes.
class QLedFrame : public QFrame
{
    Q_OBJECT
public:
    explicit QLedFrame(QWidget *parent = nullptr);

    void setOn();
    void setOff();
    // Derives the lit and dimmed colours from the lit colour and the text colour.
    void setColors(const QColor &on, const QColor &text);
    void setBorderVisible(bool visible);
    void updateStyleSheets();

    bool isOn() const { return m_on; }
    bool isBorderVisible() const { return m_border; }
    QString onStyleSheet() const { return m_onSheet; }
    QString offStyleSheet() const { return m_offSheet; }

private:
    QString buildSheet(const QColor &start, const QColor &end, const QColor &text) const;
    void applyCurrent();

    bool m_on = false;
    bool m_border = false;
    QColor m_onStart{255, 255, 100};
    QColor m_onEnd{230, 200, 80};
    QColor m_onText{QStringLiteral("#202020")};
    QColor m_offStart{140, 140, 140};
    QColor m_offEnd{80, 80, 80};
    QColor m_offText{QStringLiteral("#202020")};
    QString m_onSheet;
    QString m_offSheet;
};
