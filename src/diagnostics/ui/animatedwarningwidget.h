#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

// A warning icon and text that fade in (250 ms per unit of opacity), stay for a hold time and
// fade out again. Invisible (but keeping its place in the layout) while no warning is shown. A
// new warning while it is shown only replaces the text and restarts the hold; in any other state
// it fades in again from the opacity reached.
class AnimatedWarningWidget : public QWidget
{
    Q_OBJECT
public:
    enum State { Hidden = 0, FadingIn = 1, Holding = 2, FadingOut = 3 };

    explicit AnimatedWarningWidget(QWidget *parent = nullptr);

    int state() const { return m_state; }
    double opacity() const;
    QString text() const;
    int holdTime() const { return m_holdTime; }
    const QTimer &holdTimer() const { return m_timer; }

public Q_SLOTS:
    void showWarning(QString txt, int duration);

private Q_SLOTS:
    void stateMachineUpdate();
    void timer_SLOT();

private:
    void animateOpacity(double target, int msPerUnit);

    QGraphicsOpacityEffect *m_effect = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QTimer m_timer;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    int m_holdTime = 100;
    int m_state = Hidden;
};
