#pragma once

#include "config/qobjectconf.h"

#include <QTimer>
#include <atomic>

// One integer override percentage, clamped to 0..maximum, whose publication is limited to one
// emission per 100 ms period: the first change after a quiet period goes out at once, later
// changes within the period are merged and the latest goes out on the next tick.
class ValueRegulator : public QObjectConf
{
    Q_OBJECT
public:
    ValueRegulator(const QString &name, int maximum, QObject *parent = nullptr);

    void setValue(int value);
    // The latest accepted request (already clamped), read from any thread.
    int getValue() const { return m_requested.load(); }
    int getMax() const { return m_maximum; }

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

public Q_SLOTS:
    void updateRealValue_SLOT();

Q_SIGNALS:
    void valueChanged_SIG(int value);

private:
    QTimer m_timer;
    const int m_maximum;
    std::atomic<int> m_requested{0};
    int m_emitted = 1;
    bool m_pending = false;
};
