#pragma once

#include "config/qobjectconf.h"
#include "thc/thcparams.h"

#include <QList>
#include <QSharedPointer>

class ConfigList;

// Helpers shared by the torch-height parts for their configuration nodes.
QString thcNumberText(double value);
// Writes the child's value through the setter when the child exists and holds a number.
bool thcReadNumber(const ConfigList *node, const QString &key, double *out);

// The seven torch-height settings (parameters 4050..4056). Every write, also an unchanged or a
// refused one, emits the setting's change signal and then configurationChanged_SIG(), which the
// THC controller answers with a new settings record.
class ThcConfig : public QObjectConf
{
    Q_OBJECT
public:
    explicit ThcConfig(QObject *parent = nullptr);
    ~ThcConfig() override;

    ThcMode getMode() const { return m_mode.getValue(); }
    double getVelocity() const { return m_velocity.getValue(); }
    double getPositionLimitNegative() const { return m_limitNegative.getValue(); }
    double getPositionLimitPositive() const { return m_limitPositive.getValue(); }
    double getVoltageDeadBand() const { return m_deadBand.getValue(); }
    double getSmartParam() const { return m_smartParam.getValue(); }
    bool getReverseDirection() const { return m_reverse.getValue(); }
    QString getModeString() const { return modeToString(getMode()); }
    QList<QSharedPointer<Param>> getParams() const;
    static QString modeToString(ThcMode mode);

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

public Q_SLOTS:
    void setMode(ThcMode mode) { m_mode.setValue(mode); }
    void setVelocity(double v) { m_velocity.setValue(v); }
    void setPositionLimitNegative(double v) { m_limitNegative.setValue(v); }
    void setPositionLimitPositive(double v) { m_limitPositive.setValue(v); }
    void setVoltageDeadBand(double v) { m_deadBand.setValue(v); }
    void setSmartParam(double v) { m_smartParam.setValue(v); }
    void setReverseDirection(bool b) { m_reverse.setValue(b); }
    void thcModeChanged(ThcMode mode);

Q_SIGNALS:
    void thcModeStringChanged_SIG(QString text);
    void velocityChanged_SIG(double value);
    void positionLimitNegativeChanged_SIG(double value);
    void positionLimitPositiveChanged_SIG(double value);
    void voltageDeadBandChanged_SIG(double value);
    void smartParamChanged_SIG(double value);
    void reverseDirectionChanged_SIG(bool value);
    void configurationChanged_SIG();
    void thcModeChanged_SIG(ThcMode mode);
    void setMode_SIG(ThcMode mode);
    void setVelocity_SIG(double value);
    void setPositionLimitNegative_SIG(double value);
    void setPositionLimitPositive_SIG(double value);
    void setVoltageDeadBand_SIG(double value);
    void setSmartParam_SIG(double value);
    void setReverseDirection_SIG(bool value);

private:
    ThcModeParam m_mode;
    DoubleParam m_velocity;
    DoubleParam m_limitNegative;
    DoubleParam m_limitPositive;
    DoubleParam m_deadBand;
    DoubleParam m_smartParam;
    BoolParam m_reverse;
};
