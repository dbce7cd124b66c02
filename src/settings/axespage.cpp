/*
 * Builds the settings page of one axis and the tabbed dialog that holds such a page for each axis
 * of the engine. The operator's edits leave as request signals of the DeviceDelegat, and its
 * change reports come back to update the controls, as a rule with their signals blocked so that a
 * report does not turn into a new request. m_kits and m_free run parallel to the kit table and the
 * free-kit box, so a row or index picks the descriptor to send. Two rules override the settings:
 * an axis without motion kits is switched off, and axis A stays enabled and rotary while the
 * tangential axis uses it.
 */
#include "settings/axespage.h"
#include "settings/pagewidgets.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/autotuningstartdialog.h"
#include "engine/autotuningexeproxy.h"
#include "engine/engine.h"
#include "machine/axes.h"
#include "settings/kitunits.h"
#include "settings/settingsnumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

using pagewidgets::named;
using pagewidgets::selectBlocked;
using pagewidgets::setBlocked;

// Zero-based like m_axis; the tangential axis rules apply to this index alone.
constexpr int kAxisA = 3;

} // namespace

QString AxisConfigWidget::tangentialWarningText()
{
    return tr("Disable Tangential axis first (Settings -> MotionPlanner -> Tangential Axis Enable).");
}

QString AxisConfigWidget::noKitsToolTip()
{
    return tr("Can't enable axis with no motionKits assigned...");
}

AxisConfigWidget::AxisConfigWidget(int axis, QWidget *parent, Engine *engine)
    : EnableWhenEstopWidget(parent, engine), m_axis(axis), m_device(this->engine()->getDeviceDelegat())
{
    // The order matters: connectDevice needs the widgets and the filled m_numbers, and loadValues
    // needs the connections, because some of its corrections reach the device only through the
    // signals of the changed controls.
    buildForm();
    // Pages from index 6 on offer no external points. The box is cleared before connectDevice, so
    // this sends no request, and loadValues skips it for the same axes.
    if (m_axis >= 6) {
        m_useExtPoints->setChecked(false);
        m_useExtPoints->setEnabled(false);
    }
    connectDevice();
    loadValues();
    if (m_device->isConnected()) {
        // The descriptor is consulted only with a controller connected; without one both controls
        // keep the state they have.
        const ZerbinDescriptor d = m_device->getDeviceDescriptor();
        m_autotuning->setEnabled(d.features.pidTuning != 0);
        if (!d.features.homeToIndex) {
            // An index homing the controller cannot do is switched off (a request only when it
            // is on).
            m_homeToIndex->setChecked(false);
            m_homeToIndex->setEnabled(false);
        }
    }
    // Replaces the metric unit texts that buildForm put in as a start with those of the device's
    // native units.
    nativeUnitsChanged_SLOT();
}

void AxisConfigWidget::buildForm()
{
    setObjectName(QStringLiteral("AxisConfigWidget"));
    resize(557, 486);
    auto *outer = new QHBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form, 2);

    auto *boxes = new QVBoxLayout;
    m_enable = named(new QCheckBox(tr("Enable"), this), "cbAxisEnable");
    m_useExtPoints = named(new QCheckBox(tr("Use external points"), this), "cbUseExtPoints");
    m_softLimits = named(new QCheckBox(tr("Enable soft limits"), this), "cbSoftLimitEnable");
    m_homeToIndex = named(new QCheckBox(tr("Home to index"), this), "cbHomeToIndexEnable");
    m_limitsWhileHoming = named(new QCheckBox(tr("Disable Limits while Homing"), this), "cbDisableLimitsWhileHoming");
    m_smartLimits = named(new QCheckBox(tr("Smart limits"), this), "cbSmartLimitEnable");
    for (QCheckBox *b : {m_enable, m_useExtPoints, m_softLimits, m_homeToIndex, m_limitsWhileHoming, m_smartLimits})
        boxes->addWidget(b);
    form->addRow(boxes);

    struct Row
    {
        const char *edit;
        const char *unit;
        QString label;
        double (DeviceDelegat::*read)(int) const;
        int decimals;
    };
    // The row order is a contract: m_numbers takes it over, the soft limits are fetched as entries
    // 0 and 1, and connectDevice uses the same positions for its reports and its sends table. A
    // row inserted in the middle shifts them all.
    const Row rows[] = {
            {"edSoftLimitPos", "lbSoftLimitPUnits", tr("Soft limit plus"), &DeviceDelegat::getAxisPosLimitPlus, 3},
            {"edSoftLimitNeg", "lbSoftLimitNUnits", tr("Soft limit minus"), &DeviceDelegat::getAxisPosLimitMinus, 3},
            {"edHomeOffset", "lbHomeOffsetUnits", tr("Home offset"), &DeviceDelegat::getAxisHomeOffset, 3},
            {"edHomingSpeed", "lbHomingSpeedUnits", tr("Homing speed"), &DeviceDelegat::getAxisHomingSpeed, 1},
            {"edAfterHomingPosition", "lbAfterHomingPosUnits", tr("After homing position"),
             &DeviceDelegat::getAxisAfterHomingPosition, 3},
    };
    for (const Row &r : rows) {
        auto *edit = named(new QLineEdit(this), r.edit);
        auto *unit = named(new QLabel(QStringLiteral("mm"), this), r.unit);
        auto *line = new QHBoxLayout;
        line->addWidget(edit, 5);
        line->addWidget(unit, 2);
        form->addRow(r.label, line);
        m_numbers.append({edit, r.read, r.decimals});
        // The number of decimals also marks the speed row. Exactly one row may have 1 decimal: it
        // supplies m_speedUnit, which is used right after the loop, while the other unit labels
        // change together as lengths.
        if (r.decimals == 1)
            m_speedUnit = unit;
        else
            m_lengthUnits.append(unit);
    }
    m_speedUnit->setText(QStringLiteral("mm/s"));
    m_softPlus = m_numbers[0].edit;
    m_softMinus = m_numbers[1].edit;

    m_homingDir = named(new QComboBox(this), "cbHomingDir");
    // The item index is itself the direction value exchanged with the device: 0 is negative, 1 is
    // positive.
    m_homingDir->addItems({tr("NEGATIVE"), tr("POSITIVE")});
    form->addRow(tr("Homing direction"), m_homingDir);
    m_type = named(new QComboBox(this), "cbType");
    // Index 1 stands for axAngular and index 0 for axLinear wherever this box is read or set.
    m_type->addItems({tr("LINEAR"), tr("ROTARY")});
    form->addRow(tr("Axis type"), m_type);
    m_dispRot = named(new QComboBox(this), "dispRotAxis");
    // connectDevice maps these positions to DispRotAxisType and axisDispRotAxisChanged_SLOT maps
    // them back, so a change of order has to be made in all three places.
    m_dispRot->addItems({tr("Normal"), tr("0 -> 360"), tr("-180 -> 180")});
    form->addRow(tr("Rotary range"), m_dispRot);
    m_shortestWay = named(new QCheckBox(this), "shortestWay");
    form->addRow(tr("Rotary G0 shortcut"), m_shortestWay);
    m_autotuning = named(new QPushButton(tr("Autotuning"), this), "btnAutotuning");
    connect(m_autotuning, &QPushButton::clicked, this, [this] {
        auto *dialog = new AxisPidConfigWindow();
        // The request goes through the engine's autotuning act, as from the main window.
        auto *proxy = new AutotuningExeProxy(dialog, engine());
        // Connected before the dialog is shown, so that a start request already has its receiver.
        connect(dialog, &AxisPidConfigWindow::startAutotuning_SIG, proxy, &AutotuningExeProxy::startAutotuning_SLOT);
        dialog->setupWidget(m_device, m_axis, axisIndexToName(m_axis), 10.0);
        dialog->show();
    });
    form->addRow(m_autotuning);

    auto *right = new QVBoxLayout;
    auto *mapRow = new QHBoxLayout;
    m_freeKits = named(new QComboBox(this), "cbMotionKit");
    auto *map = named(new QPushButton(tr("Map motion kit"), this), "btnMapMotionKit");
    // Inside a dialog a push button is an auto-default button unless told otherwise, and Enter
    // pressed in a field could then map a kit.
    map->setAutoDefault(false);
    mapRow->addWidget(m_freeKits, 5);
    mapRow->addWidget(map, 4);
    right->addLayout(mapRow);
    m_kitTable = named(new QTableWidget(this), "mkTab");
    // The cells serve as buttons through cellClicked, so a double click must not open an editor in
    // them.
    m_kitTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(m_kitTable);
    outer->addLayout(right, 3);
}

void AxisConfigWidget::connectDevice()
{
    DeviceDelegat *d = m_device;
    const int a = m_axis;
    // Reports carry the axis they concern and reach the page of every axis, so each page has to
    // pick out its own.
    const auto mine = [a](int axis) {
        return axis == a;
    };

    // Reports of the device model.
    connect(d, &DeviceDelegat::axisMotionKitChanged_SIG, this,
            [this](int axis, MotionKitDescriptor, bool) { axisMotionKitChanged_SLOT(axis); });
    // A changed and a deleted kit lead to the same slot. The descriptor is dropped because the
    // slot reads both kit lists from the device again.
    connect(d, &DeviceDelegat::axisMotionKitDeleted_SIG, this,
            [this](int axis, MotionKitDescriptor) { axisMotionKitChanged_SLOT(axis); });
    connect(d, &DeviceDelegat::axisTypeChanged_SIG, this, &AxisConfigWidget::axisTypeChanged_SLOT);
    connect(d, &DeviceDelegat::axisEnableChanged_SIG, this, &AxisConfigWidget::axisEnableChanged_SLOT);
    connect(d, &DeviceDelegat::axisPosLimitEnableChanged_SIG, this, &AxisConfigWidget::axisPosLimitEnableChanged_SLOT);
    connect(d, &DeviceDelegat::axisDispRotAxisChanged_SIG, this, &AxisConfigWidget::axisDispRotAxisChanged_SLOT);
    connect(d, &DeviceDelegat::nativeUnitsChanged_SIG, this, &AxisConfigWidget::nativeUnitsChanged_SLOT);
    // The box is the context object, so the connection ends with it. Setting it blocked keeps
    // stateChanged from sending the reported value back as a request.
    const auto followBox = [this, mine](auto signal, QCheckBox *box) {
        connect(m_device, signal, box, [mine, box](int axis, bool on) {
            if (mine(axis))
                setBlocked(box, on);
        });
    };
    followBox(&DeviceDelegat::axisUseExtPointsChanged_SIG, m_useExtPoints);
    followBox(&DeviceDelegat::axisSmartLimitEnableChanged_SIG, m_smartLimits);
    followBox(&DeviceDelegat::axisHomeToIndexChanged_SIG, m_homeToIndex);
    followBox(&DeviceDelegat::axisDisableLimitsWhileHomingChanged_SIG, m_limitsWhileHoming);
    followBox(&DeviceDelegat::axisShortestWayChanged_SIG, m_shortestWay);
    // The index is a position in m_numbers. The reported value is shown as it arrives, after the
    // conversion in showNumber, without asking the device again.
    const auto followNumber = [this, mine](auto signal, int index) {
        connect(m_device, signal, this, [this, mine, index](int axis, double v) {
            if (mine(axis))
                showNumber(m_numbers[index], v);
        });
    };
    followNumber(&DeviceDelegat::axisPosLimitPlusChanged_SIG, 0);
    followNumber(&DeviceDelegat::axisPosLimitMinusChanged_SIG, 1);
    followNumber(&DeviceDelegat::axisHomeOffsetChanged_SIG, 2);
    followNumber(&DeviceDelegat::axisHomingSpeedChanged_SIG, 3);
    followNumber(&DeviceDelegat::axisAfterHomingPositionChanged_SIG, 4);
    // The box has no item for a direction other than 0 or 1, so such a report leaves the selection
    // alone.
    connect(d, &DeviceDelegat::axisHomingDirectionChanged_SIG, this, [this, mine](int axis, int dir) {
        if (mine(axis) && (dir == 0 || dir == 1))
            selectBlocked(m_homingDir, dir);
    });

    // The operator's edits.
    connect(m_enable, &QCheckBox::stateChanged, this, [d, a](int s) { Q_EMIT d->setAxisEnable_SIG(a, s > 0); });
    connect(m_useExtPoints, &QCheckBox::stateChanged, this,
            [d, a](int s) { Q_EMIT d->setAxisUseExtPoints_SIG(a, s > 0); });
    connect(m_softLimits, &QCheckBox::stateChanged, this,
            [d, a](int s) { Q_EMIT d->setAxisPosLimitsEnable_SIG(a, s > 0); });
    connect(m_homeToIndex, &QCheckBox::stateChanged, this,
            [d, a](int s) { Q_EMIT d->setAxisHomeToIndex_SIG(a, s > 0); });
    connect(m_smartLimits, &QCheckBox::stateChanged, this,
            [d, a](int s) { Q_EMIT d->setAxisSmartLimitsEnable_SIG(a, s > 0); });
    // clicked fires on the operator's action and not on setChecked, so setting this box from code
    // sends nothing.
    connect(m_limitsWhileHoming, &QCheckBox::clicked, this,
            [d, a](bool on) { Q_EMIT d->setAxisDisableLimitsWhileHoming_SIG(a, on); });
    connect(m_shortestWay, &QCheckBox::clicked, this, [d, a](bool on) { Q_EMIT d->setAxisShortestWay_SIG(a, on); });
    using Send = void (DeviceDelegat::*)(int, double);
    // Parallel to m_numbers: entry i is the request for field i. The loop below runs over
    // m_numbers, so a new number row needs its entry here too, or the index leaves the array.
    const Send sends[] = {&DeviceDelegat::setAxisPosLimitMax_SIG, &DeviceDelegat::setAxisPosLimitMin_SIG,
                          &DeviceDelegat::setAxisHomeOffset_SIG, &DeviceDelegat::setAxisHomingSpeed_SIG,
                          &DeviceDelegat::setAxisAfterHomingPosition_SIG};
    for (int i = 0; i < m_numbers.size(); ++i) {
        const Send send = sends[i];
        bindOperatorEdit(
                m_numbers[i].edit,
                [this, d, a, send](const QString &text) {
                    // Text that is no number sends nothing and returns false. A valid entry is in
                    // the units on view and goes through toSent first. The second callback writes
                    // the device's current value into the field.
                    const std::optional<double> v = parseSettingsNumber(text);
                    if (v)
                        Q_EMIT(d->*send)(a, toSent(*v));
                    return bool(v);
                },
                [this, i] { showNumber(m_numbers[i], (m_device->*m_numbers[i].read)(m_axis)); });
    }
    connect(m_homingDir, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [d, a](int index) {
        // A combo box reports index -1 when it has no selection, and that must not go out as a
        // direction.
        if (index >= 0)
            Q_EMIT d->setAxisHomingDirection_SIG(a, index);
    });
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &AxisConfigWidget::typeCBChanged_SLOT);
    connect(m_dispRot, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [d, a](int index) {
        // An index other than 1 or 2, including -1 for no selection, is sent as dispRotNormal.
        Q_EMIT d->setAxisDispRotAxis_SIG(a, index == 1   ? dispRotZero2Pi
                                            : index == 2 ? dispRotMinus2Pi2Pi
                                                         : dispRotNormal);
    });
    connect(m_kitTable, &QTableWidget::cellClicked, this, &AxisConfigWidget::cellClicked_SLOT);
    // The map button has no member and is found by the object name given in buildForm; the two
    // strings must stay equal.
    connect(findChild<QPushButton *>(QStringLiteral("btnMapMotionKit")), &QPushButton::clicked, this,
            &AxisConfigWidget::motionKitBClicked_SLOT);
}

void AxisConfigWidget::loadValues()
{
    // Filling sends nothing: every control is set with its signals blocked. The rules that
    // correct a setting follow at the end.
    setBlocked(m_enable, m_device->getAxisEnable(m_axis));
    const AxisType type = m_device->getAxisType(m_axis);
    selectBlocked(m_type, type == axAngular ? 1 : 0);
    // The shortcut and the display range can be edited for a rotary axis only;
    // axisTypeChanged_SLOT repeats this when the type changes.
    m_shortestWay->setEnabled(type == axAngular);
    m_dispRot->setEnabled(type == axAngular);
    const bool soft = m_device->getAxisPosLimitEnable(m_axis);
    setBlocked(m_softLimits, soft);
    // The two limit values can be edited only while the soft limits are on.
    m_softPlus->setEnabled(soft);
    m_softMinus->setEnabled(soft);
    setBlocked(m_smartLimits, m_device->getAxisSmartLimitEnable(m_axis));
    if (m_axis < 6)
        setBlocked(m_useExtPoints, m_device->getAxisUseExtPoints(m_axis));
    setBlocked(m_homeToIndex, m_device->getAxisHomeToIndex(m_axis));
    showNumbers();
    const int dir = m_device->getAxisHomingDirection(m_axis);
    if (dir == 0 || dir == 1)
        selectBlocked(m_homingDir, dir);
    setBlocked(m_limitsWhileHoming, m_device->getAxisDisableLimitsWhileHoming(m_axis));
    setBlocked(m_shortestWay, m_device->getAxisShortestWay(m_axis));
    axisDispRotAxisChanged_SLOT(m_axis, m_device->getAxisDispRotAxis(m_axis));
    refreshFreeMotionKits();
    // Fills m_kits, which the corrections below and axisEnableChanged_SLOT test, so it has to come
    // before them.
    refreshMotionKitTable();
    // With a controller connected the corrections apply on opening the window as on every
    // report: an axis without motion kits is switched off, and axis A, while the tangential axis
    // turns it, is kept enabled and rotary. Without one the facade answers defaults (no kits for
    // any axis) that say nothing of the profile's axes, and nothing is sent. An axis already off
    // is not switched off again: the page is made anew at each opening and each change of
    // language, which send nothing by themselves.
    if (m_device->isConnected()) {
        if (m_kits.isEmpty() && m_device->getAxisEnable(m_axis))
            Q_EMIT m_device->setAxisEnable_SIG(m_axis, false);
        // With axis A held, kits present and the axis off, the box was left unchecked above. The
        // slot then checks it with signals active, and that sends the enable request.
        axisEnableChanged_SLOT(m_axis, m_device->getAxisEnable(m_axis));
        axisTypeChanged_SLOT(m_axis, type);
    }
}

double AxisConfigWidget::toShown(double value) const
{
    // Counterpart of toSent: numbers pass through here on their way to a field and through toSent
    // on their way back. A change to one needs the inverse change in the other.
    return axisValueToDeg(m_device, m_axis, value);
}

double AxisConfigWidget::toSent(double value) const
{
    return axisValueToRad(m_device, m_axis, value);
}

void AxisConfigWidget::showNumber(const NumberField &field, double value)
{
    showFieldText(field.edit, QString::number(toShown(value), 'f', field.decimals));
}

void AxisConfigWidget::showNumbers()
{
    for (const NumberField &f : m_numbers)
        showNumber(f, (m_device->*f.read)(m_axis));
}

bool AxisConfigWidget::tangentialHoldsAxisA() const
{
    // All three conditions are needed: without a connection the type and enable reports for axis A
    // are taken as they come.
    return m_axis == kAxisA && engine()->isTangentialAxisEnabled() && engine()->isConnected();
}

void AxisConfigWidget::warnTangential()
{
    // open() returns at once, unlike exec(), so the calling slot can go on to send its correcting
    // request while the message is showing. The box deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Warning"), tangentialWarningText(), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("tangentialWarning"));
    box->open();
}

void AxisConfigWidget::axisTypeChanged_SLOT(int axis, AxisType type)
{
    if (axis != m_axis)
        return;
    if (type == axLinear && tangentialHoldsAxisA()) {
        warnTangential();
        // Selected with signals active so that the request goes out; an item already on
        // "ROTARY" sends it directly.
        if (m_type->currentIndex() == 1)
            Q_EMIT m_device->setAxisType_SIG(m_axis, axAngular);
        else
            m_type->setCurrentIndex(1);
        // Leaves before the normal update, so the box stays on "ROTARY" and the rotary controls
        // are untouched; a later report of axAngular takes the path below.
        return;
    }
    selectBlocked(m_type, type == axAngular ? 1 : 0);
    // The numbers are read and converted afresh after a change of type.
    showNumbers();
    m_shortestWay->setEnabled(type == axAngular);
    m_dispRot->setEnabled(type == axAngular);
}

void AxisConfigWidget::axisEnableChanged_SLOT(int axis, bool enable)
{
    if (axis != m_axis)
        return;
    // The test for kits keeps the two rules apart. Without it, an axis A that had lost its last
    // kit would be switched off by one rule and on again by the other.
    if (!enable && tangentialHoldsAxisA() && !m_kits.isEmpty()) {
        warnTangential();
        // Checking a box that is already checked emits nothing, so the request is sent directly in
        // that case. If the operator has just cleared the box, setChecked(true) changes it and
        // stateChanged sends the request.
        if (m_enable->isChecked())
            Q_EMIT m_device->setAxisEnable_SIG(m_axis, true);
        else
            m_enable->setChecked(true);
        return;
    }
    setBlocked(m_enable, enable);
}

void AxisConfigWidget::axisPosLimitEnableChanged_SLOT(int axis, bool enable)
{
    if (axis != m_axis)
        return;
    setBlocked(m_softLimits, enable);
    m_softPlus->setEnabled(enable);
    m_softMinus->setEnabled(enable);
}

void AxisConfigWidget::axisDispRotAxisChanged_SLOT(int axis, DispRotAxisType mode)
{
    if (axis != m_axis)
        return;
    // A mode other than the two named ones is shown as the first item, "Normal".
    selectBlocked(m_dispRot, mode == dispRotZero2Pi ? 1 : mode == dispRotMinus2Pi2Pi ? 2 : 0);
}

void AxisConfigWidget::nativeUnitsChanged_SLOT()
{
    // Whatever is not UNITS_MM is labelled as inches.
    const bool mm = m_device->getNativeUnits() == UNITS_MM;
    for (QLabel *l : m_lengthUnits)
        l->setText(mm ? tr("mm") : tr("inch"));
    m_speedUnit->setText(mm ? tr("mm/s") : tr("inch/s"));
}

void AxisConfigWidget::typeCBChanged_SLOT(int index)
{
    // Runs for the operator's choice and also when axisTypeChanged_SLOT selects "ROTARY" itself,
    // which is how that correction reaches the device.
    Q_EMIT m_device->setAxisType_SIG(m_axis, index == 1 ? axAngular : axLinear);
}

void AxisConfigWidget::axisMotionKitChanged_SLOT(int axis)
{
    // Done before the axis test, because a kit taken or released by another axis changes the free
    // list on this page too.
    refreshFreeMotionKits();
    if (axis != m_axis)
        return;
    // Must be read before the refresh overwrites m_kits. Only the step from some kits to none
    // sends the switch-off: going from two kits to one sends nothing, going from one to none does.
    const bool hadKits = !m_kits.isEmpty();
    refreshMotionKitTable();
    // The last kit gone: the axis cannot stay enabled.
    if (hadKits && m_kits.isEmpty() && m_device->isConnected() && m_device->getAxisEnable(m_axis))
        Q_EMIT m_device->setAxisEnable_SIG(m_axis, false);
}

void AxisConfigWidget::refreshFreeMotionKits()
{
    // m_free and the box entries are filled together in the same order, so the current index of
    // the box is also the index into m_free.
    m_free = m_device->getFreeMotionKits();
    const bool wasBlocked = m_freeKits->blockSignals(true);
    m_freeKits->clear();
    for (const MotionKitDescriptor &k : m_free)
        m_freeKits->addItem(QString::number(k.mkNr));
    // Restores the earlier state instead of simply unblocking, so a caller that had already
    // blocked the box keeps it blocked.
    m_freeKits->blockSignals(wasBlocked);
}

void AxisConfigWidget::refreshMotionKitTable()
{
    // clear() removes the header texts along with the cells, which is why the headers are set
    // again on each refresh.
    m_kitTable->clear();
    // Row i of the table shows m_kits[i]; cellClicked_SLOT depends on this.
    m_kits = m_device->getAxisMotionKits(m_axis);
    m_kitTable->setColumnCount(4);
    m_kitTable->setHorizontalHeaderLabels({tr("MKit nr"), tr("Master/Slave"), tr("Set as Master"), tr("Delete")});
    m_kitTable->verticalHeader()->hide();
    m_kitTable->setRowCount(m_kits.size());
    for (int i = 0; i < m_kits.size(); ++i) {
        m_kitTable->setItem(i, 0, new QTableWidgetItem(QString::number(m_kits[i].mkNr)));
        // The first kit in the device's list is shown as the master and the others as slaves.
        m_kitTable->setItem(i, 1, new QTableWidgetItem(i == 0 ? tr("Master") : tr("Slave")));
        m_kitTable->setItem(i, 2, new QTableWidgetItem(tr("Set as Master")));
        m_kitTable->setItem(i, 3, new QTableWidgetItem(tr("Delete")));
    }
    m_kitTable->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    m_kitTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The enable box can be operated only while the axis has a kit; otherwise its tooltip gives
    // the reason.
    if (!m_kits.isEmpty()) {
        m_enable->setEnabled(true);
        m_enable->setToolTip(QString());
    } else {
        m_enable->setEnabled(false);
        m_enable->setToolTip(noKitsToolTip());
    }
}

void AxisConfigWidget::cellClicked_SLOT(int row, int column)
{
    // The row indexes m_kits below, so a row outside the list is dropped here.
    if (row < 0 || row >= m_kits.size())
        return;
    // The column numbers follow the header order in refreshMotionKitTable; clicks on columns 0 and
    // 1 do nothing. The flag is true for this request and false when a free kit is mapped.
    if (column == 2) {
        Q_EMIT m_device->setAxisMotionKitDesc_SIG(m_axis, m_kits[row], true);
    } else if (column == 3) {
        // Stricter than tangentialHoldsAxisA: deleting a kit of axis A is refused while the
        // tangential axis is enabled, even with no controller connected.
        if (m_axis == kAxisA && engine()->isTangentialAxisEnabled()) {
            warnTangential();
            return;
        }
        // Only the request goes out here. The row disappears when the device reports the deletion
        // and the table is rebuilt.
        Q_EMIT m_device->resetAxisMotionKitDesc_SIG(m_kits[row]);
    }
}

void AxisConfigWidget::motionKitBClicked_SLOT()
{
    // The index is -1 when no free kit is listed, and the click then sends nothing.
    const int i = m_freeKits->currentIndex();
    if (i >= 0 && i < m_free.size())
        Q_EMIT m_device->setAxisMotionKitDesc_SIG(m_axis, m_free[i], false);
}

AxesConfWidget::AxesConfWidget(QWidget *parent, Engine *engine) : PageDialog(parent), m_tabs(new QTabWidget)
{
    // A null engine means the shared instance, and the pages are given the resolved pointer.
    Engine *e = engine ? engine : Engine::getInstance();
    // The axis count is read once, so the set of tabs stays fixed for the life of the window.
    const int n = e->getAxesCount();
    for (int i = 0; i < n; ++i) {
        auto *page = new AxisConfigWidget(i, this, e);
        m_pages.append(page);
        m_tabs->addTab(page, axisIndexToName(i));
    }
    auto *layout = new QVBoxLayout(this);
    // m_tabs was created without a parent; adding it to the dialog's layout makes the dialog its
    // owner.
    layout->addWidget(m_tabs);
    setWindowTitle(tr("General configuration"));
}
