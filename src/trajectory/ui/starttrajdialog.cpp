/*
 * Builds the window that prepares a start from a chosen program line, with its parameter rows. The
 * engine supplies a map of parameter numbers to values; each entry becomes a row that turns its
 * value into G-code, and a change in a row rebuilds the read-only text from the checked rows.
 * Start and the view updates send that text, split into lines, to the engine. The engine's mode
 * signal decides which parts are visible, and their visibility decides whether the lines count and
 * whether Start is enabled. The window ends itself with deleteLater, so it must be created with
 * new.
 */
#include "trajectory/ui/starttrajdialog.h"

#include "engine/engine.h"
#include "trajectory/startlinegcode.h"
#include "trajectory/ui/starttrajwidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// The constructor reads the stored geometry under this key and closeEvent writes it, so both have
// to use the same one.
const char kGeometryKey[] = "StartTrajDialog/geometry";

// A widget the row owns through shared pointers, deleted once: by the last pointer, unless the
// widget tree it was placed in has deleted it already.
template<typename W>
std::shared_ptr<W> ownedWidget(W *w)
{
    // Placing the widget in a layout gives it a parent that may delete it first. The QPointer is
    // null by then and the deleter's delete does nothing; with a plain pointer the widget would be
    // deleted twice.
    QPointer<W> guard(w);
    return std::shared_ptr<W>(w, [guard](W *) { delete guard.data(); });
}

// A parameter without a caption here is shown by its number: 5041 would read "#5041:".
QString rowLabel(int nr)
{
    switch (nr) {
    case 4001:
        return OneParamUpdateWidgets::tr("Current G-command:");
    case 4002:
        return OneParamUpdateWidgets::tr("Plane:");
    case 4003:
        return OneParamUpdateWidgets::tr("Abs/inc:");
    case 4006:
        return OneParamUpdateWidgets::tr("Inch/mm:");
    case 4007:
        return OneParamUpdateWidgets::tr("Canned cycle return:");
    case 4008:
        return OneParamUpdateWidgets::tr("Canned cycle r-plane:");
    case 4009:
        return OneParamUpdateWidgets::tr("Canned cycle position:");
    case 4010:
        return OneParamUpdateWidgets::tr("Canned cycle wait time:");
    case 4011:
        return OneParamUpdateWidgets::tr("Canned cycle peck:");
    case 6000:
        return OneParamUpdateWidgets::tr("Selected tool nr:");
    case 6003:
        return OneParamUpdateWidgets::tr("Tool offset nr:");
    case 7001:
        return OneParamUpdateWidgets::tr("Precision:");
    case 7002:
        return OneParamUpdateWidgets::tr("Feedrate:");
    case 7003:
        return OneParamUpdateWidgets::tr("Spindle speed:");
    default:
        return QStringLiteral("#%1:").arg(nr);
    }
}

// A whole-number 17 reads "17", while 1500 in another row reads "1500.0000".
QString editorText(bool integer, double value)
{
    return integer ? QString::number(value, 'g', 6) : QString::number(value, 'f', 4);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One parameter row

OneParamUpdateWidgets::OneParamUpdateWidgets(int paramNr, double value, QObject *parent)
    : QObject(parent), m_isInteger(startLineParamIsInteger(paramNr)), m_paramNr(paramNr), m_value(value)
{
    m_checkBox = ownedWidget(new QCheckBox);
    // Checked before stateChanged is connected, so building a row emits no change_SIG. The dialog
    // has to fill its G-code text itself once the rows exist.
    m_checkBox->setChecked(true);
    m_label = ownedWidget(new QLabel(rowLabel(paramNr)));
    // The starting value is taken as it comes; accepts() is applied to edits only.
    auto *edit = new QLineEdit(editorText(m_isInteger, value));
    m_editor = ownedWidget<QWidget>(edit);
    connect(edit, &QLineEdit::editingFinished, this, &OneParamUpdateWidgets::editingFinished);
    connect(m_checkBox.get(), &QCheckBox::stateChanged, this, &OneParamUpdateWidgets::change_SIG);
    updateGcode();
}

OneParamUpdateWidgets::~OneParamUpdateWidgets() = default;

// The cast holds because the constructor puts a QLineEdit into m_editor. Another kind of editor
// would need this method and editingFinished() changed with it.
QLineEdit *OneParamUpdateWidgets::lineEdit() const
{
    return static_cast<QLineEdit *>(m_editor.get());
}

// The G-code line is kept, not made on demand: after m_value changes, getGcode() returns the old
// line until this has run.
void OneParamUpdateWidgets::updateGcode()
{
    m_gcode = startLineGCode(m_paramNr, m_value);
}

bool OneParamUpdateWidgets::accepts(int paramNr, double value)
{
    if (!std::isfinite(value))
        return false;
    switch (paramNr) {
    case 4001:
        // So 2 and 81 pass, while 4 and 84 are refused.
        return value == 0 || value == 1 || value == 2 || value == 3 || (value >= 80 && value <= 83);
    case 4002:
        return value >= 17 && value <= 19;
    case 4003:
        return value >= 90 && value <= 91;
    case 4006:
        return value >= 20 && value <= 21;
    case 4007:
        return value >= 98 && value <= 99;
    case 6000:
    case 6003:
        return value >= 0 && value <= 255;
    case 7001:
    case 7002:
    case 7003:
        return value >= 0;
    default:
        // The remaining numbers, such as 4008 or 4011, take any finite value, negative ones
        // included.
        return true;
    }
}

void OneParamUpdateWidgets::editingFinished()
{
    QLineEdit *edit = lineEdit();
    bool ok = false;
    double v = 0.0;
    // toInt() takes whole numbers only: "17.0" or an empty text leaves ok false, and the edit is
    // taken back below.
    if (m_isInteger)
        v = edit->text().toInt(&ok, 10);
    else
        v = edit->text().toDouble(&ok);
    // The order matters: listeners of change_SIG read getGcode(), so the value and the line made
    // from it must be in place before the signal goes out.
    if (ok && accepts(m_paramNr, v)) {
        m_value = v;
        updateGcode();
        Q_EMIT change_SIG();
        return;
    }
    // Taken back: a whole-number code shows its value rounded half away from zero.
    const QSignalBlocker block(edit);
    // For example, 20 typed into row 4002 holding 17 parses but is outside 17..19, so the editor
    // shows 17 again. m_value and the G-code line were not touched, and no change_SIG is emitted.
    edit->setText(m_isInteger ? QString::number(std::round(m_value), 'f', 0) : QString::number(m_value, 'f', 4));
}

// ---------------------------------------------------------------------------------------------
// The dialog

StartTrajDialog::StartTrajDialog(bool exactAvailable, QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("StartTrajDialog"));
    resize(511, 437);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto *label = new QLabel(tr("Mode and actions configuration:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    auto *settingsSA = new QScrollArea(this);
    settingsSA->setObjectName(QStringLiteral("scrollArea_2"));
    settingsSA->setWidgetResizable(true);
    // Made without a parent; the scroll area takes ownership in setWidget().
    m_startTrajWidget = new StartTrajWidget(nullptr, m_engine);
    m_startTrajWidget->setObjectName(QStringLiteral("startTrajWidget"));
    settingsSA->setWidget(m_startTrajWidget);
    layout->addWidget(settingsSA, 5);

    m_paramsL = new QLabel(tr("Parameters configuration:"), this);
    m_paramsL->setObjectName(QStringLiteral("paramsL"));
    layout->addWidget(m_paramsL);
    m_paramsSA = new QScrollArea(this);
    m_paramsSA->setObjectName(QStringLiteral("paramsSA"));
    m_paramsSA->setWidgetResizable(true);
    m_paramsContents = new QWidget;
    m_paramsContents->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    m_paramsSA->setWidget(m_paramsContents);
    layout->addWidget(m_paramsSA);

    m_gcodeL = new QLabel(tr("To execute before start:"), this);
    m_gcodeL->setObjectName(QStringLiteral("gcodeL"));
    layout->addWidget(m_gcodeL);
    m_gcodeTE = new QPlainTextEdit(this);
    m_gcodeTE->setObjectName(QStringLiteral("gcodeTE"));
    m_gcodeTE->setReadOnly(true);
    layout->addWidget(m_gcodeTE, 2);

    m_showPrevViewCB = new QCheckBox(tr("Show previous segments on view"), this);
    m_showPrevViewCB->setObjectName(QStringLiteral("showPrevViewCB"));
    layout->addWidget(m_showPrevViewCB);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_updateB = new QPushButton(tr("Update view"), this);
    m_updateB->setObjectName(QStringLiteral("updateB"));
    m_startB = new QPushButton(tr("Start trajectory"), this);
    m_startB->setObjectName(QStringLiteral("startB"));
    buttons->addWidget(m_btnCancel, 1);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->setStretch(1, 1);
    buttons->addWidget(m_updateB, 1);
    buttons->addWidget(m_startB, 1);
    layout->addLayout(buttons);

    setWindowTitle(tr("Start trajectory configuration"));
    // With nothing stored yet the byte array is empty, restoreGeometry() fails, and the size set
    // at the top of the constructor stays.
    restoreGeometry(QSettings().value(QLatin1String(kGeometryKey)).toByteArray());

    connect(m_showPrevViewCB, &QCheckBox::clicked, this, &StartTrajDialog::showPrevViewClicked_SLOT);
    connect(m_startB, &QPushButton::clicked, this, &StartTrajDialog::startClicked_SLOT);
    connect(m_updateB, &QPushButton::clicked, this, &StartTrajDialog::updateClicked_SLOT);
    connect(m_btnCancel, &QPushButton::clicked, this, &StartTrajDialog::cancelClicked_SLOT);
    if (m_engine) {
        connect(m_engine, &Engine::STMModeChanged_SIG, this, &StartTrajDialog::STMModeChanged_SLOT);
        connect(m_engine, &Engine::STMShowPrevViewChanged_SIG, this,
                QOverload<bool>::of(&StartTrajDialog::STMShowPrevViewChanged_SLOT));
    }
    // Must be connected before setExactModeAvailable() below, which can emit close_SIG during this
    // constructor.
    connect(m_startTrajWidget, &StartTrajWidget::close_SIG, this, &QObject::deleteLater);
    // Escape ends the dialog without a close event; it goes then too.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    // This may ask the operator a question and wait for the answer. The engine's mode is read only
    // afterwards, so that a switch to access mode made there is seen.
    m_startTrajWidget->setExactModeAvailable(exactAvailable);
    showAccessParts(m_engine && m_engine->getStartTrajMode() == StartTrajMode::Access);
    {
        const QSignalBlocker block(m_showPrevViewCB);
        // Without an engine the box starts checked.
        m_showPrevViewCB->setChecked(m_engine ? m_engine->getStartTrajShowPrevView() : true);
    }
    // Comes last because it fills widgets made above and settles m_preRunFailed, which the Start
    // button depends on.
    buildParamRows();
}

// Someone may still hold a list copied from rows(). Those rows then outlive the dialog, the widget
// tree deletes their widgets, and the guards in ownedWidget() prevent a second delete.
StartTrajDialog::~StartTrajDialog()
{
    // The rows' widgets go before the widget tree they were placed in.
    m_rows.clear();
}

QWidget *StartTrajDialog::paramsArea() const
{
    return m_paramsSA;
}

// Runs once, from the constructor: m_paramsContents accepts one layout, and the rows are appended
// without clearing older ones.
void StartTrajDialog::buildParamRows()
{
    // Starts as false, so a dialog without an engine counts as a failed pre-run too.
    bool complete = false;
    const QMap<int, double> state = m_engine ? m_engine->getGCodeLineMap(&complete) : QMap<int, double>();
    m_preRunFailed = !complete;
    m_grid = new QGridLayout;
    if (m_preRunFailed) {
        // No rows would read as a line with nothing to restore.
        m_preRunFailedL = new QLabel(tr("The modal state at this line could not be worked out.\n"
                                        "No start in \"make access segments\" mode: close this window and try "
                                        "again."));
        m_preRunFailedL->setObjectName(QStringLiteral("preRunFailedL"));
        m_preRunFailedL->setWordWrap(true);
        m_grid->addWidget(m_preRunFailedL, 0, 0, 1, 3);
    }
    int i = 0;
    // QMap iterates by ascending key, so the rows, and with them the G-code lines, are ordered by
    // parameter number: 4002 comes before 4003, and 7002 after both.
    for (auto it = state.cbegin(); it != state.cend(); ++it, ++i) {
        auto row = std::make_shared<OneParamUpdateWidgets>(it.key(), it.value());
        m_rows.append(row);
        connect(row.get(), &OneParamUpdateWidgets::change_SIG, this, &StartTrajDialog::paramChange_SLOT);
        m_grid->addWidget(row->getCheckBox().get(), i, 0);
        m_grid->addWidget(row->getLabel().get(), i, 1);
        m_grid->addWidget(row->getEditor().get(), i, 2);
    }
    m_paramsContents->setLayout(m_grid);
    // No row has signalled a change yet, so the first text is made here.
    paramChange_SLOT();
    // showAccessParts() has set the button already, but before m_preRunFailed was known; it is
    // worked out again.
    offerStart();
}

bool StartTrajDialog::startOffered() const
{
    // The parameters area is shown in access mode only; exact mode restores no modal state.
    return !m_preRunFailed || !m_paramsSA->isVisibleTo(const_cast<StartTrajDialog *>(this));
}

void StartTrajDialog::offerStart()
{
    // Has to run after each change of m_preRunFailed or of the parameter area's visibility. After
    // a failed pre-run, exact mode enables the button and access mode disables it.
    m_startB->setEnabled(startOffered());
}

// Visibility is more than looks here: beforeStartLines() tests the editor's and startOffered() the
// parameter area's, so these parts must be switched together.
void StartTrajDialog::showAccessParts(bool show)
{
    m_gcodeL->setVisible(show);
    m_gcodeTE->setVisible(show);
    m_paramsL->setVisible(show);
    m_paramsSA->setVisible(show);
    offerStart();
}

QStringList StartTrajDialog::beforeStartLines() const
{
    // isVisibleTo: the editor counts as shown while the dialog itself is not on screen yet.
    if (!m_gcodeTE->isVisibleTo(const_cast<StartTrajDialog *>(this)))
        return {};
    QString text = m_gcodeTE->toPlainText();
    QTextStream stream(&text, QIODevice::ReadOnly);
    QStringList lines;
    // An empty text is at its end at once and gives an empty list, not a list with one empty line.
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

// Rebuilds the whole text from the checked rows. The editor is read-only, so no typed text is
// lost.
void StartTrajDialog::paramChange_SLOT()
{
    QStringList lines;
    for (const auto &row : qAsConst(m_rows)) {
        if (row->getCheckBox()->isChecked())
            lines << row->getGcode();
    }
    m_gcodeTE->setPlainText(lines.join(QLatin1Char('\n')));
}

void StartTrajDialog::startClicked_SLOT()
{
    // The slot is public and can be called while the button is disabled, so the condition is
    // tested again.
    if (!startOffered())
        return;
    if (m_engine) {
        // The lines go out before the start action, so that the engine is given them first. In
        // exact mode the list sent is empty.
        Q_EMIT m_engine->setBeforeStartTrajGcodeList_SIG(beforeStartLines());
        Q_EMIT m_engine->startAct_SIG(ActId(ActType::startTrajectory, 0),
                                      ActSource(ActSourceType::startTrajWindowRunButton, 0));
    }
    deleteLater();
}

void StartTrajDialog::updateClicked_SLOT()
{
    // Sends the same lines that Start would send, but leaves the window open.
    if (m_engine)
        Q_EMIT m_engine->updateView_SIG(false, beforeStartLines());
}

void StartTrajDialog::cancelClicked_SLOT()
{
    close();
}

// The parts follow the mode the engine reports, not the combo box, so they change only once the
// engine has taken the new mode.
void StartTrajDialog::STMModeChanged_SLOT(StartTrajMode mode)
{
    showAccessParts(mode == StartTrajMode::Access);
}

// With update false only the box is set; with true the view is redrawn as well. The one-argument
// form, connected to the engine's signal, passes true.
void StartTrajDialog::STMShowPrevViewChanged_SLOT(bool shown, bool update)
{
    {
        const QSignalBlocker block(m_showPrevViewCB);
        m_showPrevViewCB->setChecked(shown);
    }
    if (update && m_engine)
        Q_EMIT m_engine->updateView_SIG(false, beforeStartLines());
}

void StartTrajDialog::STMShowPrevViewChanged_SLOT(bool shown)
{
    STMShowPrevViewChanged_SLOT(shown, true);
}

// Only passes the wish on. The redraw follows when the engine reports the change through
// STMShowPrevViewChanged_SLOT.
void StartTrajDialog::showPrevViewClicked_SLOT()
{
    if (m_engine)
        Q_EMIT m_engine->setSTMShowPrevView_SIG(m_showPrevViewCB->isChecked());
}

void StartTrajDialog::done(int result)
{
    // The base class hides the window and emits finished; close() then brings on closeEvent, which
    // stores the geometry. If a close is already in progress, close() returns without sending a
    // second event.
    QDialog::done(result);
    close();
}

void StartTrajDialog::closeEvent(QCloseEvent *event)
{
    QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    QDialog::closeEvent(event);
    // The finished signal may have scheduled the deletion already; repeated deleteLater() calls
    // still delete the object once.
    deleteLater();
}
