#pragma once

#include "config/qobjectconf.h"
#include "params/paramview.h"

#include <QList>
#include <QSharedPointer>
#include <QTimer>

#include <atomic>
#include <limits>

// Blocks torch-height correction while the achieved feed is below a set percentage of the
// commanded feed, and releases the block once the feed has stayed at or above it for a delay.
// The rule may run in the device thread; the timer is only touched in this object's thread,
// through the start/stop signals connected to its own slots.
class AntiDiveController : public QObjectConf
{
    Q_OBJECT
public:
    explicit AntiDiveController(QObject *parent = nullptr);
    ~AntiDiveController() override;

    void setAchievedFeedratePerc(double percent);
    double getAchievedFeedratePerc() const { return m_achieved.load(); }
    bool isBlocking() const { return m_blocking.getValue(); }
    bool isVelocityAchieved() const { return m_velocityAchieved.getValue(); }
    bool isDelayTimerWorking() const { return m_timerWorks.getValue(); }
    double getVelocity() const { return m_velocity.getValue(); }
    double getDelay() const { return m_delay.getValue(); }
    void requestVelocity(double v) { Q_EMIT setVelocity_SIG(v); }
    void requestDelay(double v) { Q_EMIT setDelay_SIG(v); }
    QList<QSharedPointer<Param>> getParams() const;

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

public Q_SLOTS:
    void setVelocity(double v) { m_velocity.setValue(v); }
    void setDelay(double v) { m_delay.setValue(v); }
    void delayTimerTimeout();
    void handleAntiDiveConditions();
    void handleConfigurationChanged();
    void stopDelayTimer_SLOT();
    void startDelayTimer_SLOT(int ms);

Q_SIGNALS:
    void isBlockingChanged_SIG(bool blocking);
    void velocityChanged_SIG(double value);
    void delayChanged_SIG(double value);
    void setVelocity_SIG(double value);
    void setDelay_SIG(double value);
    void stopDelayTimer_SIG();
    void startDelayTimer_SIG(int ms);

private:
    BoolParam m_blocking;
    DoubleParam m_velocity;
    BoolParam m_velocityAchieved;
    BoolParam m_timerWorks;
    DoubleParam m_delay;
    // Not a number until the first value arrives, which blocks.
    std::atomic<double> m_achieved{std::numeric_limits<double>::quiet_NaN()};
    QTimer *m_timer;
};
