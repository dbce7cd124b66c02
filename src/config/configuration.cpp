/*
 * Holds the general settings of a profile, converts them to and from a configuration tree and
 * announces changes through signals. A loaded tree goes through setConfig, which parses each text
 * and hands the result to the public setter, so limits and refusals live in the setters alone.
 * getConfig is the way back and writes the stored values under the same keys. Screen and dark-mode
 * announcements also depend on a hold flag that starts out set: until it is released, only
 * emitScreenSettings sends them.
 */
#include "config/configuration.h"
#include "config/configlog.h"

#include "config/confignumber.h"

#include "config/configlist.h"

#include <QDebug>
#include <QtGlobal>
#include <cmath>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

// NaN would pass qBound untouched and infinities would be written into the profile as "inf":
// a non-finite value is refused, logged, and the setting keeps its value without announcing.
bool acceptFinite(double value, const char *setter)
{
    if (std::isfinite(value))
        return true;
    qCWarning(lcConfig) << setter << "refused the non-finite value" << value << "and kept the old one";
    return false;
}

// The default feed rate, spindle speed and precision go into parameters that hold nothing below 0
// (#9002, #9003, #9001): a negative default would be refused there at every connection while this
// object kept announcing it, so it is refused here and the setting keeps its value.
bool acceptParameterDefault(double value, const char *setter)
{
    // Tested first, so minus infinity is logged as non-finite rather than negative. -0.0 passes
    // the next test because it compares equal to 0.0.
    if (!acceptFinite(value, setter))
        return false;
    if (value >= 0.0)
        return true;
    qCWarning(lcConfig) << setter << "refused the negative value" << value << "and kept the old one";
    return false;
}

} // namespace

bool readAppsUseLightTheme(int *value)
{
#ifdef Q_OS_WIN
    QSettings settings(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
            QSettings::NativeFormat);
    const QVariant v = settings.value(QStringLiteral("AppsUseLightTheme"));
    bool ok = false;
    // A missing entry gives an invalid QVariant, whose toInt returns 0 with ok false. Without the
    // check below that 0 would read as a dark theme.
    const int i = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return false;
    *value = i;
    return true;
#else
    Q_UNUSED(value)
    return false;
#endif
}

Configuration::Configuration(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Configuration"));
}

Configuration::~Configuration()
{
    qCDebug(lcConfig) << "~~" << objectName();
}

ConfigList *Configuration::getConfig() const
{
    auto *node = new ConfigList(m_nodeName, QString());
    // The keys are repeated as literals in setConfig; one renamed here alone would be saved but
    // not read back.
    auto add = [node](const char *key, const QString &value) {
        node->addChild(new ConfigList(QString::fromLatin1(key), value));
    };
    add("defaultFro", QString::number(m_defaultFro.load()));
    add("defaultSro", QString::number(m_defaultSro.load()));
    // Formatted as a float on purpose: 0.1f gives "0.1", while widened to double it would give
    // "0.10000000149011612".
    add("defaultJogSpeed", configFloatText(m_defaultJogSpeed));
    add("defaultJogStep", configNumberText(m_defaultJogStep));
    add("maxGraphVelocity", configNumberText(m_maxGraphVelocity));
    add("zPointColorMin", configNumberText(m_zPointColorMin));
    add("zPointColorMax", configNumberText(m_zPointColorMax));
    // Any non-zero mode is written as STEP, so a stored 2 comes back as 1. setConfig compares with
    // exactly these spellings, CONTINOUS included.
    add("defaultJogMode", m_defaultJogMode != 0 ? QStringLiteral("STEP") : QStringLiteral("CONTINOUS"));
    add("defaultUnits", m_defaultUnits != UNITS_MM ? QStringLiteral("inches") : QStringLiteral("mm"));
    add("defaultFeedrate", configNumberText(m_defaultFeedrate));
    add("defaultSpindleSpeed", configNumberText(m_defaultSpindleSpeed));
    add("defaultPrecision", configNumberText(m_defaultPrecision));
    add("offOutsInEstop", m_offOutsInEstop ? QStringLiteral("true") : QStringLiteral("false"));
    add("screen", m_screen);
    add("forceDarkMode", m_forceDarkMode ? QStringLiteral("1") : QStringLiteral("0"));
    return node;
}

// Settings are applied one after another and the setters emit as they go, so a slot called early
// in a load still sees the old values of later keys.
void Configuration::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(m_nodeName);
    if (!node)
        return;
    // For a missing key *out is left alone and t still holds the previous key's text, so t may be
    // read only after a true result.
    auto text = [node](const char *key, QString *out) {
        const ConfigList *child = node->findChild(QString::fromLatin1(key));
        if (!child)
            return false;
        *out = child->getValue();
        return true;
    };
    QString t;
    bool ok = false;

    if (text("defaultFro", &t)) {
        // "100.5" is no whole number and leaves the setting alone; "350" converts and is then
        // limited to 300 by the setter.
        const int v = t.toInt(&ok);
        if (ok)
            setDefaultFro(v);
    }
    if (text("defaultSro", &t)) {
        const int v = t.toInt(&ok);
        if (ok)
            setDefaultSro(v);
    }
    if (text("defaultJogSpeed", &t)) {
        // ok does not keep out everything: "nan" converts with ok true, and it is the setter's
        // finite check that refuses it.
        const float v = t.toFloat(&ok);
        if (ok)
            setDefaultJogSpeed(v);
    }
    if (text("defaultJogStep", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setDefaultJogStep(v);
    }
    if (text("maxGraphVelocity", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setMaxGraphVelocity(v);
    }
    if (text("zPointColorMin", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setZPointColorMin(v);
    }
    if (text("zPointColorMax", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setZPointColorMax(v);
    }
    // Exact, case-sensitive match; with any other text the mode stays as it is.
    if (text("defaultJogMode", &t)) {
        if (t == QLatin1String("CONTINOUS"))
            setDefaultJogMode(0);
        else if (t == QLatin1String("STEP"))
            setDefaultJogMode(1);
    }
    // Unlike the jog mode, an unknown text does not keep the old value: everything but "mm"
    // selects inches.
    if (text("defaultUnits", &t))
        setDefaultUnits(t == QLatin1String("mm") ? UNITS_MM : UNITS_INCH);
    if (text("defaultFeedrate", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setDefaultFeedrate(v);
    }
    if (text("defaultSpindleSpeed", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setDefaultSpindleSpeed(v);
    }
    if (text("defaultPrecision", &t)) {
        const double v = t.toDouble(&ok);
        if (ok)
            setDefaultPrecision(v);
    }
    if (text("offOutsInEstop", &t))
        setOffOutsInEstop_SLOT(t == QLatin1String("true"));
    // Applied before the dark-mode switch, whose setter may announce m_screen again and then sends
    // the new name.
    if (text("screen", &t))
        setScreen(t);
    if (text("forceDarkMode", &t)) {
        // Written as 0 or 1; the built-in defaults write false.
        const int v = t.toInt(&ok);
        // Numbers are tried first, and any non-zero one means on. The words are matched in lower
        // case only, and other text keeps the switch.
        if (ok)
            setForceDarkMode(v != 0);
        else if (t.trimmed() == QLatin1String("true") || t.trimmed() == QLatin1String("false"))
            setForceDarkMode(t.trimmed() == QLatin1String("true"));
    }
}

void Configuration::setDefaultFro(int value)
{
    // Out-of-range values are limited, not refused: 350 is stored and announced as 300, so
    // listeners get the value in force rather than the argument.
    m_defaultFro = qBound(froMin, value, froMax);
    Q_EMIT defaultFroChanged_SIG(m_defaultFro);
}

void Configuration::setDefaultSro(int value)
{
    m_defaultSro = qBound(sroMin, value, sroMax);
    Q_EMIT defaultSroChanged_SIG(m_defaultSro);
}

void Configuration::setDefaultJogSpeed(float value)
{
    if (!acceptFinite(value, Q_FUNC_INFO))
        return;
    m_defaultJogSpeed = qBound(jogSpeedMin, value, jogSpeedMax);
    Q_EMIT defaultJogSpeedChanged_SIG(m_defaultJogSpeed);
}

void Configuration::setDefaultJogStep(double value)
{
    if (!acceptFinite(value, Q_FUNC_INFO))
        return;
    // The lower limit is above zero, so 0 or a negative step becomes 0.000001 and the stored step
    // is never zero.
    m_defaultJogStep = qBound(jogStepMin, value, jogStepMax);
    Q_EMIT defaultJogStepChanged_SIG(m_defaultJogStep);
}

void Configuration::setDefaultJogMode(int value)
{
    m_defaultJogMode = value;
    Q_EMIT defaultJogModeChanged_SIG(m_defaultJogMode);
}

void Configuration::setDefaultUnits(UnitType value)
{
    m_defaultUnits = value;
    Q_EMIT defaultUnitsChanged_SIG(m_defaultUnits);
}

void Configuration::setDefaultFeedrate(double value)
{
    // A negative value is refused, not raised to 0: after -5 the old feed rate stays. There is no
    // upper limit here.
    if (!acceptParameterDefault(value, Q_FUNC_INFO))
        return;
    m_defaultFeedrate = value;
    Q_EMIT defaultFeedrateChanged_SIG(m_defaultFeedrate);
}

void Configuration::setDefaultSpindleSpeed(double value)
{
    if (!acceptParameterDefault(value, Q_FUNC_INFO))
        return;
    m_defaultSpindleSpeed = value;
    Q_EMIT defaultSpindleSpeedChanged_SIG(m_defaultSpindleSpeed);
}

void Configuration::setDefaultPrecision(double value)
{
    if (!acceptParameterDefault(value, Q_FUNC_INFO))
        return;
    m_defaultPrecision = value;
    Q_EMIT defaultPrecisionChanged_SIG(m_defaultPrecision);
}

void Configuration::setMaxGraphVelocity(double value)
{
    if (!acceptFinite(value, Q_FUNC_INFO))
        return;
    m_maxGraphVelocity = value;
    Q_EMIT maxGraphVelocityChanged_SIG(m_maxGraphVelocity);
}

void Configuration::setZPointColorMin(double value)
{
    // The two colour bounds are not compared with each other. setConfig sets the minimum first, so
    // such a check would refuse a profile with 150 to 200 while the maximum still held its default
    // of 100.
    if (!acceptFinite(value, Q_FUNC_INFO))
        return;
    m_zPointColorMin = value;
    Q_EMIT zPointColorMinChanged_SIG(m_zPointColorMin);
}

void Configuration::setZPointColorMax(double value)
{
    if (!acceptFinite(value, Q_FUNC_INFO))
        return;
    m_zPointColorMax = value;
    Q_EMIT zPointColorMaxChanged_SIG(m_zPointColorMax);
}

void Configuration::setOffOutsInEstop_SLOT(bool value)
{
    m_offOutsInEstop = value;
    Q_EMIT offOutsInEstopChanged_SIG(m_offOutsInEstop);
}

void Configuration::setScreen(const QString &screen)
{
    m_screen = screen;
    // The name is stored even while signals are held, so getScreen and getConfig already return
    // the new one.
    if (!m_screenSignalsHeld)
        Q_EMIT screenChanged_SIG(m_screen);
}

void Configuration::setForceDarkMode(bool value)
{
    if (value == m_forceDarkMode)
        return;
    // Stored before the signals go out, so a directly connected slot that calls isDarkMode gets
    // the new answer. The screen is announced again under its unchanged name, so its listeners
    // hear of a mode change too.
    m_forceDarkMode = value;
    if (!m_screenSignalsHeld) {
        Q_EMIT forceDarkModeChanged_SIG(m_forceDarkMode);
        Q_EMIT screenChanged_SIG(m_screen);
    }
}

void Configuration::setScreenSignalsHeld(bool held)
{
    // Releasing the hold sends nothing by itself; changes stored meanwhile reach listeners through
    // emitScreenSettings.
    m_screenSignalsHeld = held;
}

void Configuration::emitAllValues()
{
    Q_EMIT defaultUnitsChanged_SIG(m_defaultUnits);
    Q_EMIT defaultFeedrateChanged_SIG(m_defaultFeedrate);
    Q_EMIT defaultSpindleSpeedChanged_SIG(m_defaultSpindleSpeed);
    Q_EMIT defaultFroChanged_SIG(m_defaultFro);
    Q_EMIT defaultSroChanged_SIG(m_defaultSro);
    Q_EMIT defaultJogSpeedChanged_SIG(m_defaultJogSpeed);
    Q_EMIT defaultJogStepChanged_SIG(m_defaultJogStep);
    Q_EMIT defaultJogModeChanged_SIG(m_defaultJogMode);
    Q_EMIT maxGraphVelocityChanged_SIG(m_maxGraphVelocity);
    Q_EMIT zPointColorMinChanged_SIG(m_zPointColorMin);
    Q_EMIT zPointColorMaxChanged_SIG(m_zPointColorMax);
    Q_EMIT offOutsInEstopChanged_SIG(m_offOutsInEstop);
}

void Configuration::emitScreenSettings()
{
    // Same order as in setForceDarkMode: the switch first, then the screen.
    Q_EMIT forceDarkModeChanged_SIG(m_forceDarkMode);
    Q_EMIT screenChanged_SIG(m_screen);
}

bool Configuration::isDarkMode() const
{
    if (m_forceDarkMode)
        return true;
    int light = 1;
    // The system setting counts only when it was read and is 0; if it is absent or unreadable the
    // result is light. It is read anew on each call, and a change of it emits no signal here.
    return readAppsUseLightTheme(&light) && light == 0;
}
