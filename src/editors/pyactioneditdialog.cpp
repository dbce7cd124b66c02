/*
 * Edits one script action through a form whose fields write into a private copy, so the live
 * action stays as it is until the operator confirms. The constructor builds the form, copies the
 * action's settings, shows them and only then connects the fields; from there a change in a field
 * goes straight into the copy. The chosen kind of trigger decides which groups of fields are
 * enabled, and the port of the chosen pin decides which changes can be picked and what unit and
 * range the level has. Ok hands the copy to the action list, Cancel drops it. The script names
 * come from the profile's script folder and are read again when the profile changes.
 */
#include "editors/pyactioneditdialog.h"

#include "base/ui/languagechange.h"
#include "config/datapaths.h"
#include "config/textexception.h"
#include "editors/editoricons.h"
#include "editors/scripteditwindow.h"
#include "engine/engine.h"
#include "scripting/pythonactions.h"
#include "settings/iopinselector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

namespace {

// The line has no parent here; adding it to the form layout gives it to the dialog, which frees
// it.
QFrame *formLine(const QString &name)
{
    auto *line = new QFrame;
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Left without text: retranslate() finds the label by this name and fills it, at the start and
// after a change of language.
QLabel *formLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    return label;
}

// Rewrites the entries the combo box holds, in their order; its choice and its count stay.
void setItemTexts(QComboBox *combo, const QStringList &texts)
{
    // Both bounds count: with a digital pin the IO change box holds three entries while five names
    // are passed, and the loop stops after the third.
    for (int i = 0; i < combo->count() && i < texts.size(); ++i)
        combo->setItemText(i, texts.at(i));
}

} // namespace

// Without a list, or with no action at the row, the form shows the defaults of a fresh copy and Ok
// writes nothing.
PyActionEditDialog::PyActionEditDialog(PythonActions *list, int row, QWidget *parent, Engine *engine) : QDialog(parent)
{
    buildUi();
    m_engine = engine ? engine : Engine::getInstance();
    m_list = list;
    m_action = list ? list->getAction(row) : QSharedPointer<IPythonAction>();
    // The copy has an act of its own and no script slot: editing it never touches the action.
    m_copy = QSharedPointer<IPythonAction>::create(-1);
    if (m_action) {
        m_copy->copySettings(*m_action);
        m_copy->setName(m_action->getName());
        m_copy->setStoppedByStopBtn(m_action->isStoppedByStopBtn());
        m_onAtOpening = m_action->isOn();
    }
    // Called directly because no field is connected yet. For an IO trigger it must come before the
    // IO fields are filled, since it rebuilds the change entries and sets the level's range: a
    // velocity port's level of 1500 rpm fits the range set here, but under the 0 to 10 set in
    // buildUi() it would be cut to 10.
    actionCBChanged_SLOT(int(m_copy->getActionType()));
    m_leName->setText(m_copy->getName());
    // The 14 names have the indexes 0 to 13; a kind above that selects no entry, and the copy
    // keeps its kind until the operator picks one.
    m_cbActions->setCurrentIndex(int(m_copy->getActionType()) <= 13 ? int(m_copy->getActionType()) : -1);
    m_cbIOChange->setCurrentIndex(int(m_copy->getIoChange()));
    m_sbIOLevel->setValue(m_copy->getIoThreshold());
    m_sbTime->setValue(m_copy->getTimerTime());
    m_sbParamNumber->setValue(m_copy->getParamNumber());
    m_cbParamChange->setCurrentIndex(int(m_copy->getParamChange()));
    m_sbParamLevel->setValue(m_copy->getParamLevel());
    m_stoppedByBtn->setChecked(m_copy->isStoppedByStopBtn());
    fillScripts(m_copy->getScriptName());

    // Connected after the fill, so that showing a value does not write it back. A stored time of
    // 0.12345 is shown as 0.123, yet the copy keeps 0.12345 unless the field is edited.
    connect(this, &QDialog::finished, this, &PyActionEditDialog::onFinished_SLOT, Qt::UniqueConnection);
    connect(m_cbActions, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PyActionEditDialog::actionCBChanged_SLOT, Qt::UniqueConnection);
    connect(m_cbIOChange, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PyActionEditDialog::ioActionCBChanged_SLOT, Qt::UniqueConnection);
    connect(m_cbParamChange, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PyActionEditDialog::paramActionCBChanged_SLOT, Qt::UniqueConnection);
    connect(m_cbScriptName, &QComboBox::currentTextChanged, this, &PyActionEditDialog::scriptCBChanged_SLOT,
            Qt::UniqueConnection);
    connect(m_sbIOLevel, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PyActionEditDialog::ioLevelSBChanged_SLOT, Qt::UniqueConnection);
    connect(m_sbParamLevel, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PyActionEditDialog::paramLevelSBChanged_SLOT, Qt::UniqueConnection);
    connect(m_sbParamNumber, qOverload<int>(&QSpinBox::valueChanged), this,
            &PyActionEditDialog::paramNumberSBChanged_SLOT, Qt::UniqueConnection);
    connect(m_widgetIO, &IOPinCfgWidget::pinDescChanged_SIG, this, &PyActionEditDialog::pinDescChanged_SLOT,
            Qt::UniqueConnection);
    connect(m_sbTime, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PyActionEditDialog::timeIntervalChanged_SLOT, Qt::UniqueConnection);
    connect(m_leName, &QLineEdit::textChanged, this, &PyActionEditDialog::nameLEChanged_SLOT, Qt::UniqueConnection);
    connect(m_stoppedByBtn, &QCheckBox::stateChanged, this, &PyActionEditDialog::stoppedCBChanged_SLOT,
            Qt::UniqueConnection);
    if (m_engine) {
        connect(m_engine, &Engine::profileChanged_SIG, this, &PyActionEditDialog::profileChanged_SLOT);
        m_widgetIO->loadPorts(m_engine->getDeviceDelegat());
    }
    // Comes after the ports are loaded and the pin signal is connected, so a pin reported during
    // this call reaches pinDescChanged_SLOT.
    m_widgetIO->setIOPin(m_copy->getIoPinDescriptor());
}

// The body runs before the members and child widgets are destroyed, so the editor is closed while
// the dialog's own parts still exist.
PyActionEditDialog::~PyActionEditDialog()
{
    if (m_scriptEditor)
        m_scriptEditor->close();
}

// The object names matter beyond styling: retranslate() looks labels and the script button up by
// them and uses the result unchecked. It may therefore run only once every row has been added.
void PyActionEditDialog::buildUi()
{
    setObjectName(QStringLiteral("PyActionEditDialog"));
    resize(333, 390);
    setModal(true);
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_leName = new QLineEdit;
    m_leName->setObjectName(QStringLiteral("leName"));
    form->addRow(formLabel(QStringLiteral("label_8")), m_leName);
    m_cbActions = new QComboBox;
    m_cbActions->setObjectName(QStringLiteral("cbActions"));
    m_cbActions->addItems(actionNames());
    form->addRow(formLabel(QStringLiteral("label")), m_cbActions);
    form->addRow(formLine(QStringLiteral("line_3")));
    m_widgetIO = new IOPinCfgWidget;
    m_widgetIO->setObjectName(QStringLiteral("widgetIO"));
    form->addRow(formLabel(QStringLiteral("label_2")), m_widgetIO);
    m_cbIOChange = new QComboBox;
    m_cbIOChange->setObjectName(QStringLiteral("cbIOChange"));
    m_cbIOChange->addItems(levelChangeNames());
    form->addRow(formLabel(QStringLiteral("label_3")), m_cbIOChange);
    m_sbIOLevel = new QDoubleSpinBox;
    m_sbIOLevel->setObjectName(QStringLiteral("sbIOLevel"));
    m_sbIOLevel->setDecimals(2);
    // Only the starting range and unit; pinDescChanged_SLOT replaces them according to the pin's
    // port.
    m_sbIOLevel->setRange(0, 10);
    m_sbIOLevel->setSuffix(QStringLiteral(" V"));
    form->addRow(formLabel(QStringLiteral("label_4")), m_sbIOLevel);
    form->addRow(formLine(QStringLiteral("line_4")));
    m_sbTime = new QDoubleSpinBox;
    m_sbTime->setObjectName(QStringLiteral("sbTime"));
    m_sbTime->setDecimals(3);
    // The upper limit is about 370 days (3.2e7 / 86400 seconds).
    m_sbTime->setRange(0, 3.2e7);
    m_sbTime->setSuffix(QStringLiteral(" sec"));
    form->addRow(formLabel(QStringLiteral("label_5")), m_sbTime);
    form->addRow(formLine(QStringLiteral("line_5")));
    m_sbParamNumber = new QSpinBox;
    m_sbParamNumber->setObjectName(QStringLiteral("sbParamNumber"));
    m_sbParamNumber->setRange(0, 1000000);
    form->addRow(formLabel(QStringLiteral("label_10")), m_sbParamNumber);
    m_cbParamChange = new QComboBox;
    m_cbParamChange->setObjectName(QStringLiteral("cbParamChange"));
    m_cbParamChange->addItems(levelChangeNames());
    form->addRow(formLabel(QStringLiteral("label_6")), m_cbParamChange);
    m_sbParamLevel = new QDoubleSpinBox;
    m_sbParamLevel->setObjectName(QStringLiteral("sbParamLevel"));
    m_sbParamLevel->setDecimals(2);
    m_sbParamLevel->setRange(-9999999, 9999999);
    form->addRow(formLabel(QStringLiteral("label_11")), m_sbParamLevel);
    form->addRow(formLine(QStringLiteral("line")));
    auto *scriptRow = new QHBoxLayout;
    scriptRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_cbScriptName = new QComboBox;
    m_cbScriptName->setObjectName(QStringLiteral("cbScriptName"));
    initEditorIcons();
    auto *editScript = new QPushButton;
    editScript->setObjectName(QStringLiteral("btnEditScript"));
    editScript->setIcon(QIcon(QStringLiteral(
            ":/gfx/HugeBlackIcons/PNG/16/146139 - agree agreement business change check contract con.png")));
    scriptRow->addWidget(m_cbScriptName, 1);
    scriptRow->addWidget(editScript);
    form->addRow(formLabel(QStringLiteral("label_7")), scriptRow);
    m_stoppedByBtn = new QCheckBox;
    m_stoppedByBtn->setObjectName(QStringLiteral("stoppedByBtn"));
    form->addRow(formLabel(QStringLiteral("label_9")), m_stoppedByBtn);
    form->addRow(formLine(QStringLiteral("line_2")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    form->addRow(buttons);
    // accept() and reject() both end in QDialog's finished signal, and onFinished_SLOT tells them
    // apart by the result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(editScript, &QPushButton::clicked, this, &PyActionEditDialog::editScript_SLOT);
    retranslate();
    // In place: the dialog holds the operator's unconfirmed edit of the action.
    languagechange::follow(this, [this] { retranslate(); });
}

// The order is fixed by the numeric values of PYTHON_ACTION_TYPE, because the index is cast to the
// kind: picking "Timer", entry 6, stores PYTHON_ACTION_TYPE(6). A new name goes where its value
// falls, and the limit of 13 in the constructor must follow.
QStringList PyActionEditDialog::actionNames()
{
    return {tr("None"),
            tr("Start trajectory"),
            tr("Stop trajectory"),
            tr("Trajectory Finished"),
            tr("Trajectory Pause ON"),
            tr("Trajectory Pause OFF"),
            tr("Timer"),
            tr("IO Change"),
            tr("Spindle RPM Alarm"),
            tr("Zerbin connected"),
            tr("Param Change"),
            tr("THC Torch Lost"),
            tr("Control enabled"),
            tr("Control disabled")};
}

// In the order of IO_CHANGE_TYPE's values, as the index is cast to that type.
QStringList PyActionEditDialog::levelChangeNames()
{
    return {tr("Change"), tr("Up"), tr("Down"), tr("Reach up level"), tr("Reach down level")};
}

// Same order and count as levelChangeNames(). The two level triggers must stay last, since
// pinDescChanged_SLOT takes the first three names for a pin without a level.
QStringList PyActionEditDialog::pinChangeNames()
{
    return {tr("Change"), tr("Up"), tr("Down"), tr("Reach up"), tr("Reach down")};
}

// Rewrites texts in place and never refills a combo box, so the choices stay and the copy is not
// touched.
void PyActionEditDialog::retranslate()
{
    setWindowTitle(tr("Action Edit"));
    // Each key is an object name given in buildUi(); one without a matching label would make the
    // loop below use a null pointer.
    const std::pair<const char *, QString> labels[] = {
            {"label_8", tr("Name")},
            {"label", tr("Action")},
            {"label_2", tr("IO")},
            {"label_3", tr("IO Change")},
            {"label_4", tr("IO Level")},
            {"label_5", tr("Time Period")},
            {"label_10", tr("Param number")},
            {"label_6", tr("Param Change")},
            {"label_11", tr("Param Level")},
            {"label_7", tr("Script name")},
            {"label_9", tr("Stopped by \"stop button\"")},
    };
    for (const auto &label : labels)
        findChild<QLabel *>(QLatin1String(label.first))->setText(label.second);
    findChild<QPushButton *>(QStringLiteral("btnEditScript"))->setToolTip(tr("Edit Script"));
    setItemTexts(m_cbActions, actionNames());
    // The wording has to match the set the box was last filled with: the pin names once
    // pinDescChanged_SLOT has run, the level names before that.
    setItemTexts(m_cbIOChange, m_ioChangesOfPin ? pinChangeNames() : levelChangeNames());
    setItemTexts(m_cbParamChange, levelChangeNames());
}

// Fields out of use are disabled, not cleared, so their values are still there when the operator
// switches back to that kind.
void PyActionEditDialog::setGroups(bool io, bool timer, bool param)
{
    m_widgetIO->setEnabled(io);
    m_cbIOChange->setEnabled(io);
    m_sbIOLevel->setEnabled(io);
    m_sbTime->setEnabled(timer);
    m_sbParamNumber->setEnabled(param);
    m_cbParamChange->setEnabled(param);
    m_sbParamLevel->setEnabled(param);
}

void PyActionEditDialog::actionCBChanged_SLOT(int index)
{
    // An index of -1 means no entry is selected; casting it would store a kind that does not
    // exist.
    if (index < 0)
        return;
    // Stored first, because pinDescChanged_SLOT reads the kind from the copy to decide whether the
    // level field may stay enabled.
    m_copy->setActionType(PYTHON_ACTION_TYPE(index));
    switch (PYTHON_ACTION_TYPE(index)) {
    case PYTHON_ACTION_TYPE::TIMER:
        setGroups(false, true, false);
        break;
    case PYTHON_ACTION_TYPE::IO_CHANGE:
        setGroups(true, false, false);
        // Must follow setGroups(), which enables the level field for any pin; this call disables
        // it again for a digital one. The pin passed is the copy's own, so only the fields change.
        pinDescChanged_SLOT(m_copy->getIoPinDescriptor());
        break;
    case PYTHON_ACTION_TYPE::PARAM_CHANGE:
        setGroups(false, false, true);
        break;
    default:
        // None of the other kinds reads the IO, timer or parameter settings.
        setGroups(false, false, false);
        break;
    }
}

void PyActionEditDialog::ioActionCBChanged_SLOT(int index)
{
    // pinDescChanged_SLOT empties this box while it is connected, which signals -1; the test keeps
    // that out of the copy.
    if (index >= 0)
        m_copy->setIoChange(IO_CHANGE_TYPE(index));
}

void PyActionEditDialog::paramActionCBChanged_SLOT(int index)
{
    if (index >= 0)
        m_copy->setParamChange(IO_CHANGE_TYPE(index));
}

void PyActionEditDialog::scriptCBChanged_SLOT(const QString &text)
{
    // The "-" entry stands for no script and is stored as an empty name; any other text is stored
    // as it is.
    m_copy->setScriptName(text == QLatin1String("-") ? QString() : text);
}

void PyActionEditDialog::ioLevelSBChanged_SLOT(double value)
{
    // Also reached without typing: when a new port narrows the range, the spin box cuts its value
    // and signals it, so the copy follows what is shown.
    m_copy->setIoLevel(value);
}

void PyActionEditDialog::paramLevelSBChanged_SLOT(double value)
{
    m_copy->setParamLevel(value);
}

void PyActionEditDialog::paramNumberSBChanged_SLOT(int value)
{
    m_copy->setParamNumber(value);
}

void PyActionEditDialog::timeIntervalChanged_SLOT(double value)
{
    m_copy->setTimerTime(value);
}

void PyActionEditDialog::nameLEChanged_SLOT(const QString &text)
{
    m_copy->setName(text);
}

void PyActionEditDialog::stoppedCBChanged_SLOT(int state)
{
    // The state is a number, not a bool: only Qt::Checked counts as set.
    m_copy->setStoppedByStopBtn(state == Qt::Checked);
}

// Fits the IO fields to the pin's port. Runs when the operator picks another pin and, through
// actionCBChanged_SLOT, when the trigger becomes an IO change.
void PyActionEditDialog::pinDescChanged_SLOT(const IOPinDescriptor &pin)
{
    if (!(pin == m_copy->getIoPinDescriptor()))
        m_copy->setIoPinDescriptor(pin);
    // Read before clear(), which drops the selection.
    const int wanted = m_cbIOChange->currentIndex();
    m_cbIOChange->clear();
    QStringList entries = pinChangeNames().mid(0, 3);
    const double big = std::numeric_limits<double>::max();
    // Sets up the level field for a port that has a level. Going from a position port at 250 to an
    // analog one, the 0 to 10 range cuts the value to 10.
    const auto level = [this](const QString &suffix, double low, double high, int decimals) {
        m_sbIOLevel->setSuffix(suffix);
        m_sbIOLevel->setDecimals(decimals);
        m_sbIOLevel->setRange(low, high);
        m_sbIOLevel->setEnabled(true);
    };
    // There is no default: a port type not named here leaves the level's unit, range and enabled
    // state as they were.
    switch (pin.port.portType) {
    case DigitalPort:
        m_sbIOLevel->setEnabled(false);
        break;
    case AnalogPort:
        level(QStringLiteral(" V"), 0, 10, 2);
        break;
    case PositionPort:
        level(QString(), -big, big, 0);
        break;
    case VelocityPort:
        level(QStringLiteral(" rpm"), -big, big, 1);
        break;
    case AnglePort:
        level(QStringLiteral(" deg"), -big, big, 2);
        break;
    case StepDirPort:
        level(QString(), -big, big, 0);
        break;
    }
    if (pin.port.portType != DigitalPort && int(pin.port.portType) >= 1 && int(pin.port.portType) <= 5)
        entries = pinChangeNames();
    // Filling the empty box selects entry 0, and once connected this writes 0 into the copy; the
    // line that restores the choice must therefore come after it.
    m_cbIOChange->addItems(entries);
    m_ioChangesOfPin = true;
    // Keeps the choice if the new set still has it: entry 2 survives a change to a digital pin
    // with its three entries, while entry 4 falls back to 0, "Change".
    m_cbIOChange->setCurrentIndex(wanted >= 0 && wanted < entries.size() ? wanted : 0);
    // The level field is disabled whenever the trigger kind does not watch a pin.
    if (m_copy->getActionType() != PYTHON_ACTION_TYPE::IO_CHANGE)
        m_sbIOLevel->setEnabled(false);
}

// Rebuilds the script list with "-" first, so the box is never left empty, even when the script
// folder cannot be had. A wanted name that is not found leaves "-" selected; during construction
// the copy still keeps its name, as the box is not connected yet.
void PyActionEditDialog::fillScripts(const QString &wanted)
{
    m_cbScriptName->clear();
    m_cbScriptName->addItem(QStringLiteral("-"));
    QString folder;
    try {
        folder = profileScriptsDir();
    } catch (const TextException &) {
        return;
    }
    const QStringList files
            = QDir(folder).entryList({QStringLiteral("*.py")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        // Drops the ".py" ending: "probe.py" is listed as "probe", and a file named just ".py"
        // would leave nothing and is skipped.
        const QString name = file.chopped(3);
        if (!name.isEmpty())
            m_cbScriptName->addItem(name);
    }
    if (!wanted.isEmpty()) {
        const int index = m_cbScriptName->findText(wanted);
        if (index >= 0)
            m_cbScriptName->setCurrentIndex(index);
    }
}

void PyActionEditDialog::profileChanged_SLOT()
{
    // No name is asked for, so the box returns to "-" and, being connected by now, empties the
    // script name in the copy too.
    fillScripts(QString());
}

void PyActionEditDialog::editScript_SLOT()
{
    // One editor at a time: a further click brings the open one to the front, even if another
    // script has been selected since.
    if (m_scriptEditor) {
        m_scriptEditor->activateWindow();
        m_scriptEditor->raise();
        return;
    }
    QString path;
    try {
        // Without a path for the selected name no editor opens.
        path = profileScriptPath(m_cbScriptName->currentText());
    } catch (const TextException &) {
        return;
    }
    auto *editor = new ScriptEditWindow(this, path, m_engine);
    m_scriptEditor = editor;
    editor->showNormal();
}

void PyActionEditDialog::onFinished_SLOT(int result)
{
    // On Cancel the copy is simply dropped, and without an action there is nothing to write to.
    if (result != QDialog::Accepted || !m_action)
        return;
    // The action lives in the engine's thread: the list writes the copy into it there.
    if (m_list)
        m_list->applyActionEdit(m_action, m_copy, m_onAtOpening);
}
