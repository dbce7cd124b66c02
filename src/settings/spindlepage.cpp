#include "settings/spindlepage.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"
#include "settings/controllernotice.h"
#include "settings/enginestatewidgets.h"
#include "settings/pagewidgets.h"
#include "settings/settingslog.h"
#include "settings/settingsnumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

using pagewidgets::named;

namespace {

constexpr int kGearColumns = 6;
constexpr int kGearRows = 10;

// The combo box's items stand for no command, M3 and M4.
int reactIndex(SpindleReact react)
{
    switch (react) {
    case SpindleReact::CW:
        return 1;
    case SpindleReact::CCW:
        return 2;
    case SpindleReact::NotSet:
    case SpindleReact::None:
        return 0;
    }
    return -1;
}

QString gearCellText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

SpindleConfigWidget::SpindleConfigWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("SpindleConfigWidget"));
    buildForm();
    makeConnections();
    bindIOEditors();
    buildGearTable();
    updateValues();
}

SpindleConfigWidget::~SpindleConfigWidget()
{
    // The cells the page made, last first, before the table goes with the form.
    while (!m_cells.isEmpty()) {
        QTableWidgetItem *cell = m_cells.takeLast();
        if (m_table && cell->tableWidget() == m_table)
            m_table->takeItem(cell->row(), cell->column());
        delete cell;
    }
}

DeviceDelegat *SpindleConfigWidget::device() const
{
    return m_engine->getDeviceDelegat();
}

void SpindleConfigWidget::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    auto *tabs = named(new QTabWidget(this), "tabWidget");
    outer->addWidget(tabs);

    m_generalTab = named(new EnableWhenEstopWidget(nullptr, m_engine), "tab_3");
    auto *row = new QHBoxLayout(m_generalTab);
    auto *column = new QVBoxLayout;
    row->addStretch(1);
    row->addLayout(column, 10);
    row->addStretch(1);

    const auto group = [this](const char *name, const QString &title) {
        auto *box = named(new QGroupBox(title, m_generalTab), name);
        return box;
    };
    auto *spindleIO = group("gbSpindleIO", tr("Spindle IO"));
    auto *spindleIOLayout = new QVBoxLayout(spindleIO);
    for (const char *name : {"cwOutCfg", "ccwOutCfg", "analogOutCfg", "encInCfg", "indexInCfg", "spindleAlarmInCfg"})
        spindleIOLayout->addWidget(named(new IOSignalCfgWidget(spindleIO), name));
    column->addWidget(spindleIO);

    auto *coolantIO = group("gbCoolantIO", tr("Coolant IO"));
    auto *coolantIOLayout = new QVBoxLayout(coolantIO);
    for (const char *name : {"floodOutCfg", "mistOutCfg"})
        coolantIOLayout->addWidget(named(new IOSignalCfgWidget(coolantIO), name));
    column->addWidget(coolantIO);
    // The pins of the spindle's and the coolant's signals come with a controller.
    controllernotice::addPinsNotice(column, column->indexOf(spindleIO), device(), {spindleIO, coolantIO});

    auto *params = group("gbSpindleParams", tr("Spindle Parameters"));
    auto *grid = new QGridLayout(params);
    const auto paramRow = [params, grid](int r, const char *labelName, const QString &label, const char *editName,
                                         const QString &unit) {
        grid->addWidget(named(new QLabel(label, params), labelName), r, 0);
        auto *edit = named(new QLineEdit(params), editName);
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(unit, params), r, 2);
        return edit;
    };
    m_maxRpm = paramRow(0, "lbMaxRPMLabel", tr("Max Motor Speed"), "edMaxRPM", tr("RPM"));
    m_startSpeed = paramRow(1, "startSpeedPercentLabel", tr("Spindle Ready Level"), "edStartSpeed", tr("%"));
    m_alarmSpeed = paramRow(2, "alarmSpeedPercentLabel", tr("Alarm level"), "edAlarmSpeed", tr("%"));
    column->addWidget(params);

    auto *ssp = group("sspGroup", tr("Start / stop / finish reaction"));
    auto *sspLayout = new QVBoxLayout(ssp);
    auto *onStart = named(new QGroupBox(tr("Actions on start trajectory"), ssp), "gbStopReaction");
    auto *onStartGrid = new QGridLayout(onStart);
    onStartGrid->addWidget(named(new QLabel(tr("Spindle reaction"), onStart), "startTrajectoryLabel"), 0, 0);
    m_spindleOn = named(new QComboBox(onStart), "spindleOnCB");
    m_spindleOn->addItems({tr("NONE"), tr("Execute M3"), tr("Execute M4")});
    onStartGrid->addWidget(m_spindleOn, 0, 1);
    onStartGrid->addWidget(new QLabel(tr("Execute M8"), onStart), 1, 0);
    m_floodOn = named(new QCheckBox(onStart), "floonOnCB");
    onStartGrid->addWidget(m_floodOn, 1, 1);
    onStartGrid->addWidget(new QLabel(tr("Execute M7"), onStart), 2, 0);
    m_mistOn = named(new QCheckBox(onStart), "mistOnCB");
    onStartGrid->addWidget(m_mistOn, 2, 1);
    sspLayout->addWidget(onStart);

    auto *onStop = named(new QGroupBox(tr("Actions on stop trajectory"), ssp), "gbStartReaction");
    auto *onStopGrid = new QGridLayout(onStop);
    onStopGrid->addWidget(new QLabel(tr("Execute M5"), onStop), 0, 0);
    m_spindleOff = named(new QCheckBox(onStop), "spindleOffCB");
    onStopGrid->addWidget(m_spindleOff, 0, 1);
    onStopGrid->addWidget(new QLabel(tr("Execute M9"), onStop), 1, 0);
    m_coolOff = named(new QCheckBox(onStop), "coolOffCB");
    onStopGrid->addWidget(m_coolOff, 1, 1);
    sspLayout->addWidget(onStop);
    column->addWidget(ssp);
    column->addStretch(1);
    tabs->addTab(m_generalTab, tr("General"));

    m_gearsTab = named(new EnableWhenEstopWidget(nullptr, m_engine), "tab_4");
    auto *gearsLayout = new QVBoxLayout(m_gearsTab);
    m_gears = named(new QGroupBox(tr("Gears"), m_gearsTab), "gbGears");
    auto *gearsBoxLayout = new QVBoxLayout(m_gears);
    m_table = named(new QTableWidget(m_gears), "tableWidget");
    gearsBoxLayout->addWidget(m_table);
    gearsLayout->addWidget(m_gears);
    tabs->addTab(m_gearsTab, tr("Gears"));
    tabs->setCurrentIndex(0);
}

void SpindleConfigWidget::makeConnections()
{
    DeviceDelegat *d = device();
    connect(d, &DeviceDelegat::spindleMaxSpeedChanged_SIG, this, &SpindleConfigWidget::spindleMaxSpeedChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearMinRPMChanged_SIG, this, &SpindleConfigWidget::spindleGearMinRPMChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearMaxRPMChanged_SIG, this, &SpindleConfigWidget::spindleGearMaxRPMChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearRatioChanged_SIG, this, &SpindleConfigWidget::spindleGearRatioChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearFeedbackRatioChanged_SIG, this,
            &SpindleConfigWidget::spindleGearFeedbackRatioChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearAccChanged_SIG, this, &SpindleConfigWidget::spindleGearAccChanged_SLOT);
    connect(d, &DeviceDelegat::spindleGearDecelChanged_SIG, this, &SpindleConfigWidget::spindleGearDecelChanged_SLOT);
    connect(d, &DeviceDelegat::spindleActualGearNrChanged_SIG, this,
            &SpindleConfigWidget::spindleActualGearNrChanged_SLOT);
    connect(d, &DeviceDelegat::spindlePercStartChanged_SIG, this, &SpindleConfigWidget::spindlePercStartChanged_SLOT);
    connect(d, &DeviceDelegat::spindlePercAlarmChanged_SIG, this, &SpindleConfigWidget::spindlePercAlarmChanged_SLOT);

    Engine *e = m_engine;
    connect(e, &Engine::STMSpindleOnChanged_SIG, this, &SpindleConfigWidget::STMSpindleOnChanged_SLOT);
    connect(e, &Engine::STMSpindleOffChanged_SIG, this, &SpindleConfigWidget::STMSpindleOffChanged_SLOT);
    connect(e, &Engine::STMMistOnChanged_SIG, this, &SpindleConfigWidget::STMMistOnChanged_SLOT);
    connect(e, &Engine::STMFloodOnChanged_SIG, this, &SpindleConfigWidget::STMFloodOnChanged_SLOT);
    connect(e, &Engine::STMCoolOffChanged_SIG, this, &SpindleConfigWidget::STMCoolOffChanged_SLOT);

    // The three spindle parameters: the spindle must stand still; a field sends only text the
    // operator changed, so the rounded display of the maximum is never sent back.
    const auto stopped = [this] {
        if (device()->isSpindleStopped())
            return true;
        Q_EMIT m_engine->warning_SIG(tr("Stop spindle first"));
        return false;
    };
    bindOperatorEdit(
            m_maxRpm,
            [this, stopped](const QString &text) {
                if (!stopped())
                    return false;
                const auto v = parseSettingsNumber(text);
                if (!v || *v <= 0)
                    return false;
                Q_EMIT device()->setSpindleMaxSpeed_SIG(*v);
                return true;
            },
            [this] { showFieldText(m_maxRpm, QString::number(device()->getSpindleMaxSpeed(), 'g', 6)); });
    const auto percent = [this, stopped](QLineEdit *edit, void (DeviceDelegat::*request)(int),
                                         int (DeviceDelegat::*getter)() const) {
        bindOperatorEdit(
                edit,
                [this, stopped, request](const QString &text) {
                    if (!stopped())
                        return false;
                    const auto v = parseSettingsInteger(text);
                    if (!v)
                        return false;
                    Q_EMIT(device()->*request)(*v);
                    return true;
                },
                [this, edit, getter] { showFieldText(edit, QString::number((device()->*getter)())); });
    };
    percent(m_startSpeed, &DeviceDelegat::setSpindlePercStart_SIG, &DeviceDelegat::getSpindlePercStart);
    percent(m_alarmSpeed, &DeviceDelegat::setSpindlePercAlarm_SIG, &DeviceDelegat::getSpindlePercAlarm);

    connect(m_spindleOn, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SpindleConfigWidget::spindleOnCBChanged_SLOT);
    connect(m_spindleOff, &QCheckBox::clicked, this, &SpindleConfigWidget::spindleOffCBChanged_SLOT);
    connect(m_floodOn, &QCheckBox::clicked, this, &SpindleConfigWidget::floodOnCBChanged_SLOT);
    connect(m_mistOn, &QCheckBox::clicked, this, &SpindleConfigWidget::mistOnCBChanged_SLOT);
    connect(m_coolOff, &QCheckBox::clicked, this, &SpindleConfigWidget::coolOffCBChanged_SLOT);
}

void SpindleConfigWidget::bindIOEditors()
{
    DeviceDelegat *d = device();
    const auto spindle = std::make_shared<const SpindleDescriptor>();
    const auto threading = std::make_shared<const ThreadingManagerDescriptor>();
    const auto traj = std::make_shared<const ExternalTrajCtrlDescriptor>();
    const auto emergency = std::make_shared<const EmergencyControllerDescriptor>();
    const auto coolant = std::make_shared<const CoolantDescriptor>();
    static const QList<SysModuleType> ownAndIo = {SysModuleIP, SysModuleIO};
    static const QList<SysModuleType> own = {SysModuleIP};
    static const QList<SysModuleType> encoder = {SysModuleENC};
    static const QList<SysModuleType> ownAndEncoder = {SysModuleIP, SysModuleENC};
    const struct
    {
        const char *name;
        IOFunctionId function;
        std::shared_ptr<const Descriptor> owner;
        bool lowActive;
        const QList<SysModuleType> *types;
    } editors[] = {
            {"cwOutCfg", iofnSpindleCw, spindle, true, &ownAndIo},
            {"ccwOutCfg", iofnSpindleCcw, spindle, true, &ownAndIo},
            {"analogOutCfg", iofnSpindleAO, spindle, false, &own},
            {"encInCfg", iofnSpindleSpeed, threading, true, &encoder},
            {"indexInCfg", iofnTrajTrig, traj, true, &ownAndEncoder},
            {"spindleAlarmInCfg", iofnSpindleFault, emergency, true, &ownAndIo},
            {"floodOutCfg", iofnFlood, coolant, true, &ownAndIo},
            {"mistOutCfg", iofnMist, coolant, true, &ownAndIo},
    };
    for (const auto &e : editors) {
        auto *editor = findChild<IOSignalCfgWidget *>(QLatin1String(e.name));
        editor->setupWidget(d, IOSignalDescriptor(e.function, 0, e.owner), e.lowActive, e.types);
    }
}

void SpindleConfigWidget::buildGearTable()
{
    m_table->setColumnCount(kGearColumns);
    m_table->setHorizontalHeaderLabels(
            {tr("Min RPM"), tr("Max RPM"), tr("Gear Ratio"), tr("Feedback ratio"), tr("Acc RPM/s"), tr("Decel RPM/s")});
    m_table->setRowCount(kGearRows);
    connect(m_table->verticalHeader(), &QHeaderView::sectionClicked, this, &SpindleConfigWidget::vertHeaderClicked_SLOT,
            Qt::UniqueConnection);
    // The cells are made before the edits are followed: making the table is no edit.
    const int gears = std::min(device()->getSpindleGearsNr(), kGearRows);
    for (int g = 0; g < gears; ++g) {
        for (int c = 0; c < kGearColumns; ++c) {
            auto *cell = new QTableWidgetItem(QString());
            m_cells.append(cell);
            m_table->setItem(g, c, cell);
        }
    }
    connect(m_table, &QTableWidget::cellChanged, this, &SpindleConfigWidget::cellChanged_SLOT, Qt::UniqueConnection);
}

void SpindleConfigWidget::updateValues()
{
    DeviceDelegat *d = device();
    showFieldText(m_maxRpm, QString::number(d->getSpindleMaxSpeed(), 'f', 0));
    m_gears->setTitle(tr("Actual gear: ") + QString::number(d->getSpindleActualGearNr() + 1));
    showFieldText(m_startSpeed, QString::number(d->getSpindlePercStart()));
    showFieldText(m_alarmSpeed, QString::number(d->getSpindlePercAlarm()));
    double (DeviceDelegat::*const getters[kGearColumns])(int) const
            = {&DeviceDelegat::getSpindleGearMinRPM, &DeviceDelegat::getSpindleGearMaxRPM,
               &DeviceDelegat::getSpindleGearRatio,  &DeviceDelegat::getSpindleGearFeedbackRatio,
               &DeviceDelegat::getSpindleGearAcc,    &DeviceDelegat::getSpindleGearDecel};
    const int gears = std::min(d->getSpindleGearsNr(), kGearRows);
    for (int g = 0; g < gears; ++g) {
        for (int c = 0; c < kGearColumns; ++c)
            setGearCellValue(c, g, (d->*getters[c])(g), kGearDecimals[c]);
    }
    // The engine's reactions are shown as it keeps them, nothing goes back to it.
    pagewidgets::selectBlocked(m_spindleOn, std::max(0, reactIndex(m_engine->getStartTrajSpindleMode())));
    pagewidgets::setBlocked(m_floodOn, m_engine->getStartTrajFloodOn());
    pagewidgets::setBlocked(m_mistOn, m_engine->getStartTrajMistOn());
    pagewidgets::setBlocked(m_spindleOff, m_engine->getStartTrajSpindleOff());
    pagewidgets::setBlocked(m_coolOff, m_engine->getStartTrajCoolOff());
    m_table->resizeColumnsToContents();
}

void SpindleConfigWidget::setGearCellValue(int column, int gear, double value, int decimals)
{
    QTableWidgetItem *cell = m_table->item(gear, column);
    if (!cell)
        return;
    const bool wasBlocked = m_table->blockSignals(true);
    cell->setText(gearCellText(value, decimals));
    m_table->blockSignals(wasBlocked);
    m_table->resizeColumnsToContents();
}

bool SpindleConfigWidget::engineAllowsGearEdits()
{
    const EngineState state = m_engine->getState();
    if (state == EStop || state == Idle)
        return true;
    Q_EMIT m_engine->warning_SIG(tr("Device not in estop or idle state"));
    return false;
}

void SpindleConfigWidget::cellChanged_SLOT(int row, int column)
{
    QTableWidgetItem *cell = m_table->item(row, column);
    if (!cell || column < 0 || column >= kGearColumns)
        return;
    if (!engineAllowsGearEdits())
        return;
    const auto v = parseSettingsNumber(cell->text());
    if (!v) {
        updateValues();
        return;
    }
    void (DeviceDelegat::*const requests[kGearColumns])(int, double)
            = {&DeviceDelegat::setSpindleGearMinRPM_SIG, &DeviceDelegat::setSpindleGearMaxRPM_SIG,
               &DeviceDelegat::setSpindleGearRatio_SIG,  &DeviceDelegat::setSpindleGearFeedbackRatio_SIG,
               &DeviceDelegat::setSpindleGearAcc_SIG,    &DeviceDelegat::setSpindleGearDecel_SIG};
    Q_EMIT(device()->*requests[column])(row, *v);
}

void SpindleConfigWidget::vertHeaderClicked_SLOT(int row)
{
    if (!engineAllowsGearEdits())
        return;
    if (!device()->isSpindleStopped()) {
        Q_EMIT m_engine->warning_SIG(tr("Stop spindle first"));
        return;
    }
    Q_EMIT device()->setSpindleActualGearNr_SIG(row);
}

void SpindleConfigWidget::spindleMaxSpeedChanged_SLOT(double rpm)
{
    showFieldText(m_maxRpm, QString::number(rpm, 'f', 0));
}

void SpindleConfigWidget::spindleGearMinRPMChanged_SLOT(int gear, double value)
{
    setGearCellValue(0, gear, value, kGearDecimals[0]);
}

void SpindleConfigWidget::spindleGearMaxRPMChanged_SLOT(int gear, double value)
{
    setGearCellValue(1, gear, value, kGearDecimals[1]);
}

void SpindleConfigWidget::spindleGearRatioChanged_SLOT(int gear, double value)
{
    setGearCellValue(2, gear, value, kGearDecimals[2]);
}

void SpindleConfigWidget::spindleGearFeedbackRatioChanged_SLOT(int gear, double value)
{
    setGearCellValue(3, gear, value, kGearDecimals[3]);
}

void SpindleConfigWidget::spindleGearAccChanged_SLOT(int gear, double value)
{
    setGearCellValue(4, gear, value, kGearDecimals[4]);
}

void SpindleConfigWidget::spindleGearDecelChanged_SLOT(int gear, double value)
{
    setGearCellValue(5, gear, value, kGearDecimals[5]);
}

void SpindleConfigWidget::spindleActualGearNrChanged_SLOT(int gear)
{
    m_gears->setTitle(tr("Actual gear: ") + QString::number(gear + 1));
}

void SpindleConfigWidget::spindlePercStartChanged_SLOT(int percent)
{
    showFieldText(m_startSpeed, QString::number(percent));
}

void SpindleConfigWidget::spindlePercAlarmChanged_SLOT(int percent)
{
    showFieldText(m_alarmSpeed, QString::number(percent));
}

void SpindleConfigWidget::STMSpindleOnChanged_SLOT(SpindleReact react)
{
    const int index = reactIndex(react);
    if (index < 0) {
        // Every value the enumeration names has its item; only a number outside it lands here.
        qCWarning(lcSettings) << Q_FUNC_INFO << "Unexpected SpindleReact Value:"
                              << "unknown";
        return;
    }
    pagewidgets::selectBlocked(m_spindleOn, index);
}

void SpindleConfigWidget::STMSpindleOffChanged_SLOT(bool on)
{
    pagewidgets::setBlocked(m_spindleOff, on);
}

void SpindleConfigWidget::STMMistOnChanged_SLOT(bool on)
{
    pagewidgets::setBlocked(m_mistOn, on);
}

void SpindleConfigWidget::STMFloodOnChanged_SLOT(bool on)
{
    pagewidgets::setBlocked(m_floodOn, on);
}

void SpindleConfigWidget::STMCoolOffChanged_SLOT(bool on)
{
    pagewidgets::setBlocked(m_coolOff, on);
}

void SpindleConfigWidget::spindleOnCBChanged_SLOT(int index)
{
    static const SpindleReact reacts[] = {SpindleReact::None, SpindleReact::CW, SpindleReact::CCW};
    if (index < 0 || index > 2)
        return;
    Q_EMIT m_engine->setSTMSpindleOn_SIG(reacts[index]);
}

void SpindleConfigWidget::spindleOffCBChanged_SLOT(bool on)
{
    Q_EMIT m_engine->setSTMSpindleOff_SIG(on);
}

void SpindleConfigWidget::floodOnCBChanged_SLOT(bool on)
{
    Q_EMIT m_engine->setSTMFloodOn_SIG(on);
}

void SpindleConfigWidget::mistOnCBChanged_SLOT(bool on)
{
    Q_EMIT m_engine->setSTMMistOn_SIG(on);
}

void SpindleConfigWidget::coolOffCBChanged_SLOT(bool on)
{
    Q_EMIT m_engine->setSTMCoolOff_SIG(on);
}
