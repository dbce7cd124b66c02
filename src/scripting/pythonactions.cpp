#include "scripting/pythonactions.h"

#include "base/sleepineventloop.h"
#include "config/configlist.h"
#include "config/confignumber.h"
#include "config/datapaths.h"
#include "diagnostics/objectsdebugger.h"
#include "scripting/blockedtimer.h"
#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"

#include <QMutexLocker>
#include <QThread>

#include <cmath>

namespace {

const QString kItemPrefix = QStringLiteral("pyAction_");

// The number in an item name "pyAction_<n>", or -1.
int itemNumber(const QString &name)
{
    if (!name.startsWith(kItemPrefix))
        return -1;
    bool ok = false;
    const int n = name.mid(kItemPrefix.size()).toInt(&ok, 10);
    return ok && n >= 0 ? n : -1;
}

ConfigList *valueChild(const QString &name, const QString &value)
{
    return new ConfigList(name, value);
}

QString childValue(const ConfigList *node, const QString &name, bool *found)
{
    const ConfigList *child = node->findChild(name);
    *found = child != nullptr;
    return child ? child->getValue() : QString();
}

bool isKnownType(int type)
{
    return (type >= int(PYTHON_ACTION_TYPE::NONE) && type <= int(PYTHON_ACTION_TYPE::CTRL_DISABLE))
           || type == int(PYTHON_ACTION_TYPE::GUI);
}

bool isKnownChange(int change)
{
    return change >= int(IO_CHANGE_TYPE::CHANGE) && change <= int(IO_CHANGE_TYPE::REACH_LEVEL_DOWN);
}

QString typeText(PYTHON_ACTION_TYPE type)
{
    switch (type) {
    case PYTHON_ACTION_TYPE::NONE:
        return QStringLiteral("NONE");
    case PYTHON_ACTION_TYPE::START_TRAJECTORY:
        return QStringLiteral("START_TRAJECTORY");
    case PYTHON_ACTION_TYPE::STOP_TRAJECTORY:
        return QStringLiteral("STOP_TRAJECTORY");
    case PYTHON_ACTION_TYPE::FINISHED_TRAJECTORY:
        return QStringLiteral("FINISHED_TRAJECTORY");
    case PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON:
        return QStringLiteral("TRAJECTORY_PAUSE_ON");
    case PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_OFF:
        return QStringLiteral("TRAJECTORY_PAUSE_OFF");
    case PYTHON_ACTION_TYPE::TIMER:
        return QStringLiteral("TIMER");
    case PYTHON_ACTION_TYPE::IO_CHANGE:
        return QStringLiteral("IO_CHANGE");
    case PYTHON_ACTION_TYPE::SPINDLE_RPM_ALARM:
        return QStringLiteral("SPINDLE_RPM_ALARM");
    case PYTHON_ACTION_TYPE::ZERBIN_CONNECTED:
        return QStringLiteral("ZERBIN_CONNECTED");
    case PYTHON_ACTION_TYPE::PARAM_CHANGE:
        return QStringLiteral("PARAM_CHANGE");
    case PYTHON_ACTION_TYPE::TORCH_OFF_ALARM:
        return QStringLiteral("TORCH_OFF_ALARM");
    case PYTHON_ACTION_TYPE::CTRL_ENABLE:
        return QStringLiteral("CTRL_ENABLE");
    case PYTHON_ACTION_TYPE::CTRL_DISABLE:
        return QStringLiteral("CTRL_DISABLE");
    case PYTHON_ACTION_TYPE::GUI:
        return QStringLiteral("GUI");
    }
    return QString();
}

QString changeText(IO_CHANGE_TYPE change)
{
    switch (change) {
    case IO_CHANGE_TYPE::CHANGE:
        return QStringLiteral("CHANGE");
    case IO_CHANGE_TYPE::UP:
        return QStringLiteral("UP");
    case IO_CHANGE_TYPE::DOWN:
        return QStringLiteral("DOWN");
    case IO_CHANGE_TYPE::REACH_LEVEL_UP:
        return QStringLiteral("REACH_LEVEL_UP");
    case IO_CHANGE_TYPE::REACH_LEVEL_DOWN:
        return QStringLiteral("REACH_LEVEL_DOWN");
    }
    return QString();
}

// The kind of a stored name, or -1.
int typeOfText(const QString &text)
{
    for (int t = 0; t <= int(PYTHON_ACTION_TYPE::CTRL_DISABLE); ++t) {
        if (typeText(PYTHON_ACTION_TYPE(t)) == text)
            return t;
    }
    return text == typeText(PYTHON_ACTION_TYPE::GUI) ? int(PYTHON_ACTION_TYPE::GUI) : -1;
}

int changeOfText(const QString &text)
{
    for (int c = 0; c <= int(IO_CHANGE_TYPE::REACH_LEVEL_DOWN); ++c) {
        if (changeText(IO_CHANGE_TYPE(c)) == text)
            return c;
    }
    return -1;
}

const QString kEmptyScriptName = QStringLiteral("reservedForEmpty");

QString levelText(double value)
{
    return QString::number(value, 'g', 6);
}

// Whether a watched value x fires against the last value kept for it. A relative change fires
// when x has moved by the level from the last value; the last value follows x away from the
// watched direction, so a slow drift back does not count. A level crossing fires once, and is
// armed again only after x has gone back past the level by the hysteresis.
bool changeFires(IO_CHANGE_TYPE change, double level, double hysteresis, double x, double *last)
{
    switch (change) {
    case IO_CHANGE_TYPE::CHANGE:
        return std::abs(x - *last) >= level;
    case IO_CHANGE_TYPE::UP:
        if (x - *last >= level)
            return true;
        if (x < *last)
            *last = x;
        return false;
    case IO_CHANGE_TYPE::DOWN:
        if (*last - x >= level)
            return true;
        if (x > *last)
            *last = x;
        return false;
    case IO_CHANGE_TYPE::REACH_LEVEL_UP:
        if (*last < level && x >= level)
            return true;
        if (x <= level - hysteresis)
            *last = x;
        return false;
    case IO_CHANGE_TYPE::REACH_LEVEL_DOWN:
        if (*last > level && x <= level)
            return true;
        if (x >= level + hysteresis)
            *last = x;
        return false;
    }
    return false;
}

} // namespace

void registerPythonActionsMetaTypes()
{
    qRegisterMetaType<PYTHON_ACTION_TYPE>("PYTHON_ACTION_TYPE");
    registerActMetaTypes();
}

// ---------------------------------------------------------------- IPythonAction

IPythonAction::IPythonAction(int nr, QObject *parent)
    : QObjectConf(parent), m_nr(nr), m_act(new Act(ActId(ActType::pythonAction, nr))),
      m_ownSource(ActSourceType::pyAction, nr), m_timer(new BlockedTimer)
{
    m_configName = kItemPrefix + QString::number(nr);
    m_name = m_configName;
    setObjectName(m_configName);
    m_act->addStopReason(ActStopReason::closeMainWindow);
}

IPythonAction::~IPythonAction()
{
    delete m_timer;
}

void IPythonAction::emitAllValues()
{
    Q_EMIT pyActionTypeChanged_SIG(getActionType());
    Q_EMIT pyActionReadyToWorkChanged_SIG(isReadyToWork());
}

void IPythonAction::setConfigName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_configName = name;
}

QString IPythonAction::getName() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

void IPythonAction::setName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

PYTHON_ACTION_TYPE IPythonAction::getActionType() const
{
    QMutexLocker lock(&m_mutex);
    return m_type;
}

bool IPythonAction::isOn() const
{
    QMutexLocker lock(&m_mutex);
    return m_on;
}

QString IPythonAction::getScriptName() const
{
    QMutexLocker lock(&m_mutex);
    return m_scriptName;
}

int IPythonAction::getScriptLocation() const
{
    QMutexLocker lock(&m_mutex);
    return m_scriptLocation;
}

double IPythonAction::getTimerTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_timerTime;
}

IO_CHANGE_TYPE IPythonAction::getIoChange() const
{
    QMutexLocker lock(&m_mutex);
    return m_ioChange;
}

double IPythonAction::getIoLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_ioLevel;
}

IO_CHANGE_TYPE IPythonAction::getParamChange() const
{
    QMutexLocker lock(&m_mutex);
    return m_paramChange;
}

double IPythonAction::getParamLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_paramLevel;
}

int IPythonAction::getParamNumber() const
{
    QMutexLocker lock(&m_mutex);
    return m_paramNumber;
}

IOPinDescriptor IPythonAction::getIoPinDescriptor() const
{
    QMutexLocker lock(&m_mutex);
    return m_pin;
}

bool IPythonAction::isStoppedByStopBtn() const
{
    QMutexLocker lock(&m_mutex);
    return m_stoppedByStopBtn;
}

double IPythonAction::getIoThreshold() const
{
    QMutexLocker lock(&m_mutex);
    return m_pin.port.portType == DigitalPort ? kMinIoLevel : m_ioLevel;
}

double IPythonAction::getLastValue() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastValue;
}

void IPythonAction::setLastValue(double value)
{
    QMutexLocker lock(&m_mutex);
    m_lastValue = value;
}

bool IPythonAction::isValueInitialized() const
{
    QMutexLocker lock(&m_mutex);
    return m_valueInitialized;
}

void IPythonAction::setValueInitialized(bool initialized)
{
    QMutexLocker lock(&m_mutex);
    m_valueInitialized = initialized;
}

ActState IPythonAction::getActState() const
{
    QMutexLocker lock(&m_mutex);
    return m_actState;
}

bool IPythonAction::isReadyToWork() const
{
    return getActState() == ActState::Idle;
}

QString IPythonAction::getInfoText() const
{
    QMutexLocker lock(&m_mutex);
    const auto changeWord = [](IO_CHANGE_TYPE change) {
        switch (change) {
        case IO_CHANGE_TYPE::CHANGE:
            return tr("Change");
        case IO_CHANGE_TYPE::UP:
            return tr("Up");
        case IO_CHANGE_TYPE::DOWN:
            return tr("Down");
        case IO_CHANGE_TYPE::REACH_LEVEL_UP:
            return tr("Reach up");
        case IO_CHANGE_TYPE::REACH_LEVEL_DOWN:
            return tr("Reach down");
        }
        return QString();
    };
    QString type;
    switch (m_type) {
    case PYTHON_ACTION_TYPE::TIMER:
        type = tr("Timer\nTimer time: ") + levelText(m_timerTime) + tr("sec");
        break;
    case PYTHON_ACTION_TYPE::IO_CHANGE:
        type = tr("IO Change\nIO signal: ") + getPinText(m_pin) + tr("\nChange type: ") + changeWord(m_ioChange);
        if (m_pin.port.portType != DigitalPort) {
            type += tr("\nValue level: ") + levelText(m_ioLevel);
            if (m_pin.port.portType == AnalogPort)
                type += tr("V");
            else if (m_pin.port.portType == VelocityPort)
                type += tr("rpm");
            else if (m_pin.port.portType == AnglePort)
                type += tr("deg");
        }
        break;
    case PYTHON_ACTION_TYPE::PARAM_CHANGE:
        type = tr("Param Change\nParam number: ") + QString::number(m_paramNumber) + tr("\nChange type: ")
               + changeWord(m_paramChange) + tr("\nParam level:") + levelText(m_paramLevel);
        break;
    case PYTHON_ACTION_TYPE::START_TRAJECTORY:
        type = QStringLiteral("Start trajectory");
        break;
    case PYTHON_ACTION_TYPE::STOP_TRAJECTORY:
        type = QStringLiteral("Stop trajectory");
        break;
    case PYTHON_ACTION_TYPE::FINISHED_TRAJECTORY:
        type = QStringLiteral("Trajectory finished");
        break;
    case PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON:
        type = QStringLiteral("Trajectory pause ON");
        break;
    case PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_OFF:
        type = QStringLiteral("Trajectory pause OFF");
        break;
    case PYTHON_ACTION_TYPE::SPINDLE_RPM_ALARM:
        type = QStringLiteral("Spindle speed alarm");
        break;
    case PYTHON_ACTION_TYPE::ZERBIN_CONNECTED:
        type = QStringLiteral("Zerbin connected");
        break;
    case PYTHON_ACTION_TYPE::TORCH_OFF_ALARM:
        type = QStringLiteral("THC Torch Lost");
        break;
    case PYTHON_ACTION_TYPE::CTRL_ENABLE:
        type = QStringLiteral("Control enable");
        break;
    case PYTHON_ACTION_TYPE::CTRL_DISABLE:
        type = QStringLiteral("Control disable");
        break;
    default:
        type = tr("None");
        break;
    }
    return tr("Action name: ") + m_name + QStringLiteral("\n") + tr("Action script: ") + m_scriptName
           + QStringLiteral("\n") + tr("Action type: ") + type;
}

QString IPythonAction::getPinText(const IOPinDescriptor &pin)
{
    static const char *const portTypes[]
            = {"DigitalPort", "AnalogPort", "PositionPort", "VelocityPort", "AnglePort", "StepDirPort"};
    static const char *const modules[]
            = {"Zerbin/IP", "Zerbin-IO", "Zerbin-MPG", "Zerbin-ENC", "Zerbin-TST", "Vantrel"};
    const int type = int(pin.port.portType);
    const int dir = int(pin.port.portDirection);
    const int module = int(pin.port.module.moduleType);
    return QStringLiteral("Pin :%1, PortType: %2, PortDir: %3, Module: %4, ModIndex: %5")
            .arg(pin.pinNr)
            .arg(type >= 0 && type < 6 ? QLatin1String(portTypes[type]) : QLatin1String("unknown"))
            .arg(dir == 0   ? QStringLiteral("InputPort")
                 : dir == 1 ? QStringLiteral("OutputPort")
                            : QStringLiteral("unknown"))
            .arg(module >= 0 && module < 6 ? QLatin1String(modules[module]) : QLatin1String("unknown?"))
            .arg(pin.port.module.moduleIndex);
}

void IPythonAction::stopAct(const StopActSource &src)
{
    Q_UNUSED(src);
}

bool IPythonAction::startAct(const ActSource &src)
{
    Q_UNUSED(src);
    return false;
}

void IPythonAction::startAct_SLOT() { }

void IPythonAction::pyStateChanged_SLOT(int state, int slotNr)
{
    Q_UNUSED(state);
    Q_UNUSED(slotNr);
}

void IPythonAction::stopForConfigChange()
{
    stopAct(StopActSource(ActSource(ActSourceType::pyAction, m_nr), m_act->getStartSource(),
                          ActStopReason::pyActionConfigChanged));
}

void IPythonAction::emitTimerRequest()
{
    if (getActionType() == PYTHON_ACTION_TYPE::TIMER && isOn())
        Q_EMIT startTimer_SIG();
    else
        Q_EMIT stopTimer_SIG();
}

void IPythonAction::setActionType(PYTHON_ACTION_TYPE type)
{
    if (!isKnownType(int(type))) {
        qCWarning(lcScripting) << "Python action" << m_nr << "refuses the trigger kind" << int(type);
        return;
    }
    stopForConfigChange();
    {
        QMutexLocker lock(&m_mutex);
        m_type = type;
    }
    emitTimerRequest();
    Q_EMIT pyActionTypeChanged_SIG(type);
}

void IPythonAction::setIoChange(IO_CHANGE_TYPE change)
{
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_ioChange = change;
}

void IPythonAction::setIoLevel(double level)
{
    if (!std::isfinite(level)) {
        qCWarning(lcScripting) << "Python action" << m_nr << "refuses the IO level" << level;
        return;
    }
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_ioLevel = qMax(kMinIoLevel, level);
}

void IPythonAction::setParamChange(IO_CHANGE_TYPE change)
{
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_paramChange = change;
}

void IPythonAction::setParamLevel(double level)
{
    if (!std::isfinite(level)) {
        qCWarning(lcScripting) << "Python action" << m_nr << "refuses the parameter level" << level;
        return;
    }
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_paramLevel = level;
}

void IPythonAction::setParamNumber(int number)
{
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_paramNumber = number;
}

void IPythonAction::setTimerTime(double seconds)
{
    if (!std::isfinite(seconds)) {
        qCWarning(lcScripting) << "Python action" << m_nr << "refuses the timer time" << seconds;
        return;
    }
    stopForConfigChange();
    {
        QMutexLocker lock(&m_mutex);
        m_timerTime = qMax(kMinTimerTime, seconds);
    }
    emitTimerRequest();
}

bool IPythonAction::isValidScriptName(const QString &name)
{
    return name.isEmpty() || isSinglePathComponent(name);
}

bool IPythonAction::setScriptName(const QString &name)
{
    if (!isValidScriptName(name)) {
        qCWarning(lcScripting).noquote() << "Python action" << m_nr
                                         << "refuses a script name that is not one plain file name:" << name;
        return false;
    }
    stopForConfigChange();
    QMutexLocker lock(&m_mutex);
    m_scriptName = name;
    return true;
}

void IPythonAction::setScriptLocation(int location)
{
    QMutexLocker lock(&m_mutex);
    m_scriptLocation = location;
}

void IPythonAction::setIoPinDescriptor(const IOPinDescriptor &pin)
{
    QMutexLocker lock(&m_mutex);
    m_pin = pin;
}

void IPythonAction::setOn(bool on)
{
    {
        QMutexLocker lock(&m_mutex);
        m_on = on;
    }
    emitTimerRequest();
}

void IPythonAction::setStoppedByStopBtn(bool stopped)
{
    QMutexLocker lock(&m_mutex);
    m_stoppedByStopBtn = stopped;
    const ActSource mainButton(ActSourceType::mainWindowStopTrajButton, 0);
    const ActSource editorButton(ActSourceType::scriptsEditorStopTrajButton, 0);
    if (stopped) {
        m_act->addStopEmitter(mainButton);
        m_act->addStopEmitter(editorButton);
        m_act->addStopReason(ActStopReason::engineStateChangedToEstop);
        m_act->addStopReason(ActStopReason::stopButtonFromScript);
    } else {
        m_act->removeStopEmitter(mainButton);
        m_act->removeStopEmitter(editorButton);
        m_act->removeStopReason(ActStopReason::engineStateChangedToEstop);
        m_act->removeStopReason(ActStopReason::stopButtonFromScript);
    }
}

void IPythonAction::setActState(ActState state, const QString &scriptName)
{
    bool readyChanged = false;
    bool ready = false;
    {
        QMutexLocker lock(&m_mutex);
        if (state == m_actState)
            return;
        readyChanged = (m_actState == ActState::Idle) != (state == ActState::Idle);
        m_actState = state;
        ready = state == ActState::Idle;
    }
    applyActState(state, scriptName);
    if (readyChanged)
        Q_EMIT pyActionReadyToWorkChanged_SIG(ready);
}

bool IPythonAction::claimRun(QString *scriptName)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_actState != ActState::Idle || m_scriptName.isEmpty() || !m_on)
            return false;
        m_actState = ActState::Run;
        *scriptName = m_scriptName;
    }
    applyActState(ActState::Run, *scriptName);
    Q_EMIT pyActionReadyToWorkChanged_SIG(false);
    return true;
}

// The act has no lock of its own and is read in its thread (by the act manager too): a start
// from another thread (the waiting runners) hands the change over instead of writing it there.
void IPythonAction::applyActState(ActState state, const QString &scriptName)
{
    if (QThread::currentThread() == m_act->thread()) {
        m_act->setState(state, scriptName);
        return;
    }
    const QSharedPointer<Act> act = m_act;
    QMetaObject::invokeMethod(
            act.data(), [act, state, scriptName] { act->setState(state, scriptName); }, Qt::QueuedConnection);
}

void IPythonAction::applyStartSource(const ActSource &source)
{
    if (QThread::currentThread() == m_act->thread()) {
        m_act->setStartSource(source);
        return;
    }
    const QSharedPointer<Act> act = m_act;
    QMetaObject::invokeMethod(
            act.data(), [act, source] { act->setStartSource(source); }, Qt::QueuedConnection);
}

void IPythonAction::copySettings(const IPythonAction &other)
{
    setActionType(other.getActionType());
    setIoChange(other.getIoChange());
    setIoLevel(other.getIoLevel());
    setTimerTime(other.getTimerTime());
    setScriptName(other.getScriptName());
    const IOPinDescriptor pin = other.getIoPinDescriptor();
    const double last = other.getLastValue();
    const bool initialized = other.isValueInitialized();
    const int paramNumber = other.getParamNumber();
    const IO_CHANGE_TYPE paramChange = other.getParamChange();
    const double paramLevel = other.getParamLevel();
    QMutexLocker lock(&m_mutex);
    m_pin = pin;
    m_lastValue = last;
    m_valueInitialized = initialized;
    m_paramNumber = paramNumber;
    m_paramChange = paramChange;
    m_paramLevel = paramLevel;
}

ConfigList *IPythonAction::getConfig()
{
    QMutexLocker lock(&m_mutex);
    auto *node = new ConfigList(m_configName);
    node->addChild(m_pin.getConfig()); // "ioPinDescriptor" with its port and "pinNr"
    // Trigger and change kinds are stored by name; a value outside the tables gets no node.
    if (isKnownType(int(m_type)))
        node->addChild(valueChild(QStringLiteral("actionType"), typeText(m_type)));
    if (isKnownChange(int(m_ioChange)))
        node->addChild(valueChild(QStringLiteral("ioChange"), changeText(m_ioChange)));
    if (isKnownChange(int(m_paramChange)))
        node->addChild(valueChild(QStringLiteral("paramChange"), changeText(m_paramChange)));
    node->addChild(valueChild(QStringLiteral("ioLevel"), levelText(m_ioLevel)));
    node->addChild(valueChild(QStringLiteral("paramLevel"), levelText(m_paramLevel)));
    node->addChild(valueChild(QStringLiteral("paramNumber"), QString::number(m_paramNumber)));
    node->addChild(valueChild(QStringLiteral("timerTime"), levelText(m_timerTime)));
    node->addChild(valueChild(QStringLiteral("scriptName"),
                              m_scriptName.trimmed().isEmpty() ? kEmptyScriptName : m_scriptName));
    node->addChild(valueChild(QStringLiteral("name"), m_name));
    node->addChild(valueChild(QStringLiteral("on"), configBoolText(m_on)));
    node->addChild(valueChild(QStringLiteral("stoppedByStopBtn"), configBoolText(m_stoppedByStopBtn)));
    return node;
}

// Values that do not read are skipped with a log line and the setting keeps its value; a script
// name that is not one plain file name of the scripts folder is refused the same way.
void IPythonAction::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->getName() == m_configName ? config : config->findChild(m_configName);
    if (!node)
        return;
    bool found = false;
    auto readInt = [&](const QString &key, int *out) {
        const QString text = childValue(node, key, &found);
        if (found && !parseConfigInt(text, out)) {
            qCWarning(lcScripting).noquote() << m_configName << "skips the value of" << key << ":" << text;
            return false;
        }
        return found;
    };
    auto readDouble = [&](const QString &key, double *out) {
        const QString text = childValue(node, key, &found);
        if (found && (!parseConfigDouble(text, out) || !std::isfinite(*out))) {
            qCWarning(lcScripting).noquote() << m_configName << "skips the value of" << key << ":" << text;
            return false;
        }
        return found;
    };

    {
        IOPinDescriptor pin;
        pin.setConfig(node);
        setIoPinDescriptor(pin);
    }
    int i = 0;
    double d = 0.0;
    QString text = childValue(node, QStringLiteral("actionType"), &found);
    if (found) {
        const int type = typeOfText(text);
        if (type >= 0)
            setActionType(PYTHON_ACTION_TYPE(type));
        else
            qCWarning(lcScripting).noquote() << m_configName << "skips the unknown trigger kind" << text;
    }
    text = childValue(node, QStringLiteral("ioChange"), &found);
    if (found && changeOfText(text) >= 0)
        setIoChange(IO_CHANGE_TYPE(changeOfText(text)));
    text = childValue(node, QStringLiteral("paramChange"), &found);
    if (found && changeOfText(text) >= 0)
        setParamChange(IO_CHANGE_TYPE(changeOfText(text)));
    if (readDouble(QStringLiteral("ioLevel"), &d))
        setIoLevel(d);
    if (readDouble(QStringLiteral("paramLevel"), &d))
        setParamLevel(d);
    if (readInt(QStringLiteral("paramNumber"), &i))
        setParamNumber(i);
    if (readDouble(QStringLiteral("timerTime"), &d))
        setTimerTime(d);
    text = childValue(node, QStringLiteral("scriptName"), &found);
    if (found)
        setScriptName(text == kEmptyScriptName ? QString() : text);
    text = childValue(node, QStringLiteral("name"), &found);
    if (found) {
        if (isSinglePathComponent(text))
            setName(text);
        else
            qCWarning(lcScripting).noquote() << m_configName << "keeps its name instead of" << text;
    }
    text = childValue(node, QStringLiteral("stoppedByStopBtn"), &found);
    if (found)
        setStoppedByStopBtn(text == QLatin1String("true"));
    // "true" and "false", or a number as older files wrote it: any integer but 0 is on.
    text = childValue(node, QStringLiteral("on"), &found);
    if (found) {
        bool isInt = false;
        const int n = text.toInt(&isInt, 10);
        setOn(text == QLatin1String("true") || (text != QLatin1String("false") && isInt && n != 0));
    }
}

IPythonActionFactory::~IPythonActionFactory() = default;

// ---------------------------------------------------------------- PythonActions

PythonActions::PythonActions(QSharedPointer<IPythonActionFactory> factory, QObject *parent)
    : QAbstractListModel(parent), m_factory(std::move(factory))
{
    setDefaultConfigName();
    setObjectName(m_configName);
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("pythyonActions"), ObjectDebugPythonActions);
    createSpecificActionsSets();
    registerPythonActionsMetaTypes();
}

PythonActions::~PythonActions()
{
    deleteAllActions(false);
    if (m_debug)
        m_debug->deactivate();
}

void PythonActions::setDefaultConfigName()
{
    m_configName = QStringLiteral("pyActions");
}

void PythonActions::createSpecificActionsSets()
{
    for (int kind = 0; kind < kSetCount; ++kind)
        m_sets.insert(kind, QSharedPointer<ActionSet>::create());
}

void PythonActions::clearSpecificActions()
{
    QMutexLocker lock(&m_mutex);
    for (const QSharedPointer<ActionSet> &set : qAsConst(m_sets))
        set->clear();
}

int PythonActions::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    QMutexLocker lock(&m_mutex);
    return m_actions.size();
}

QSharedPointer<IPythonAction> PythonActions::getAction(int row) const
{
    QMutexLocker lock(&m_mutex);
    return row >= 0 && row < m_actions.size() ? m_actions.at(row) : QSharedPointer<IPythonAction>();
}

QString PythonActions::getActionInfo(int row) const
{
    const QSharedPointer<IPythonAction> action = getAction(row);
    return action ? action->getInfoText() : QString();
}

QList<QSharedPointer<IPythonAction>> PythonActions::getActions() const
{
    // A list of its own, not a shared copy of the list: the act manager's readers in other threads
    // walk it after the lock, and a shared copy's nodes are the list's own, which a removal in the
    // owner's thread takes from without copying once the reader has let its copy go, a release
    // the removal's check of the share count (a relaxed read) is not ordered after.
    QMutexLocker lock(&m_mutex);
    QList<QSharedPointer<IPythonAction>> actions;
    actions.reserve(m_actions.size());
    for (const QSharedPointer<IPythonAction> &a : qAsConst(m_actions))
        actions.append(a);
    return actions;
}

QSet<QSharedPointer<IPythonAction>> PythonActions::getSpecificActions(int kind) const
{
    // A set of its own, as getActions hands out a list of its own.
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<ActionSet> set = m_sets.value(kind);
    ActionSet actions;
    if (set) {
        actions.reserve(set->size());
        for (const QSharedPointer<IPythonAction> &a : qAsConst(*set))
            actions.insert(a);
    }
    return actions;
}

QList<QSharedPointer<Act>> PythonActions::getActs() const
{
    QList<QSharedPointer<Act>> acts;
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions)
        acts.append(a->getAct());
    return acts;
}

void PythonActions::emitAllActionsValues()
{
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions)
        a->emitAllValues();
}

QVariant PythonActions::data(const QModelIndex &index, int role) const
{
    const QSharedPointer<IPythonAction> action = getAction(index.row());
    if (!action || !index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return action->getName();
    case Qt::CheckStateRole:
        return action->isOn() ? int(Qt::Checked) : int(Qt::Unchecked);
    case Qt::UserRole:
        return !action->isReadyToWork();
    default:
        return QVariant();
    }
}

bool PythonActions::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QSharedPointer<IPythonAction> action = getAction(index.row());
    if (!action || !index.isValid())
        return false;
    if (role == Qt::CheckStateRole) {
        // The view calls this from the GUI thread; the flag and the timer it starts belong to the
        // action's thread.
        const bool on = value.userType() == QMetaType::Int && value.toInt() == int(Qt::Checked);
        runInOwnThread([this, action, on] {
            action->setOn(on);
            const int row = rowOf(action.data());
            if (row >= 0)
                Q_EMIT dataChanged(this->index(row), this->index(row));
        });
        return true;
    }
    if (role == Qt::UserRole && value.toBool()) {
        KESTRIN_TRACE(m_debug, QStringLiteral("stop button"), action->getName());
        Q_EMIT stopAct_SIG(StopActSource(ActSource(ActSourceType::pyActionWidgetStopButton, action->getNr()),
                                         action->getAct()->getStartSource(), ActStopReason::pyActionStoppedByButton));
        Q_EMIT dataChanged(index, index);
        return true;
    }
    return false;
}

Qt::ItemFlags PythonActions::flags(const QModelIndex &index) const
{
    Q_UNUSED(index);
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

void PythonActions::runInOwnThread(const std::function<void()> &function)
{
    // A list whose thread has ended is no longer touched by anyone else.
    if (QThread::currentThread() == thread() || !thread() || !thread()->isRunning()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(this, function, Qt::BlockingQueuedConnection);
}

void PythonActions::applyActionEdit(const QSharedPointer<IPythonAction> &action,
                                    const QSharedPointer<IPythonAction> &edited, bool on)
{
    if (!action || !edited)
        return;
    runInOwnThread([this, action, edited, on] {
        action->copySettings(*edited);
        action->setName(edited->getName());
        action->setStoppedByStopBtn(edited->isStoppedByStopBtn());
        action->setOn(on);
        const int row = rowOf(action.data());
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    });
}

int PythonActions::rowOf(const IPythonAction *action) const
{
    QMutexLocker lock(&m_mutex);
    for (int row = 0; row < m_actions.size(); ++row) {
        if (m_actions.at(row).data() == action)
            return row;
    }
    return -1;
}

void PythonActions::connectAction(const QSharedPointer<IPythonAction> &action)
{
    IPythonAction *a = action.data();
    connect(a, &IPythonAction::scriptFinished_SIG, this, &PythonActions::scriptFinished_SIG);
    connect(a, &IPythonAction::scriptFinished_SIG, this, &PythonActions::scriptFinished_SLOT);
    connect(a, &IPythonAction::pyActionTypeChanged_SIG, this,
            [this, a](PYTHON_ACTION_TYPE type) { moveActionToSet(a, type); });
    connect(a, &IPythonAction::pyActionReadyToWorkChanged_SIG, this, [this, a](bool) {
        const int row = rowOf(a);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    });
    connect(a, &IPythonAction::actStateChanged_SIG, this, &PythonActions::actStateChanged_SIG);
    connect(a, &IPythonAction::actStartSourceChanged_SIG, this, &PythonActions::actStartSourceChanged_SIG);
    connect(a, &IPythonAction::actExecCntChanged_SIG, this, &PythonActions::actExecCntChanged_SIG);
}

void PythonActions::moveActionToSet(IPythonAction *action, PYTHON_ACTION_TYPE type)
{
    QMutexLocker lock(&m_mutex);
    QSharedPointer<IPythonAction> shared;
    for (const QSharedPointer<ActionSet> &set : qAsConst(m_sets)) {
        for (auto it = set->begin(); it != set->end();) {
            if (it->data() == action) {
                shared = *it;
                it = set->erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!shared) {
        for (const QSharedPointer<IPythonAction> &a : qAsConst(m_actions)) {
            if (a.data() == action)
                shared = a;
        }
    }
    // An action taken out of the list joins no set: nothing may start it any more.
    if (!shared || !m_actions.contains(shared))
        return;
    if (const QSharedPointer<ActionSet> set = m_sets.value(int(type)))
        set->insert(shared);
}

int PythonActions::freeNumber() const
{
    QMutexLocker lock(&m_mutex);
    QSet<int> used;
    for (const QSharedPointer<IPythonAction> &a : m_actions) {
        used.insert(a->getNr());
        used.insert(itemNumber(a->getConfigName()));
    }
    for (int nr = 1; nr <= kMaxActionNr; ++nr) {
        if (!used.contains(nr))
            return nr;
    }
    return -1;
}

int PythonActions::appendAction(const QSharedPointer<IPythonAction> &action)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    {
        QMutexLocker lock(&m_mutex);
        m_actions.append(action);
    }
    endInsertRows();
    return row;
}

void PythonActions::addPythonAction_SLOT()
{
    KESTRIN_TRACE(m_debug, QStringLiteral("add"), QString());
    const int nr = freeNumber();
    if (nr < 0) {
        qCWarning(lcScripting) << "No free Python action number: at most" << kMaxActionNr << "actions";
        return;
    }
    const QSharedPointer<IPythonAction> action = m_factory->createAction(nr, nullptr);
    if (!action)
        return;
    const int row = appendAction(action);
    connectAction(action);
    Q_EMIT dataChanged(index(row), index(row));
}

void PythonActions::copyPythonAction_SLOT(int row)
{
    KESTRIN_TRACE(m_debug, QStringLiteral("copy"), QString::number(row));
    const QSharedPointer<IPythonAction> source = getAction(row);
    if (!source) {
        qCWarning(lcScripting) << "No Python action in row" << row << "to copy";
        return;
    }
    const int nr = freeNumber();
    if (nr < 0) {
        qCWarning(lcScripting) << "No free Python action number: at most" << kMaxActionNr << "actions";
        return;
    }
    const QSharedPointer<IPythonAction> action = m_factory->createAction(nr, nullptr);
    if (!action)
        return;
    action->copySettings(*source);
    const int newRow = appendAction(action);
    connectAction(action);
    Q_EMIT action->pyActionTypeChanged_SIG(action->getActionType());
    Q_EMIT dataChanged(index(newRow), index(newRow));
}

void PythonActions::deletePythonAction_SLOT(int row)
{
    // The page asks from the GUI thread; the action, its act and its timer live here. The caller
    // still waits, so the action is gone when its request returns.
    if (QThread::currentThread() != thread() && thread() && thread()->isRunning()) {
        runInOwnThread([this, row] { deletePythonAction_SLOT(row); });
        return;
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("delete"), QString::number(row));
    if (row < 0 || row >= rowCount())
        return;
    QSharedPointer<IPythonAction> action;
    // The list changes in this thread only, so the row still holds between the check and the take.
    beginRemoveRows(QModelIndex(), row, row);
    {
        QMutexLocker lock(&m_mutex);
        action = m_actions.takeAt(row);
    }
    endRemoveRows();
    // Stops its script and timer; out of the list, it joins no set.
    action->setActionType(PYTHON_ACTION_TYPE::NONE);
    moveActionToSet(action.data(), PYTHON_ACTION_TYPE::NONE);
    disconnect(action.data(), nullptr, this, nullptr);
    const int last = rowCount() - 1;
    if (last >= row)
        Q_EMIT dataChanged(index(row), index(last));
}

void PythonActions::setConfig(ConfigList *root)
{
    if (!root)
        return;
    ConfigList *node = root->getName() == m_configName ? root : root->findChild(m_configName);
    if (!node)
        return;
    KESTRIN_TRACE(m_debug, QStringLiteral("set config"), QString());
    beginResetModel();
    deleteAllActions();
    int n = 1;
    for (int i = 0; ConfigList *item = node->getChild(i); ++i) {
        if (itemNumber(item->getName()) < 0)
            continue;
        if (n > kMaxActionNr) {
            qCWarning(lcScripting).noquote()
                    << "Python action" << item->getName() << "dropped: at most" << kMaxActionNr << "actions";
            continue;
        }
        const QSharedPointer<IPythonAction> action = m_factory->createAction(n, nullptr);
        if (!action)
            continue;
        action->setConfigName(item->getName());
        action->setConfig(item);
        if (action->getActionType() == PYTHON_ACTION_TYPE::NONE && action->getScriptName().isEmpty())
            continue;
        {
            QMutexLocker lock(&m_mutex);
            m_actions.append(action);
        }
        connectAction(action);
        moveActionToSet(action.data(), action->getActionType());
        ++n;
    }
    endResetModel();
}

ConfigList *PythonActions::getConfig()
{
    auto *node = new ConfigList(m_configName);
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions)
        node->addChild(a->getConfig());
    return node;
}

void PythonActions::stopAllActionsTimers()
{
    const QList<QSharedPointer<IPythonAction>> actions = getActions();
    for (int row = actions.size() - 1; row >= 0; --row)
        Q_EMIT actions.at(row)->stopTimer_SIG();
}

void PythonActions::stop()
{
    KESTRIN_TRACE(m_debug, QStringLiteral("stop"), QString());
    m_stopped = true;
    disableTriggers();
}

void PythonActions::disableTriggers()
{
    KESTRIN_TRACE(m_debug, QStringLiteral("disable triggers"), QString());
    m_triggersEnabled = false;
    stopAllActionsTimers();
}

void PythonActions::stopAllActions()
{
    const QList<QSharedPointer<IPythonAction>> actions = getActions();
    const StopActSource stop(ActSource(ActSourceType::pyActions, 0), ActSource(ActSourceType::none, 0),
                             ActStopReason::deletePyActionsObj);
    for (int row = actions.size() - 1; row >= 0; --row) {
        actions.at(row)->stopAct(stop);
        disconnect(actions.at(row).data(), nullptr, this, nullptr);
    }
}

void PythonActions::deleteAllActions(bool settle)
{
    stopAllActionsTimers();
    stopAllActions();
    if (settle)
        sleepInEventLoop(100);
    QList<QSharedPointer<IPythonAction>> dropped;
    {
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_actions);
    }
    clearSpecificActions();
    // The actions (and their script slots, which wait for their interpreters) go here, outside
    // the lock.
    dropped.clear();
}

void PythonActions::scriptFinished_SLOT(int slotNr, StopActSource stopSource, bool success)
{
    Q_UNUSED(stopSource);
    Q_UNUSED(success);
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions) {
        if (a->getNr() == slotNr) {
            const int row = rowOf(a.data());
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row));
        }
    }
}

void PythonActions::runScripts(const ActSource &src, const QSet<QSharedPointer<IPythonAction>> &set)
{
    if (m_stopped)
        return;
    for (const QSharedPointer<IPythonAction> &a : set) {
        if (a->isReadyToWork())
            a->startAct(src);
    }
}

void PythonActions::runScriptsAndWaitForFinish(const ActSource &src, const QSet<QSharedPointer<IPythonAction>> &set)
{
    runScripts(src, set);
    // Until every action has ended, or the actions are switched off for good (the engine's stop
    // then stops them itself and must find no one waiting).
    while (!m_stopped) {
        bool allReady = true;
        for (const QSharedPointer<IPythonAction> &a : set) {
            if (!a->isReadyToWork()) {
                allReady = false;
                break;
            }
        }
        if (allReady)
            return;
        sleepInEventLoop(10);
    }
}

void PythonActions::runKind(PYTHON_ACTION_TYPE type, const ActSource &src, bool wait)
{
    {
        QMutexLocker lock(&m_mutex);
        if (int(type) >= 0 && int(type) < int(sizeof(m_runs) / sizeof(m_runs[0])))
            ++m_runs[int(type)];
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("run kind"), QString::number(int(type)));
    const ActionSet set = getSpecificActions(int(type));
    if (wait)
        runScriptsAndWaitForFinish(src, set);
    else
        runScripts(src, set);
}

int PythonActions::runsOfKind(PYTHON_ACTION_TYPE type) const
{
    QMutexLocker lock(&m_mutex);
    if (int(type) >= 0 && int(type) < int(sizeof(m_runs) / sizeof(m_runs[0])))
        return m_runs[int(type)];
    return 0;
}

void PythonActions::runStartTrajectoryScripts(const ActSource &source)
{
    runKind(PYTHON_ACTION_TYPE::START_TRAJECTORY, source, true);
}

void PythonActions::runStopTrajectoryScripts(const ActSource &source)
{
    runKind(PYTHON_ACTION_TYPE::STOP_TRAJECTORY, source, true);
}

void PythonActions::runFinishTrajectoryScripts(const ActSource &source)
{
    runKind(PYTHON_ACTION_TYPE::FINISHED_TRAJECTORY, source, true);
}

void PythonActions::runTrajectoryPauseOnScripts()
{
    runKind(PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON, ActSource(ActSourceType::pauseOn, 0), false);
}

void PythonActions::runTrajectoryPauseOffScripts()
{
    runKind(PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_OFF, ActSource(ActSourceType::pauseOff, 0), false);
}

void PythonActions::runSpindleRPMAlarmScripts_SLOT()
{
    runKind(PYTHON_ACTION_TYPE::SPINDLE_RPM_ALARM, ActSource(ActSourceType::spindleRPMAlarm, 0), false);
}

void PythonActions::runZerbinConnectedScripts_SLOT()
{
    runKind(PYTHON_ACTION_TYPE::ZERBIN_CONNECTED, ActSource(ActSourceType::zerbinConnected, 0), false);
}

void PythonActions::runTorchOffAlarmScripts_SLOT()
{
    runKind(PYTHON_ACTION_TYPE::TORCH_OFF_ALARM, ActSource(ActSourceType::torchOffAlarm, 0), false);
}

void PythonActions::runCtrlEnableScripts()
{
    runKind(PYTHON_ACTION_TYPE::CTRL_ENABLE, ActSource(ActSourceType::ctrlEnable, 0), false);
}

void PythonActions::runCtrlDisableScripts()
{
    runKind(PYTHON_ACTION_TYPE::CTRL_DISABLE, ActSource(ActSourceType::ctrlDisable, 0), false);
}

EngineError::Code PythonActions::runPyAction(const ActSource &source, const QString &name)
{
    EngineError::Code result = EngineError::NoSuchPyAction;
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions) {
        if (a->getName() != name)
            continue;
        // An action whose act does not start is not running: the caller learns it is not ready.
        if (a->isReadyToWork() && a->startAct(source)) {
            result = EngineError::NoError;
        } else {
            result = EngineError::ActionNotReady;
        }
    }
    return result;
}

void PythonActions::stopPyAction(const StopActSource &stopSource, int nr)
{
    const auto actions = getActions();
    for (const QSharedPointer<IPythonAction> &a : actions) {
        if (a->getAct()->getActId().index == nr)
            a->stopAct(stopSource);
    }
}

void PythonActions::ioPinValueChanged(const IOPinDescriptor &pin, const IOPinVal &value)
{
    if (!m_triggersEnabled)
        return;
    double x = 0.0;
    switch (pin.port.portType) {
    case DigitalPort:
        x = value.toInt() == 1 ? 1.0 : 0.0;
        break;
    case PositionPort:
    case StepDirPort:
        x = double(value.toInt());
        break;
    default:
        x = double(value.toFloat());
        break;
    }
    // A pin value that is no number starts nothing and is not remembered.
    if (!std::isfinite(x))
        return;
    for (const QSharedPointer<IPythonAction> &a : getSpecificActions(int(PYTHON_ACTION_TYPE::IO_CHANGE))) {
        if (!(a->getIoPinDescriptor() == pin))
            continue;
        if (!a->isValueInitialized()) {
            a->setLastValue(x);
            a->setValueInitialized(true);
            continue;
        }
        checkIoChange(x, a.data());
    }
}

void PythonActions::checkIoChange(double x, IPythonAction *action)
{
    double last = action->getLastValue();
    const bool fire = changeFires(action->getIoChange(), action->getIoThreshold(), 0.3, x, &last);
    action->setLastValue(fire ? x : last);
    if (fire && action->isReadyToWork())
        action->startAct_SLOT();
}

void PythonActions::paramChanged(int paramNr, double value)
{
    if (!m_triggersEnabled || !std::isfinite(value))
        return;
    for (const QSharedPointer<IPythonAction> &a : getSpecificActions(int(PYTHON_ACTION_TYPE::PARAM_CHANGE))) {
        if (double(a->getParamNumber()) != double(paramNr))
            continue;
        if (!a->isValueInitialized()) {
            a->setLastValue(value);
            a->setValueInitialized(true);
            continue;
        }
        checkParamChange(value, a.data());
    }
}

void PythonActions::checkParamChange(double x, IPythonAction *action)
{
    const double level = action->getParamLevel();
    const IO_CHANGE_TYPE change = action->getParamChange();
    const bool relative
            = change == IO_CHANGE_TYPE::CHANGE || change == IO_CHANGE_TYPE::UP || change == IO_CHANGE_TYPE::DOWN;
    if (relative && std::abs(level) < 1e-12)
        return;
    double last = action->getLastValue();
    const bool fire = changeFires(change, level, 0.01, x, &last);
    action->setLastValue(fire ? x : last);
    if (fire && action->isReadyToWork())
        action->startAct_SLOT();
}
