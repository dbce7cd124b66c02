/*
 * Tunes the gains, error alarm threshold and output zero offset of one motion kit beside a live
 * oscilloscope. Slider moves raise flags that a poll timer turns into at most one gain record and
 * one offset per tick, while the edit fields send when editing finishes. Reports from the facade
 * are written into the same controls with their signals blocked, so showing a value does not send
 * it again. Gains are held in device units and shown in display units. Each gain or threshold send
 * starts from the record the facade holds, which keeps untouched fields intact.
 */
#include "diagnostics/ui/pidconfigwidget.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/pidgainunits.h"
#include "diagnostics/ui/pidtuninglog.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "diagnostics/ui/scopecontrolwidgets.h"
#include "diagnostics/ui/scopesourcewidgets.h"

#include "base/ui/languagechange.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The number of traces wanted; setupScope() uses fewer when the device offers fewer.
constexpr int kPidScopeChannels = 2;
// A display gain of 0.4 is slider position 4000, and the starting slider range of 10000 reaches
// 1.0.
constexpr double kGainStep = 10000.0; // slider steps per display unit

// Maps a row index to its gain: 0 Kp, 1 Ki, 2 Kd, 3 Kff0, 4 Kff1. The order must match gainOf()
// and the name arrays in the constructor, or a row would edit another gain. The index is not
// checked and has to be 0 to 4. The pointer leads into the passed record and is valid as long as
// that record is.
float *gainField(PIDRegSettings &s, int gain)
{
    float *fields[] = {&s.Kp, &s.Ki, &s.Kd, &s.Kff0, &s.Kff1};
    return fields[gain];
}

// The reading twin of gainField() for const records, with the same index order.
float gainOf(const PIDRegSettings &s, int gain)
{
    const float fields[] = {s.Kp, s.Ki, s.Kd, s.Kff0, s.Kff1};
    return fields[gain];
}

// A finite number from the text, or nothing.
bool parseFinite(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QFrame *pidSunkenLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Builds the controls with placeholder values and connects none of them to sending or saving. The
// slider positions set here therefore raise no move flags; setupWidget() brings in the device.
MKitPidConfigWidget::MKitPidConfigWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MKitPidConfigWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(428, 471);
    auto *column = new QVBoxLayout(this);

    auto *groupBox = new QGroupBox(tr("MotionKit Oscilloscope"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *scopeRow = new QHBoxLayout(groupBox);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    m_scopeWidget = new ChartScopeWidget(groupBox);
    m_scopeWidget->setObjectName(QStringLiteral("scopeWidget"));
    scopeRow->addWidget(m_scopeWidget);
    column->addWidget(groupBox, 1);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // Created without a parent; addTab() below gives the page to the tab widget.
    m_tabPidSettings = new QWidget();
    m_tabPidSettings->setObjectName(QStringLiteral("tabPidSettings"));
    auto *form = new QFormLayout(m_tabPidSettings);
    // Both arrays follow the index order of gainField(), so the Kvff row edits Kff0 and the Kaff
    // row edits Kff1. The first array builds object names, the second the visible labels.
    const char *const names[] = {"Kp", "Ki", "Kd", "Kvff", "Kaff"};
    const char *const texts[] = {"kP", "kI", "kD", "kVff", "kAff"};
    for (int g = 0; g < 5; ++g) {
        auto *label = new QLabel(QString::fromLatin1(texts[g]), m_tabPidSettings);
        label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(names[g]));
        auto *row = new QHBoxLayout();
        row->setObjectName(QStringLiteral("lout") + QString::fromLatin1(names[g]));
        m_gainSliders[g] = new QSlider(Qt::Horizontal, m_tabPidSettings);
        m_gainSliders[g]->setObjectName(QStringLiteral("sl") + QString::fromLatin1(names[g]));
        // This is a starting range; motionKitPidSettingsChanged_SLOT() raises the maximum when a
        // larger gain has to be shown.
        m_gainSliders[g]->setRange(0, 10000);
        m_gainSliders[g]->setValue(4000);
        m_gainEdits[g] = new QLineEdit(m_tabPidSettings);
        m_gainEdits[g]->setObjectName(QStringLiteral("ed") + QString::fromLatin1(names[g]));
        row->addWidget(m_gainSliders[g], 5);
        row->addWidget(m_gainEdits[g], 2);
        form->addRow(label, row);
    }
    auto *lbMaxError = new QLabel(tr("Error Alarm Threshold"), m_tabPidSettings);
    lbMaxError->setObjectName(QStringLiteral("lbMaxError"));
    m_edMaxError = new QLineEdit(m_tabPidSettings);
    m_edMaxError->setObjectName(QStringLiteral("edMaxError"));
    form->addRow(lbMaxError, m_edMaxError);

    auto *lbZeroOffset = new QLabel(tr("Zero Offset"), m_tabPidSettings);
    lbZeroOffset->setObjectName(QStringLiteral("lbZeroOffset"));
    auto *zeroRow = new QHBoxLayout();
    zeroRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_slZeroOffset = new QSlider(Qt::Horizontal, m_tabPidSettings);
    m_slZeroOffset->setObjectName(QStringLiteral("slZeroOffset"));
    // The range stands for -2.0 to 2.0, so one step is 0.001, the same resolution as the three
    // decimals in the edit field.
    m_slZeroOffset->setRange(-2000, 2000);
    m_slZeroOffset->setValue(0);
    m_slZeroOffset->setMinimumWidth(100);
    m_edZeroOffset = new QLineEdit(m_tabPidSettings);
    m_edZeroOffset->setObjectName(QStringLiteral("edZeroOffset"));
    m_edZeroOffset->setMinimumWidth(25);
    // Six characters are just enough for the longest value in range, such as "-2.000".
    m_edZeroOffset->setMaxLength(6);
    m_edZeroOffset->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_btnAutoZeroOffset = new QPushButton(tr("Auto"), m_tabPidSettings);
    m_btnAutoZeroOffset->setObjectName(QStringLiteral("btnAutoZeroOffset"));
    zeroRow->addWidget(m_slZeroOffset, 1);
    zeroRow->addWidget(m_edZeroOffset);
    zeroRow->addWidget(m_btnAutoZeroOffset);
    form->addRow(lbZeroOffset, zeroRow);

    m_tabWidget->addTab(m_tabPidSettings, tr("PID Settings"));
    m_tabWidget->setCurrentIndex(0);
    column->addWidget(m_tabWidget);
    languagechange::follow(this, [this, groupBox, lbMaxError, lbZeroOffset] {
        groupBox->setTitle(tr("MotionKit Oscilloscope"));
        lbMaxError->setText(tr("Error Alarm Threshold"));
        lbZeroOffset->setText(tr("Zero Offset"));
        m_btnAutoZeroOffset->setText(tr("Auto"));
        // The first tab names the kit once a device is bound and carries the general title before
        // that, so the text has to be chosen again here.
        m_tabWidget->setTabText(0, m_device ? kitTabText() : tr("PID Settings"));
        const QString scopeTabs[] = {tr("Scope Control"), tr("Scope Data Source")};
        // The scope tabs exist only after setupScope() has added them. The bound on count() skips
        // them before that, and tab i takes entry i - 1 because tab 0 was handled above.
        for (int i = 1; i < m_tabWidget->count() && i < 3; ++i)
            m_tabWidget->setTabText(i, scopeTabs[i - 1]);
    });
}

// Shared by setupWidget() and the retranslation code, so the title has the same form in both
// places.
QString MKitPidConfigWidget::kitTabText() const
{
    return tr("%1[%2], MotionKit: %3 PID Cfg")
            .arg(scopeModuleCaption(int(m_kit.module.moduleType)))
            .arg(m_kit.module.moduleIndex)
            .arg(m_kit.mkNr);
}

MKitPidConfigWidget::~MKitPidConfigWidget() = default;

// Binds the widget to a kit, and is meant to be called once per widget: a further call with a
// usable device would append another pair of scope tabs and connect the sliders again.
void MKitPidConfigWidget::setupWidget(DeviceDelegat *device, MotionKitDescriptor kit)
{
    // Device and kit come first because every step below reads them.
    m_device = device;
    m_kit = kit;
    m_tabWidget->setTabText(0, kitTabText());
    showCurrentValues();
    m_sliderTimer.start(SliderPollMs);
    // The scope is set up and its stored settings are loaded before createConnections() attaches
    // the saving slots, so loading does not write the values back.
    setupScope();
    createConnections();
    // The second pass picks up a change that arrived after the first read and before the facade's
    // signals were connected.
    showCurrentValues();
}

PIDRegSettings MKitPidConfigWidget::currentSettings() const
{
    // Without a device a default record is returned, so the controls can still be filled.
    return m_device ? m_device->getMotionKitPidSettings(m_kit) : PIDRegSettings();
}

void MKitPidConfigWidget::showCurrentValues()
{
    // Calls the report slots directly with the widget's own kit, so a first fill and a later
    // report follow the same path, including the signal blocking.
    motionKitPidSettingsChanged_SLOT(m_kit, currentSettings());
    motionKitOutZeroOffsetChanged_SLOT(m_kit, m_device ? m_device->getMotionKitOutZeroOffset(m_kit) : 0.0);
}

void MKitPidConfigWidget::setupScope()
{
    if (!m_device)
        return;
    const ZerbinDescriptor descriptor = m_device->getDeviceDescriptor();
    // With an invalid descriptor no scope tabs are added and no scope settings are loaded; the
    // tuning tab works without them.
    if (descriptor.invalid)
        return;
    const int available = descriptor._details.availableScopeStreams;
    m_scopeChannels = kPidScopeChannels;
    // A device that offers one stream gets one channel, and the loops below then build one panel
    // and one chooser. With zero streams they build none.
    if (available < kPidScopeChannels) {
        m_scopeChannels = available;
        qCWarning(lcPidTuning) << "MKIT_PID_SCOPE_CHANNELS_CNT > _details.availableScopeStreams! channels cnt set to:"
                               << m_scopeChannels;
    }
    m_scopeWidget->setupWidget(0, double(descriptor._details.scopeSampleRate), 600, m_scopeChannels, false, 1.0);

    // Like the tuning page, this one has no parent until addTab() takes it over.
    auto *control = new QWidget();
    control->setObjectName(QStringLiteral("tabScopeControl"));
    auto *controlColumn = new QVBoxLayout(control);
    for (int ch = 0; ch < m_scopeChannels; ++ch) {
        auto *panel = new ScopeChannelCfgWidget(control);
        panel->setupWidget(m_scopeWidget, ch);
        controlColumn->addWidget(panel);
    }
    controlColumn->addWidget(pidSunkenLine(control));
    auto *horizontal = new ScopeHorizontalCfgWidget(control);
    horizontal->setupWidget(m_scopeWidget);
    controlColumn->addWidget(horizontal);
    controlColumn->addWidget(pidSunkenLine(control));
    auto *trigger = new ScopeTriggerCfgWidget(control);
    trigger->setupWidget(m_scopeWidget);
    controlColumn->addWidget(trigger);
    m_tabWidget->addTab(control, tr("Scope Control"));

    auto *sources = new QWidget();
    sources->setObjectName(QStringLiteral("tabScopeDataSource"));
    auto *sourceColumn = new QVBoxLayout(sources);
    for (int ch = 0; ch < m_scopeChannels; ++ch) {
        auto *chooser = new ScopeDataSrcCfgWidget(sources);
        chooser->setupWidget(m_device, 0, ch);
        // The data sources belong to this widget's kit, so each chooser has its kit set from here.
        chooser->setMotionKitSelectable(false);
        chooser->selectMotionKit(m_kit);
        sourceColumn->addWidget(chooser);
    }
    // The empty widget has the only stretch in this column and takes the spare height, which keeps
    // the choosers at the top.
    sourceColumn->addWidget(new QWidget(sources), 1);
    m_tabWidget->addTab(sources, tr("Scope Data Source"));

    loadScopeSettings();
}

void MKitPidConfigWidget::createConnections()
{
    for (int g = 0; g < 5; ++g) {
        // The slot only raises a flag, so a fast drag with many valueChanged signals ends in one
        // send at the next tick. A position set by the report slot raises none, because it blocks
        // the slider's signals.
        connect(
                m_gainSliders[g], &QSlider::valueChanged, this, [this, g] { m_gainMoved[g] = true; },
                Qt::DirectConnection);
        // All five fields share one slot, which reads every field again rather than the one that
        // was edited.
        connect(m_gainEdits[g], &QLineEdit::editingFinished, this, &MKitPidConfigWidget::pidGainEditingFinished_SLOT);
    }
    connect(
            m_slZeroOffset, &QSlider::valueChanged, this, [this] { m_zeroOffsetMoved = true; }, Qt::DirectConnection);
    connect(m_btnAutoZeroOffset, &QPushButton::clicked, this, &MKitPidConfigWidget::btnAutoZeroOffsetClicked_SLOT);
    connect(m_edMaxError, &QLineEdit::editingFinished, this,
            &MKitPidConfigWidget::edErrorAlarmThresholdEditingFinished_SLOT);
    connect(m_edZeroOffset, &QLineEdit::editingFinished, this, &MKitPidConfigWidget::edZeroOffsetEditingFinished_SLOT);
    connect(m_edZeroOffset, &QLineEdit::returnPressed, this, &MKitPidConfigWidget::edZeroOffsetEditingFinished_SLOT);

    ChartScopeWidget *c = m_scopeWidget;
    // From here on each change made on the scope is written to the settings under the key that
    // loadScopeSettings() reads.
    connect(c, &ChartScopeWidget::channelVperDivChanged_SIG, this,
            &MKitPidConfigWidget::scopeChannelVPerDivChanged_SLOT);
    connect(c, &ChartScopeWidget::triggerModeChanged_SIG, this, &MKitPidConfigWidget::scopeTriggerModeChanged_SLOT);
    connect(c, &ChartScopeWidget::triggerTypeChanged_SIG, this, &MKitPidConfigWidget::scopeTriggerTypeChanged_SLOT);
    connect(c, &ChartScopeWidget::triggerChannelChanged_SIG, this,
            &MKitPidConfigWidget::scopeTriggerChannelChanged_SLOT);
    connect(c, &ChartScopeWidget::triggerValueChanged_SIG, this, &MKitPidConfigWidget::scopeTriggerValueChanged_SLOT);
    connect(c, &ChartScopeWidget::horizontalPosChanged_SIG, this, &MKitPidConfigWidget::scopeHorizontalPosChanged_SLOT);
    connect(c, &ChartScopeWidget::timeBaseChanged_SIG, this, &MKitPidConfigWidget::scopeTimeBaseChanged_SLOT);
    connect(c, &ChartScopeWidget::channelVPositionChanged_SIG, this,
            &MKitPidConfigWidget::scopeChannelVPosChanged_SLOT);
    connect(c, &ChartScopeWidget::channelEnableChanged_SIG, this, &MKitPidConfigWidget::scopeChannelEnableChanged_SLOT);

    connect(&m_sliderTimer, &QTimer::timeout, this, &MKitPidConfigWidget::tmrSlidersRead_SLOT);
    // Samples take two hops: the facade's signal is connected to newScopeData_SIG below, and that
    // signal feeds the scope.
    connect(this, &MKitPidConfigWidget::newScopeData_SIG, c, &ChartScopeWidget::newData_SLOT);

    // The connections above stay within the widget and need no device; those below use the facade
    // as sender.
    if (!m_device)
        return;
    connect(m_device, &DeviceDelegat::motionKitPidSettingsChanged_SIG, this,
            &MKitPidConfigWidget::motionKitPidSettingsChanged_SLOT, Qt::UniqueConnection);
    connect(m_device, &DeviceDelegat::motionKitOutZeroOffsetChanged_SIG, this,
            &MKitPidConfigWidget::motionKitOutZeroOffsetChanged_SLOT, Qt::UniqueConnection);
    connect(m_device, &DeviceDelegat::motionKitAutoZeroOffsetComplete_SIG, this,
            &MKitPidConfigWidget::motionKitAutoZeroOffsetComplete_SLOT, Qt::UniqueConnection);
    connect(m_device, &DeviceDelegat::newScopeDataSamples_SIG, this, &MKitPidConfigWidget::newScopeData_SIG,
            Qt::UniqueConnection);
}

void MKitPidConfigWidget::loadScopeSettings()
{
    ChartScopeWidget *c = m_scopeWidget;
    // Settings are loaded for the channels that exist. A channel with nothing stored starts
    // visible, at 1.0 per division and position 0.
    for (int ch = 0; ch < m_scopeChannels; ++ch) {
        c->setChannelVperDiv_SLOT(ch, m_settings.value(QStringLiteral("scope_ch%1_vperdiv").arg(ch), 1.0).toDouble());
        c->setChannelVisible_SLOT(ch, m_settings.value(QStringLiteral("scope_ch%1_enable").arg(ch), true).toBool());
        c->setChannelVPos_SLOT(ch, m_settings.value(QStringLiteral("scope_ch%1_vpos").arg(ch), 0.0).toDouble());
    }
    // The scope's current mode and type serve as defaults, so an empty settings store changes
    // neither.
    const int mode = m_settings.value(QStringLiteral("scope_trigger_mode"), int(c->triggerMode())).toInt();
    const int type = m_settings.value(QStringLiteral("scope_trigger_type"), int(c->triggerType())).toInt();
    // A stored number is forced into the enum's range before the cast: 7 becomes 2 and -1 becomes
    // 0. Adding a mode or a type means raising the matching bound.
    c->setTriggerMode_SLOT(static_cast<ScopeTrigger::ScopeTriggerMode>(qBound(0, mode, 2)));
    c->setTriggerType_SLOT(static_cast<ScopeTrigger::ScopeTriggerType>(qBound(0, type, 1)));
    c->setTriggerChannel_SLOT(m_settings.value(QStringLiteral("scope_trigger_channel"), 0).toInt());
    c->setTriggerValue_SLOT(m_settings.value(QStringLiteral("scope_trigger_value"), 0.0).toDouble());
    c->setHPositionPercent_SLOT(m_settings.value(QStringLiteral("scope_horizontal_pos"), 0.0).toDouble());
    c->setTimeBase_SLOT(m_settings.value(QStringLiteral("scope_horizontal_timebase"), c->timeBase()).toDouble());
}

void MKitPidConfigWidget::motionKitPidSettingsChanged_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid)
{
    // Without the block, setValue() would raise a move flag and the next tick would send the
    // reported value back to the device.
    QList<QObject *> blocked;
    for (int g = 0; g < 5; ++g)
        blocked << m_gainSliders[g] << m_gainEdits[g];
    blocked << m_edMaxError;
    // The earlier blocking states are kept and restored at the end, so a block set by a caller
    // survives this slot.
    QList<bool> previous;
    for (QObject *o : blocked)
        previous << o->blockSignals(true);
    // Reports for other kits change nothing. The test is a branch and not an early return, so the
    // signals are unblocked in either case.
    if (mkDesc == m_kit) {
        const PIDRegSettings shown = toDisplayUnits(pid);
        for (int g = 0; g < 5; ++g) {
            const double value = double(gainOf(shown, g));
            // A move the next tick has still to send is newer than any news from the controller:
            // a late echo of an earlier send must not put the slider back under the operator.
            if (m_gainMoved[g])
                continue;
            // A gain that is not finite leaves the slider where it is, while the edit field still
            // shows what was reported.
            if (std::isfinite(value)) {
                // A gain of 0.25 becomes 2500 steps. A negative gain parks the slider at 0
                // although the edit shows the true value. The upper limit keeps the conversion to
                // int within range.
                const double steps = qBound(0.0, std::rint(value * kGainStep), 1.0e9);
                QSlider *slider = m_gainSliders[g];
                // QSlider clamps to its range, so the maximum must grow before the value is set: a
                // gain of 1.5 needs 15000 steps and raises the maximum from 10000 to 15000.
                if (int(steps) > slider->maximum())
                    slider->setMaximum(int(steps));
                slider->setValue(int(steps));
            }
            // Four decimals match the slider's step of one ten-thousandth.
            m_gainEdits[g]->setText(QString::number(value, 'f', 4));
        }
        // The threshold is taken from the raw record, because it is shown and entered without unit
        // conversion.
        m_edMaxError->setText(QString::number(pid.alarmTh));
    }
    for (int i = 0; i < blocked.size(); ++i)
        blocked.at(i)->blockSignals(previous.at(i));
}

void MKitPidConfigWidget::motionKitOutZeroOffsetChanged_SLOT(MotionKitDescriptor mkDesc, double zeroOffset)
{
    // Blocked for the same reason as the gain controls: a reported offset must not come back as a
    // slider move.
    const bool editBlocked = m_edZeroOffset->blockSignals(true);
    const bool sliderBlocked = m_slZeroOffset->blockSignals(true);
    if (mkDesc == m_kit) {
        qCDebug(lcPidTuning) << "Zero offset changed!" << zeroOffset;
        // A slider move that has not been sent yet wins over the report, for both the edit field
        // and the slider.
        if (!m_zeroOffsetMoved) {
            m_edZeroOffset->setText(QString::number(zeroOffset, 'f', 3));
            // The inverse of the formula in tmrSlidersRead_SLOT(): an offset of 1.0 gives 2000 *
            // 1.0 * 0.5 = 1000. An offset of 5 is limited to 2.0 and puts the slider at 2000,
            // while the edit shows 5.000.
            if (std::isfinite(zeroOffset))
                m_slZeroOffset->setValue(
                        int(std::rint(m_slZeroOffset->maximum() * qBound(-2.0, zeroOffset, 2.0) * 0.5)));
        }
    }
    m_edZeroOffset->blockSignals(editBlocked);
    m_slZeroOffset->blockSignals(sliderBlocked);
}

void MKitPidConfigWidget::motionKitAutoZeroOffsetComplete_SLOT(MotionKitDescriptor mkDesc, bool status, double)
{
    // Success is not announced here; a message appears only when the run failed for this kit.
    if (mkDesc != m_kit || status)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, this);
    // One lambda fills the box now and is also handed to languagechange::follow(), so the wording
    // is kept in one place.
    const auto texts = [box] {
        box->setWindowTitle(tr("MotionKit Auto Zero Offset"));
        box->setText(tr("Auto Zero Offset Failed!\nMake Sure That Controller is Enabled and Axis is Still."));
    };
    texts();
    languagechange::follow(box, texts);
    box->setObjectName(QStringLiteral("autoZeroOffsetFailedBox"));
    // open() does not wait for the answer, so the box has to delete itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MKitPidConfigWidget::tmrSlidersRead_SLOT()
{
    // Returning before the flags are read leaves pending moves marked.
    if (!m_device)
        return;
    bool moved[5];
    bool anyGain = false;
    // The flags are copied and cleared before anything is sent. A report that arrives during the
    // send is then shown and not held back as older news, and a move made after this point waits
    // for the next tick.
    for (int g = 0; g < 5; ++g) {
        moved[g] = m_gainMoved[g];
        m_gainMoved[g] = false;
        anyGain = anyGain || moved[g];
    }
    const bool offsetMoved = m_zeroOffsetMoved;
    m_zeroOffsetMoved = false;
    if (!anyGain && !offsetMoved)
        return;
    if (anyGain) {
        PIDRegSettings record = currentSettings();
        // Starting from the held record carries over the fields that have no slider, such as the
        // alarm threshold.
        PIDRegSettings fromSliders = record;
        // All five gains are filled in display units because toDeviceUnits() converts a whole
        // record. The result serves as a source for the moved gains only.
        for (int g = 0; g < 5; ++g)
            *gainField(fromSliders, g) = float(m_gainSliders[g]->value() / kGainStep);
        const PIDRegSettings device = toDeviceUnits(fromSliders);
        // Only the gains whose slider moved change; the others go back exactly as held.
        PIDRegSettings sendRecord = record;
        // A slider position is a rounded and limited copy of its gain. A display gain of 0.12344
        // sits at step 1234 and would go back as 0.1234 if gains that were not moved were taken
        // from their sliders.
        for (int g = 0; g < 5; ++g) {
            if (moved[g])
                *gainField(sendRecord, g) = gainOf(device, g);
        }
        // The gain edits are not updated here; they change when the facade reports the settings.
        Q_EMIT m_device->setMotionKitPidSettings_SIG(m_kit, sendRecord);
    }
    if (offsetMoved) {
        // The cast comes first to avoid integer division: position 500 gives 500 / 2000 * 2 = 0.5.
        const double x = double(m_slZeroOffset->value()) / m_slZeroOffset->maximum() * 2.0;
        // setText() does not emit editingFinished, so showing the number does not send the offset
        // a second time.
        m_edZeroOffset->setText(QString::number(x, 'f', 3));
        Q_EMIT m_device->setMotionKitOutZeroOffset_SIG(m_kit, x);
    }
}

void MKitPidConfigWidget::edZeroOffsetEditingFinished_SLOT()
{
    if (!m_device)
        return;
    qCDebug(lcPidTuning) << "zero offset entered:" << m_edZeroOffset->text();
    double x = 0.0;
    // The limits are inclusive, matching the ends of the slider. "2.0" is sent, while "2.5" and
    // "abc" fall through and are replaced by the held offset.
    if (parseFinite(m_edZeroOffset->text(), &x) && std::fabs(x) <= 2.0) {
        m_edZeroOffset->setModified(false);
        Q_EMIT m_device->setMotionKitOutZeroOffset_SIG(m_kit, x);
        qCDebug(lcPidTuning) << "emit" << x;
        return;
    }
    m_edZeroOffset->setText(QString::number(m_device->getMotionKitOutZeroOffset(m_kit), 'f', 3));
}

void MKitPidConfigWidget::edErrorAlarmThresholdEditingFinished_SLOT()
{
    if (!m_device)
        return;
    // The facade takes a whole settings record, so the threshold is changed in a copy of the
    // current one and the gains go back as held.
    PIDRegSettings record = currentSettings();
    bool ok = false;
    // Only whole decimal numbers parse; "12.5" and "0x10" are refused.
    const int value = m_edMaxError->text().trimmed().toInt(&ok, 10);
    // The smallest accepted threshold is 2. For 1, 0, a negative number or unreadable text the
    // field returns to the held value and nothing is sent.
    if (ok && value > 1) {
        record.alarmTh = value;
        m_edMaxError->setModified(false);
        Q_EMIT m_device->setMotionKitPidSettings_SIG(m_kit, record);
        return;
    }
    m_edMaxError->setText(QString::number(record.alarmTh));
}

void MKitPidConfigWidget::btnAutoZeroOffsetClicked_SLOT()
{
    // Only the request goes out here; a failure comes back through
    // motionKitAutoZeroOffsetComplete_SLOT().
    if (m_device)
        Q_EMIT m_device->motionKitAutoZeroOffset_SIG(m_kit);
}

void MKitPidConfigWidget::pidGainEditingFinished_SLOT()
{
    if (!m_device)
        return;
    const PIDRegSettings record = currentSettings();
    // The record starts with the held gains in display units, so a field that does not parse still
    // has a valid number during the conversion below.
    PIDRegSettings shown = toDisplayUnits(record);
    bool parsed[5];
    bool any = false;
    for (int g = 0; g < 5; ++g) {
        double v = 0.0;
        parsed[g] = parseFinite(m_gainEdits[g]->text(), &v);
        if (parsed[g]) {
            *gainField(shown, g) = float(v);
            any = true;
        }
    }
    // When none of the five fields parses, nothing is sent and the texts stay as typed.
    if (!any)
        return;
    // The conversion also carries along the record's fields that are not gains, so the threshold
    // goes back with the new gains.
    PIDRegSettings device = toDeviceUnits(shown);
    // A field that does not parse keeps the held gain exactly.
    for (int g = 0; g < 5; ++g) {
        // Taking the gain from the original record avoids the rounding that converting a float to
        // display units and back can bring.
        if (!parsed[g])
            *gainField(device, g) = gainOf(record, g);
        else
            m_gainEdits[g]->setModified(false); // sent
    }
    Q_EMIT m_device->setMotionKitPidSettings_SIG(m_kit, device);
}

void MKitPidConfigWidget::scopeChannelVPerDivChanged_SLOT(int32_t channelIndex, double vPerDiv)
{
    // Channel 1 is stored under "scope_ch1_vperdiv"; the key text has to stay the same as in
    // loadScopeSettings(), or the value is saved but not found again.
    m_settings.setValue(QStringLiteral("scope_ch%1_vperdiv").arg(channelIndex), vPerDiv);
}

void MKitPidConfigWidget::scopeTriggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode mode)
{
    // Stored as the enum's number, so reordering the modes would change the meaning of settings
    // already saved.
    m_settings.setValue(QStringLiteral("scope_trigger_mode"), int(mode));
}

void MKitPidConfigWidget::scopeTriggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType type)
{
    // Also stored as a number; on loading it is limited to 0 or 1.
    m_settings.setValue(QStringLiteral("scope_trigger_type"), int(type));
}

void MKitPidConfigWidget::scopeTriggerChannelChanged_SLOT(int32_t channelIndex)
{
    m_settings.setValue(QStringLiteral("scope_trigger_channel"), int(channelIndex));
}

void MKitPidConfigWidget::scopeTriggerValueChanged_SLOT(float trigValue)
{
    // Saved as a float and read back as a double, which represents every float exactly.
    m_settings.setValue(QStringLiteral("scope_trigger_value"), trigValue);
}

void MKitPidConfigWidget::scopeHorizontalPosChanged_SLOT(double hPosPercent)
{
    m_settings.setValue(QStringLiteral("scope_horizontal_pos"), hPosPercent);
}

void MKitPidConfigWidget::scopeTimeBaseChanged_SLOT(double tPerDiv)
{
    // With nothing stored under this key, loading falls back to the scope's own time base.
    m_settings.setValue(QStringLiteral("scope_horizontal_timebase"), tPerDiv);
}

void MKitPidConfigWidget::scopeChannelVPosChanged_SLOT(int32_t channelIndex, double vPosPercent)
{
    m_settings.setValue(QStringLiteral("scope_ch%1_vpos").arg(channelIndex), vPosPercent);
}

void MKitPidConfigWidget::scopeChannelEnableChanged_SLOT(int32_t channelIndex, bool enable)
{
    // Stored per channel as a bool; a channel that was switched off stays hidden the next time the
    // settings are loaded.
    m_settings.setValue(QStringLiteral("scope_ch%1_enable").arg(channelIndex), enable);
}
