/*
 * Holds the torch-height settings as parameters and converts them to and from a configuration
 * node. A write, whether by a setter, a request signal or setConfig(), lands in a parameter view,
 * whose signals are passed on as the setting's own signal and as configurationChanged_SIG. The
 * number helpers at the top also serve the anti-dive controller, so a change to their format
 * touches its saved values too.
 */
#include "thc/thcconfig.h"

#include "config/configlist.h"

// Keeps six significant digits: 1234.567 becomes 1234.57 and 1234567 becomes 1.23457e+06, which
// thcReadNumber() can read back, though without the lost digits.
QString thcNumberText(double value)
{
    return QString::number(value, 'g', 6);
}

bool thcReadNumber(const ConfigList *node, const QString &key, double *out)
{
    const ConfigList *child = node ? node->findChild(key) : nullptr;
    // A null node, a missing key and a lookup that gives back the node itself count as not found.
    if (!child || child == node)
        return false;
    bool ok = false;
    const double v = child->getValue().toDouble(&ok);
    // The target is written on success only, so the caller's variable keeps its value after text
    // that is no number.
    if (ok)
        *out = v;
    return ok;
}

namespace {
// Indexed by the numeric value of ThcMode when saving and loading, so the order has to follow the
// enum, and changing a word makes nodes saved with the old one load as Off.
const char *const ModeWords[] = {"off", "manual", "digital", "analog", "smartAnalog"};
} // namespace

ThcConfig::ThcConfig(QObject *parent)
    : QObjectConf(parent), m_mode(4050), m_velocity(4051), m_limitNegative(4052), m_limitPositive(4053),
      m_deadBand(4054), m_smartParam(4055), m_reverse(4056)
{
    setDefaultConfigName();
    setObjectName(m_configName);

    m_mode.setParamName(QStringLiteral("Thc mode"));
    m_velocity.setParamName(QStringLiteral("Thc velocity"));
    m_limitNegative.setParamName(QStringLiteral("Thc max deviation negative"));
    m_limitPositive.setParamName(QStringLiteral("Thc max deviation positive"));
    m_deadBand.setParamName(QStringLiteral("Thc voltage deadband"));
    m_smartParam.setParamName(QStringLiteral("Thc smart analog amplification"));
    m_reverse.setParamName(QStringLiteral("Thc reverse direction"));

    // Start values go in before the connections below, so construction announces no configuration
    // change.
    m_mode.setValue(ThcMode::Off);
    m_mode.setParamReadOnly(true);
    const struct
    {
        DoubleParam *view;
        double initial;
    } numbers[] = {{&m_velocity, 10.0},
                   {&m_limitNegative, 10.0},
                   {&m_limitPositive, 10.0},
                   {&m_deadBand, 5.0},
                   {&m_smartParam, 0.1}};
    for (const auto &n : numbers) {
        n.view->setValue(n.initial);
        n.view->setMin(0.0);
    }
    m_reverse.setValue(false);
    m_reverse.setParamReadOnly(true);

    for (SpecificParam *view : std::initializer_list<SpecificParam *>{
                 &m_mode, &m_velocity, &m_limitNegative, &m_limitPositive, &m_deadBand, &m_smartParam, &m_reverse})
        connect(view, &SpecificParam::paramValueChanged_SIG, this, &ThcConfig::configurationChanged_SIG);
    connect(&m_mode, &ThcModeParam::valueChanged_SIG, this, &ThcConfig::thcModeChanged_SIG);
    connect(&m_mode, &ThcModeParam::valueChanged_SIG, this, &ThcConfig::thcModeChanged);
    connect(&m_velocity, &DoubleParam::valueChanged_SIG, this, &ThcConfig::velocityChanged_SIG);
    connect(&m_limitNegative, &DoubleParam::valueChanged_SIG, this, &ThcConfig::positionLimitNegativeChanged_SIG);
    connect(&m_limitPositive, &DoubleParam::valueChanged_SIG, this, &ThcConfig::positionLimitPositiveChanged_SIG);
    connect(&m_deadBand, &DoubleParam::valueChanged_SIG, this, &ThcConfig::voltageDeadBandChanged_SIG);
    connect(&m_smartParam, &DoubleParam::valueChanged_SIG, this, &ThcConfig::smartParamChanged_SIG);
    connect(&m_reverse, &BoolParam::valueChanged_SIG, this, &ThcConfig::reverseDirectionChanged_SIG);

    // The request signals end in this object's own setters; with Qt's automatic connection type,
    // an emit from another thread is queued to this object's thread.
    connect(this, &ThcConfig::setMode_SIG, this, &ThcConfig::setMode);
    connect(this, &ThcConfig::setVelocity_SIG, this, &ThcConfig::setVelocity);
    connect(this, &ThcConfig::setPositionLimitNegative_SIG, this, &ThcConfig::setPositionLimitNegative);
    connect(this, &ThcConfig::setPositionLimitPositive_SIG, this, &ThcConfig::setPositionLimitPositive);
    connect(this, &ThcConfig::setVoltageDeadBand_SIG, this, &ThcConfig::setVoltageDeadBand);
    connect(this, &ThcConfig::setSmartParam_SIG, this, &ThcConfig::setSmartParam);
    connect(this, &ThcConfig::setReverseDirection_SIG, this, &ThcConfig::setReverseDirection);
}

ThcConfig::~ThcConfig() = default;

void ThcConfig::setDefaultConfigName()
{
    m_configName = QStringLiteral("thcConfig");
}

QList<QSharedPointer<Param>> ThcConfig::getParams() const
{
    return {m_mode.getParamPtr(),          m_velocity.getParamPtr(), m_limitNegative.getParamPtr(),
            m_limitPositive.getParamPtr(), m_deadBand.getParamPtr(), m_smartParam.getParamPtr(),
            m_reverse.getParamPtr()};
}

// Gives display text, not the configuration words: "Digital" here is "digital" in ModeWords, and
// setConfig() compares case-sensitively. A value outside the enum gives a null string.
QString ThcConfig::modeToString(ThcMode mode)
{
    switch (mode) {
    case ThcMode::Off:
        return QStringLiteral("Off");
    case ThcMode::Manual:
        return QStringLiteral("Manual");
    case ThcMode::Digital:
        return QStringLiteral("Digital");
    case ThcMode::Analog:
        return QStringLiteral("Analog");
    case ThcMode::SmartAnalog:
        return QStringLiteral("SmartAnalog");
    }
    return QString();
}

void ThcConfig::thcModeChanged(ThcMode mode)
{
    Q_EMIT thcModeStringChanged_SIG(modeToString(mode));
}

ConfigList *ThcConfig::getConfig()
{
    auto *node = new ConfigList(m_configName);
    const int mode = int(getMode());
    // A mode outside 0 to 4 is saved as "off" instead of reading past the table.
    node->addChild(new ConfigList(QStringLiteral("mode"), QLatin1String(ModeWords[mode >= 0 && mode <= 4 ? mode : 0])));
    node->addChild(new ConfigList(QStringLiteral("velocity"), thcNumberText(getVelocity())));
    node->addChild(new ConfigList(QStringLiteral("positionLimitNegative"), thcNumberText(getPositionLimitNegative())));
    node->addChild(new ConfigList(QStringLiteral("positionLimitPositive"), thcNumberText(getPositionLimitPositive())));
    node->addChild(new ConfigList(QStringLiteral("voltageDeadBand"), thcNumberText(getVoltageDeadBand())));
    node->addChild(new ConfigList(QStringLiteral("smartParam"), thcNumberText(getSmartParam())));
    node->addChild(new ConfigList(QStringLiteral("reverseDirection"),
                                  getReverseDirection() ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

// Applies the settings one by one, so a listener may see several changes during one load; missing
// or unreadable numbers leave the present value.
void ThcConfig::setConfig(ConfigList *config)
{
    const ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    if (!node)
        return;
    if (const ConfigList *c = node->findChild(QStringLiteral("mode")); c && c != node) {
        ThcMode mode = ThcMode::Off;
        // Starts at 1 because Off is already the fallback: "analog" matches at 3 and gives
        // ThcMode(3), while an unknown word sets the mode to Off rather than keeping the old one.
        for (int i = 1; i <= 4; ++i) {
            if (c->getValue() == QLatin1String(ModeWords[i])) {
                mode = ThcMode(i);
                break;
            }
        }
        m_mode.setValue(mode);
    }
    double v = 0.0;
    if (thcReadNumber(node, QStringLiteral("velocity"), &v))
        m_velocity.setValue(v);
    if (thcReadNumber(node, QStringLiteral("positionLimitNegative"), &v))
        m_limitNegative.setValue(v);
    if (thcReadNumber(node, QStringLiteral("positionLimitPositive"), &v))
        m_limitPositive.setValue(v);
    if (thcReadNumber(node, QStringLiteral("voltageDeadBand"), &v))
        m_deadBand.setValue(v);
    if (thcReadNumber(node, QStringLiteral("smartParam"), &v))
        m_smartParam.setValue(v);
    // Only the exact text "true" turns the reversal on; another value, such as "1", turns it off,
    // and a missing entry changes nothing.
    if (const ConfigList *c = node->findChild(QStringLiteral("reverseDirection")); c && c != node)
        m_reverse.setValue(c->getValue() == QLatin1String("true"));
}
