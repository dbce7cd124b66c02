/*
 * Shows the start-from-line settings as a form and keeps it in step with the engine, which holds
 * the values. An operator's change is sent to the engine as a set signal; the engine's changed
 * signals come back to slots that write the widgets with their signals blocked, so that a report
 * is not sent back as a new change. Mode and access reports also decide which fields are enabled.
 * The owner should connect close_SIG before calling setExactModeAvailable(), which can emit it.
 */
#include "trajectory/ui/starttrajwidget.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>

#include <cmath>

namespace {

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Filling an empty combo box selects entry 0 and emits currentIndexChanged, so the items are added
// here, before the constructor connects anything.
QComboBox *comboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->addItems(items);
    return b;
}

// The box has no text of its own; its caption stands in the form's left column.
QCheckBox *checkBox(QWidget *parent, const char *name)
{
    auto *b = new QCheckBox(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Six significant digits at most: 12.5 stays "12.5", and 123.4567 is shown as "123.457".
QString safeZText(double z)
{
    return QString::number(z, 'g', 6);
}

} // namespace

StartTrajWidget::StartTrajWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("StartTrajWidget"));
    setWindowTitle(tr("Form"));
    resize(397, 192);
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));

    // The order of the entries is fixed by the slots, which work with indexes: 0 is exact mode, 1
    // is access mode.
    m_stModeCB = comboBox(this, "stModeCB", {tr("folow the g-code exactly"), tr("make access segments")});
    form->addRow(caption(this, "label", tr("start trajectory mode")), m_stModeCB);
    // Index 0 stands for straight access, 1 for access by the safe height.
    m_accessModeCB = comboBox(this, "accessModeCB", {tr("straight"), tr("safe Z-pos")});
    form->addRow(caption(this, "label_2", tr("access mode")), m_accessModeCB);
    auto *safeZRow = new QHBoxLayout;
    safeZRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_safeZLE = new QLineEdit(this);
    m_safeZLE->setObjectName(QStringLiteral("safeZLE"));
    m_safeZsiL = caption(this, "safeZsiL", tr("mm"));
    safeZRow->addWidget(m_safeZLE);
    safeZRow->addWidget(m_safeZsiL);
    form->addRow(caption(this, "label_3", tr("safe Z (abs)")), safeZRow);
    m_showWindowCB = checkBox(this, "showWindowCB");
    form->addRow(caption(this, "label_4", tr("show this window")), m_showWindowCB);
    // The indexes 0, 1 and 2 stand for None, CW and CCW in both spindle slots; a reordered list
    // would send the wrong reaction.
    m_spindleReact = comboBox(this, "spindleReact", {tr("NONE"), tr("Execute M3"), tr("Execute M4")});
    form->addRow(caption(this, "label_5", tr("Spindle reaction")), m_spindleReact);
    m_floodOnCB = checkBox(this, "floodOnCB");
    form->addRow(caption(this, "label_6", tr("Execute M8")), m_floodOnCB);
    m_mistOnCB = checkBox(this, "mistOnCB");
    form->addRow(caption(this, "fff", tr("Execute M7")), m_mistOnCB);

    connect(m_stModeCB, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StartTrajWidget::modeCBChanged_SLOT);
    connect(m_accessModeCB, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StartTrajWidget::accessCBChanged_SLOT);
    connect(m_showWindowCB, &QCheckBox::stateChanged, this, &StartTrajWidget::showWindowCBClicked);
    connect(m_spindleReact, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StartTrajWidget::spindleCBChanged_SLOT);
    connect(m_floodOnCB, &QCheckBox::stateChanged, this, &StartTrajWidget::floodOnCBClicked);
    connect(m_mistOnCB, &QCheckBox::stateChanged, this, &StartTrajWidget::mistOnCBClicked);
    connect(m_safeZLE, &QLineEdit::editingFinished, this, &StartTrajWidget::safeZLEChanged_SLOT);
    if (m_engine) {
        connect(m_engine, &Engine::STMAccessChanged_SIG, this, &StartTrajWidget::STMAccessChanged_SLOT);
        connect(m_engine, &Engine::STMFloodOnChanged_SIG, this, &StartTrajWidget::STMFloodOnChanged_SLOT);
        connect(m_engine, &Engine::STMMistOnChanged_SIG, this, &StartTrajWidget::STMMistOnChanged_SLOT);
        connect(m_engine, &Engine::STMModeChanged_SIG, this, &StartTrajWidget::STMModeChanged_SLOT);
        connect(m_engine, &Engine::STMSafeZPosChanged_SIG, this, &StartTrajWidget::STMSafeZPosChanged_SLOT);
        connect(m_engine, &Engine::STMShowWindowChanged_SIG, this, &StartTrajWidget::STMShowWindowChanged_SLOT);
        connect(m_engine, &Engine::STMSpindleOnChanged_SIG, this, &StartTrajWidget::STMSpindleOnChanged_SLOT);
    }
    // Needs all the widgets to exist, since the slots it calls write to them directly.
    refresh();
}

StartTrajWidget::~StartTrajWidget() = default;

// Loads the form by calling the report slots with the engine's present values, so loading and
// later updates share one path. Without an engine the widgets stay as the constructor left them.
void StartTrajWidget::refresh()
{
    if (!m_engine)
        return;
    STMModeChanged_SLOT(m_engine->getStartTrajMode());
    STMAccessChanged_SLOT(m_engine->getStartTrajAccess());
    STMMistOnChanged_SLOT(m_engine->getStartTrajMistOn());
    STMFloodOnChanged_SLOT(m_engine->getStartTrajFloodOn());
    STMSafeZPosChanged_SLOT(m_engine->getStartTrajSafeZPos());
    STMShowWindowChanged_SLOT(m_engine->getStartTrajDirect());
    STMSpindleOnChanged_SLOT(m_engine->getStartTrajSpindleMode());
    nativeUnitsChanged_SLOT(UNITS_MM);
}

void StartTrajWidget::updateEnabled()
{
    // Asks the engine, not the combo boxes, so its getters must already return the new value when
    // it emits a change. With Access and Straight only the access box is enabled, with Access and
    // SafeZ the height too, in exact mode neither.
    const bool access = m_engine && m_engine->getStartTrajMode() == StartTrajMode::Access;
    m_accessModeCB->setEnabled(access);
    // access is true only with an engine present, so the second call is not reached on a null
    // pointer.
    m_safeZLE->setEnabled(access && m_engine->getStartTrajAccess() == AccessMode::SafeZ);
}

// Works one way: false locks the mode box, and a later true does not unlock it. If the engine is
// already in access mode, no question is asked.
void StartTrajWidget::setExactModeAvailable(bool available)
{
    if (available)
        return;
    m_stModeCB->setEnabled(false);
    if (!m_engine || m_engine->getStartTrajMode() != StartTrajMode::Exact)
        return;
    // exec() holds the caller until the operator answers. An answer other than Yes leaves no mode
    // to start in, so the owner is asked to close.
    QMessageBox box(QMessageBox::Question, tr("Warning"),
                    tr("Can't start from this line with \"follow the g-code exacly\" mode.\n"
                       "Would you like to set \"make access segments\" mode?"),
                    QMessageBox::Yes | QMessageBox::No, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes)
        Q_EMIT m_engine->setSTMMode_SIG(StartTrajMode::Access);
    else
        Q_EMIT close_SIG();
}

// ---- the operator's changes

void StartTrajWidget::modeCBChanged_SLOT(int index)
{
    if (m_engine)
        Q_EMIT m_engine->setSTMMode_SIG(index != 0 ? StartTrajMode::Access : StartTrajMode::Exact);
}

void StartTrajWidget::accessCBChanged_SLOT(int index)
{
    if (m_engine)
        Q_EMIT m_engine->setSTMAccess_SIG(index != 0 ? AccessMode::SafeZ : AccessMode::Straight);
}

// The state argument is ignored and the box itself is asked, which gives the plain bool the
// engine's signal takes.
void StartTrajWidget::showWindowCBClicked(int)
{
    if (m_engine)
        Q_EMIT m_engine->setSTMShowWindow_SIG(m_showWindowCB->isChecked());
}

void StartTrajWidget::spindleCBChanged_SLOT(int index)
{
    if (!m_engine)
        return;
    // Entry 1, "Execute M3", gives CW and entry 2, "Execute M4", gives CCW; other indexes give
    // None. STMSpindleOnChanged_SLOT maps the same pairs back and must be changed together with
    // this.
    const SpindleReact react = index == 1 ? SpindleReact::CW : index == 2 ? SpindleReact::CCW : SpindleReact::None;
    Q_EMIT m_engine->setSTMSpindleOn_SIG(react);
}

void StartTrajWidget::floodOnCBClicked(int)
{
    if (m_engine)
        Q_EMIT m_engine->setSTMFloodOn_SIG(m_floodOnCB->isChecked());
}

void StartTrajWidget::mistOnCBClicked(int)
{
    if (m_engine)
        Q_EMIT m_engine->setSTMMistOn_SIG(m_mistOnCB->isChecked());
}

void StartTrajWidget::safeZLEChanged_SLOT()
{
    if (!m_engine)
        return;
    bool ok = false;
    // "abc", "12,5" and an empty text leave ok false. "inf" does parse, which is why the value is
    // also tested for being finite.
    const double z = m_safeZLE->text().toDouble(&ok);
    // The height is absolute and may be any number, but it must be one: a text that is none,
    // or infinity, shows the stored height again.
    if (ok && std::isfinite(z))
        Q_EMIT m_engine->setSTMSafeZPos_SIG(z);
    else
        STMSafeZPosChanged_SLOT(m_engine->getStartTrajSafeZPos());
}

// ---- the settings as the engine reports them

void StartTrajWidget::STMAccessChanged_SLOT(AccessMode access)
{
    {
        // Without the blocker, setCurrentIndex() would run accessCBChanged_SLOT and send the value
        // straight back to the engine. Its scope ends before the fields are enabled or disabled.
        const QSignalBlocker block(m_accessModeCB);
        m_accessModeCB->setCurrentIndex(int(access) != 0 ? 1 : 0);
    }
    updateEnabled();
}

void StartTrajWidget::STMFloodOnChanged_SLOT(bool on)
{
    // setChecked() would otherwise emit stateChanged and send the reported value back as the
    // operator's wish.
    const QSignalBlocker block(m_floodOnCB);
    m_floodOnCB->setChecked(on);
}

void StartTrajWidget::STMMistOnChanged_SLOT(bool on)
{
    const QSignalBlocker block(m_mistOnCB);
    m_mistOnCB->setChecked(on);
}

void StartTrajWidget::STMModeChanged_SLOT(StartTrajMode mode)
{
    {
        const QSignalBlocker block(m_stModeCB);
        m_stModeCB->setCurrentIndex(int(mode) != 0 ? 1 : 0);
    }
    // The mode decides whether the access box and the height can be edited, so both are worked out
    // again.
    updateEnabled();
}

// Also used to take back a refused entry, so the text written is the engine's height in the form
// safeZText() gives it.
void StartTrajWidget::STMSafeZPosChanged_SLOT(double z)
{
    const QSignalBlocker block(m_safeZLE);
    m_safeZLE->setText(safeZText(z));
}

void StartTrajWidget::STMShowWindowChanged_SLOT(bool show)
{
    const QSignalBlocker block(m_showWindowCB);
    m_showWindowCB->setChecked(show);
}

void StartTrajWidget::STMSpindleOnChanged_SLOT(SpindleReact react)
{
    const QSignalBlocker block(m_spindleReact);
    m_spindleReact->setCurrentIndex(react == SpindleReact::CW ? 1 : react == SpindleReact::CCW ? 2 : 0);
}

// The argument is not used: the text comes from the device. Without an engine or a device the
// label keeps its present text, at first "mm" from the constructor.
void StartTrajWidget::nativeUnitsChanged_SLOT(UnitType)
{
    DeviceDelegat *device = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    if (!device)
        return;
    const QSignalBlocker block(m_safeZsiL);
    m_safeZsiL->setText(device->getNativeUnitsText());
}
