/*
 * Runs a warning through fade in, hold and fade out as a small state machine. The end of an
 * opacity animation and the hold timer both call stateMachineUpdate, and m_state decides what that
 * call means. showWarning can cut in at any point.
 */
#include "diagnostics/ui/animatedwarningwidget.h"

#include "diagnostics/ui/diagnosticsimages.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int kFadeMsPerUnit = 250;
}

AnimatedWarningWidget::AnimatedWarningWidget(QWidget *parent) : QWidget(parent)
{
    m_effect = new QGraphicsOpacityEffect(this);
    m_animation = new QVariantAnimation(this);
    m_timer.setParent(this);
    auto *row = new QHBoxLayout(this);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    // The text is the program's own, but it may quote what the operator typed: never markup.
    m_text->setTextFormat(Qt::PlainText);
    initDiagnosticsImages();
    const QIcon icon(QStringLiteral(":/icon_warning.png"));
    // The picture's own size; a doubled screen takes the doubled variant.
    m_icon->setPixmap(icon.pixmap(icon.availableSizes().value(0, QSize(24, 24))));
    row->addWidget(m_icon, 0);
    row->addWidget(m_text, 1);
    setGraphicsEffect(m_effect);
    m_effect->setOpacity(0.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_effect->setOpacity(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &AnimatedWarningWidget::stateMachineUpdate);
    connect(&m_timer, &QTimer::timeout, this, &AnimatedWarningWidget::stateMachineUpdate);
}

double AnimatedWarningWidget::opacity() const
{
    return m_effect->opacity();
}

QString AnimatedWarningWidget::text() const
{
    return m_text->text();
}

void AnimatedWarningWidget::animateOpacity(double target, int msPerUnit)
{
    const double current = m_effect->opacity();
    // Stopping a fade part-way does not emit finished, so a replaced fade cannot advance the
    // state.
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    m_animation->setStartValue(current);
    m_animation->setEndValue(target);
    // The time shrinks with the distance left, so the speed stays constant: from 0.5 to 1.0 at 250
    // ms per unit takes 125 ms.
    m_animation->setDuration(int(std::fabs(target - current) * msPerUnit));
    m_animation->start();
}

void AnimatedWarningWidget::showWarning(QString txt, int duration)
{
    // A hold still running from the previous warning must not advance the state during the new
    // fade.
    m_timer.stop();
    m_text->setText(txt);
    // A negative hold would make the timer refuse to start; it holds for no time instead.
    m_holdTime = std::max(0, duration);
    if (m_state == Holding) {
        m_timer.start(m_holdTime);
        return;
    }
    // Set before the animation starts: if the opacity is already 1, the fade has length 0 and may
    // finish inside start(), and that call must find FadingIn.
    m_state = FadingIn;
    animateOpacity(1.0, kFadeMsPerUnit);
}

void AnimatedWarningWidget::stateMachineUpdate()
{
    switch (m_state) {
    case FadingIn:
        m_timer.start(m_holdTime);
        m_state = Holding;
        break;
    case Holding:
        animateOpacity(0.0, kFadeMsPerUnit);
        m_state = FadingOut;
        break;
    case FadingOut:
        m_state = Hidden;
        break;
    default:
        break;
    }
}

void AnimatedWarningWidget::timer_SLOT()
{
    m_state = FadingOut;
}
