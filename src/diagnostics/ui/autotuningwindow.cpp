/*
 * Builds a dialog that watches one axis being tuned and asks the device to stop if the dialog goes
 * away early. The constructor lays out the empty frame; setupWidget then binds the device, reads
 * the axis's kits, sizes the scope and fills the tabs. It is meant to run once, since a second
 * call would add the connections and tabs again. From then on device signals, the tab choice and a
 * timer drive the window. The completion report sets m_finished, and closeEvent reads it to decide
 * whether a stop is still due.
 */
#include "diagnostics/ui/autotuningwindow.h"

#include "base/ui/languagechange.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/pidgainsvisualizer.h"
#include "diagnostics/ui/pidtuninglog.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "diagnostics/ui/scopesourcewidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Chunks one pixel wide with no margin make the bar fill as one continuous strip instead of
// separate blocks.
const char kTuningBarStyle[] = "QProgressBar {\n\tborder: 1px solid grey;\n\tborder-radius: 5px;\n\ttext-align: "
                               "center;\n}\nQProgressBar::chunk {\n\tbackground-color: rgb(0, 180, 0);\n\twidth: "
                               "1px;\n\tmargin: 0px;\n}\nQProgressBar::chunk:vertical {\n\theight: 1px;\n}";

} // namespace

AutoTuningVisualizationWindow::AutoTuningVisualizationWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AutoTuningVisualizationWindow"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(573, 488);
    m_smoothingTimer.setInterval(SmoothingMs);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *gbScopeInfo = new QGroupBox(tr("Scope Info"), this);
    gbScopeInfo->setObjectName(QStringLiteral("gbScopeInfo"));
    auto *infoLayout = new QVBoxLayout(gbScopeInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(gbScopeInfo);
    scroll->setObjectName(QStringLiteral("scopeInfoScrlArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent because the scroll area takes ownership in setWidget. Its layout
    // comes later, in setupWidget, once the number of scope channels is known.
    m_scopeInfoContents = new QWidget();
    m_scopeInfoContents->setObjectName(QStringLiteral("scopeInfoScrlContents"));
    m_scopeInfoContents->setGeometry(0, 0, 549, 68);
    m_scopeInfoContents->setMinimumSize(0, 0);
    scroll->setWidget(m_scopeInfoContents);
    infoLayout->addWidget(scroll);
    layout->addWidget(gbScopeInfo, 0);

    auto *gbScope = new QGroupBox(tr("Scope"), this);
    gbScope->setObjectName(QStringLiteral("gbScopeDisplay"));
    auto *scopeLayout = new QVBoxLayout(gbScope);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    m_chartScopeWidget = new ChartScopeWidget(gbScope);
    m_chartScopeWidget->setObjectName(QStringLiteral("chartScopeWidget"));
    scopeLayout->addWidget(m_chartScopeWidget);
    layout->addWidget(gbScope, 10);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // The stretch factors 10 and 5 share spare height between scope and tabs at two to one; the
    // rows with factor 0 get none of it.
    layout->addWidget(m_tabWidget, 5);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    m_progressBar->setStyleSheet(QString::fromLatin1(kTuningBarStyle));
    layout->addWidget(m_progressBar, 0);

    m_btnAbort = new QPushButton(tr("Abort"), this);
    m_btnAbort->setObjectName(QStringLiteral("btnAbort"));
    layout->addWidget(m_btnAbort, 0);

    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    QFont abortFont = QApplication::font();
    // pointSizeF() is -1 for a font sized in pixels, and such a font keeps its size. A 10 point
    // font becomes 15 point.
    if (abortFont.pointSizeF() > 0)
        abortFont.setPointSizeF(abortFont.pointSizeF() * 1.5);
    m_btnAbort->setFont(abortFont);
    m_btnAbort->setStyleSheet(QStringLiteral("color: rgb( 80, 0, 0 );"));
    m_dpiScale = pidWindowDpiScale();
    // Scales the size set at the top of the constructor: with a factor of 1.5, 573 x 488 becomes
    // 860 x 732.
    resize(qRound(width() * m_dpiScale), qRound(height() * m_dpiScale));
    languagechange::follow(this, [this, gbScopeInfo, gbScope] {
        // Until setupWidget has supplied an axis name, the placeholder title stays.
        if (!m_axisName.isEmpty())
            setWindowTitle(tr("Axis %1 PID Autotuning").arg(m_axisName));
        gbScopeInfo->setTitle(tr("Scope Info"));
        gbScope->setTitle(tr("Scope"));
        m_btnAbort->setText(tr("Abort"));
        const QStringList titles = gainTabTitles();
        for (int i = 0; i < m_tabWidget->count() && i < titles.size(); ++i)
            m_tabWidget->setTabText(i, titles.at(i));
    });
}

void AutoTuningVisualizationWindow::setupWidget(DeviceDelegat *device, int axis, QString axisName)
{
    m_device = device;
    m_axis = axis;
    m_axisName = axisName;
    m_axisKits = device ? device->getAxisMotionKits(axis) : QList<MotionKitDescriptor>();
    setWindowTitle(tr("Axis %1 PID Autotuning").arg(axisName));

    connect(m_btnAbort, &QPushButton::clicked, this, &AutoTuningVisualizationWindow::btnAbortClicked_SLOT);
    // Connected before the tabs exist, so the first addTab in buildGainTabs, which makes tab 0
    // current, already runs currentTabChanged_SLOT.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &AutoTuningVisualizationWindow::currentTabChanged_SLOT);
    if (device) {
        connect(device, &DeviceDelegat::newScopeDataSamples_SIG, m_chartScopeWidget, &ChartScopeWidget::newData_SLOT);
        connect(device, &DeviceDelegat::autotuningComplete_SIG, this,
                &AutoTuningVisualizationWindow::autotuningComplete_SLOT);
        connect(device, &DeviceDelegat::axisAutotuningGainTypeChanged_SIG, this,
                &AutoTuningVisualizationWindow::axisAutotuningGainTypeChanged_SLOT);
        connect(device, &DeviceDelegat::axisAutotuningStateChanged_SIG, this,
                &AutoTuningVisualizationWindow::axisAutotuningStateChanged_SLOT);
        // Signal to signal: a source chosen here is passed on through the device's own signal. The
        // caption widgets below listen to the same signal, so one emit informs both. Both
        // connections must stand before the first emit.
        connect(this, &AutoTuningVisualizationWindow::setScopeStreamSrc_SIG, device,
                &DeviceDelegat::setScopeStreamSrc_SIG);
    }
    connect(&m_smoothingTimer, &QTimer::timeout, this, &AutoTuningVisualizationWindow::onPbSmoothingTimer_SLOT);

    const ZerbinDescriptor descriptor = device ? device->getDeviceDescriptor() : ZerbinDescriptor();
    if (!descriptor.invalid) {
        // One channel for the reference velocity plus one per kit, capped at three and at what the
        // controller offers. One kit gives min(2, 3) = 2 channels, three kits give min(4, 3) = 3,
        // and a controller with two streams limits either case to 2.
        const int channels = qMin(qMin(int(m_axisKits.size()) + 1, 3), int(descriptor._details.availableScopeStreams));
        m_chartScopeWidget->setupWidget(0, double(descriptor._details.scopeSampleRate), 500, channels, false, 1.5);
    }

    auto *infoRow = new QHBoxLayout(m_scopeInfoContents);
    // Relies on the chart having been set up above, because that call is what passes it the
    // channel count.
    for (int ch = 0; ch < m_chartScopeWidget->channelsCount(); ++ch) {
        auto *info = new ScopeChannelInfoWidget();
        infoRow->addWidget(info);
        info->setupWidget(ch, m_chartScopeWidget, device);
        connect(this, &AutoTuningVisualizationWindow::setScopeStreamSrc_SIG, info,
                &ScopeChannelInfoWidget::setScopeStreamSrc_SLOT);
    }

    buildGainTabs();

    // Everything below needs a first kit. close() reaches closeEvent even if the window was never
    // shown, so this path also asks a present device to stop and schedules the window's deletion;
    // the caller must not keep using the pointer.
    if (m_axisKits.isEmpty()) {
        qCCritical(lcPidTuning) << "AutoTuningVisualizationWindow setup failed, motionKit list is empty!";
        close();
        return;
    }
    ChartScopeWidget *c = m_chartScopeWidget;
    c->setTimeBase_SLOT(0.001);
    c->setTriggerMode_SLOT(ScopeTrigger::Normal);
    c->setTriggerType_SLOT(ScopeTrigger::FallingEdge);
    c->setTriggerChannel_SLOT(0);
    c->setTriggerValue_SLOT(0.0);
    for (int ch = 0; ch < c->channelsCount(); ++ch)
        c->setChannelVperDiv_SLOT(ch, ch == 0 ? 20.0 : 0.01);
    const MotionKitDescriptor first = m_axisKits.first();
    // Streams 0 and 1 stay on the first kit for the window's whole life; stream 2 follows the
    // selected tab.
    Q_EMIT setScopeStreamSrc_SIG(0, 0, sdsMKitRefVelocity, first);
    Q_EMIT setScopeStreamSrc_SIG(0, 1, sdsMKitFollowingError, first);
    // Repeats the choice made while the tabs were being built, now that the loop above has set the
    // scale of each channel.
    currentTabChanged_SLOT(m_tabWidget->currentIndex());
    c->emitCurrentState();
    // Started last, so the early return for an empty kit list leaves the timer stopped.
    m_smoothingTimer.start();
}

// Returns the titles in the order of m_axisKits, so title i belongs to kit i and to tab i. The
// slave counter advances just for kits that are not the master: a master followed by two others
// gives Master, Slave 0, Slave 1. Without a known master, every kit is titled as a slave.
QStringList AutoTuningVisualizationWindow::gainTabTitles() const
{
    const QSharedPointer<MotionKitDescriptor> master
            = m_device ? m_device->getAxisMasterMotionKit(m_axis) : QSharedPointer<MotionKitDescriptor>();
    QStringList titles;
    int slaveNumber = 0;
    for (const MotionKitDescriptor &kit : qAsConst(m_axisKits)) {
        if (master && kit == *master) {
            titles << tr("Axis %1 Master MotionKit").arg(m_axisName);
        } else {
            titles << tr("Axis %1 Slave %2 MotionKit").arg(m_axisName).arg(slaveNumber);
            ++slaveNumber;
        }
    }
    return titles;
}

// Tab order must equal the order of m_axisKits, because currentTabChanged_SLOT uses the tab index
// to look up the kit.
void AutoTuningVisualizationWindow::buildGainTabs()
{
    const QStringList titles = gainTabTitles();
    for (int i = 0; i < m_axisKits.size(); ++i) {
        auto *gains = new PIDGainsVisualizerWidget(this);
        gains->setupWidget(m_device, m_axisKits.at(i));
        m_tabWidget->addTab(gains, titles.value(i));
    }
}

// Counts time, not tuning steps: 100 ticks of 2500 ms fill the bar in 250 seconds. After that the
// ticks change nothing, and a full bar does not mean that the tuning has ended.
void AutoTuningVisualizationWindow::onPbSmoothingTimer_SLOT()
{
    if (m_progress < 100) {
        ++m_progress;
        m_progressBar->setValue(m_progress);
    }
}

// Requests the stop but leaves the window open and m_finished untouched. The window then waits for
// the completion report, and closing it before that requests the stop again.
void AutoTuningVisualizationWindow::btnAbortClicked_SLOT()
{
    if (m_device)
        Q_EMIT m_device->stopDevice_SIG();
}

// Points the third scope channel at the kit of the selected tab. An index of -1, which Qt reports
// when no tab is left, passes the first check and is caught by the second.
void AutoTuningVisualizationWindow::currentTabChanged_SLOT(int index)
{
    if (index >= m_axisKits.size()) {
        qCWarning(lcPidTuning) << Q_FUNC_INFO << "index >= _axisMkits.size() !";
        return;
    }
    if (index < 0 || !m_device)
        return;
    const ZerbinDescriptor descriptor = m_device->getDeviceDescriptor();
    if (descriptor.invalid)
        return;
    // The chart can have fewer channels than the controller has streams: an axis with one kit gets
    // two, and then there is nothing to switch.
    if (descriptor._details.availableScopeStreams < 3 || m_chartScopeWidget->channelsCount() < 3)
        return;
    // Channel 1 already shows the following error of kit 0, so the third trace is hidden on tab 0.
    // On tab 1 it shows kit 1 beside kit 0 for comparison.
    m_chartScopeWidget->setChannelVisible_SLOT(2, index != 0);
    Q_EMIT setScopeStreamSrc_SIG(0, 2, sdsMKitFollowingError, m_axisKits.at(index));
    m_chartScopeWidget->setChannelVperDiv_SLOT(2, 0.01);
}

void AutoTuningVisualizationWindow::autotuningComplete_SLOT(int axis, bool success)
{
    if (axis != m_axis)
        return;
    // Must be set before the window can close, or closeEvent would ask the device to stop after a
    // tuning that has already ended.
    m_finished = true;
    qCDebug(lcPidTuning) << Q_FUNC_INFO << "Axis" << m_axisName << "autotuning finished!";
    m_smoothingTimer.stop();
    m_progress = 0;
    m_progressBar->setValue(success ? 100 : 0);
    auto *box = new QMessageBox(success ? QMessageBox::Information : QMessageBox::Critical, QString(), QString(),
                                QMessageBox::Ok, this);
    // The box is created without texts, so this one function writes the wording both now and after
    // a change of language.
    const auto texts = [box, success] {
        box->setWindowTitle(tr("Autotuning"));
        box->setText(success ? tr("Autotuning finished successfully.") : tr("Autotuning failed!"));
    };
    texts();
    languagechange::follow(box, texts);
    box->setObjectName(QStringLiteral("autotuningCompleteBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the window closes through this connection when the operator
    // dismisses the box, and the box deletes itself.
    connect(box, &QMessageBox::finished, this, &QWidget::close);
    box->open();
}

void AutoTuningVisualizationWindow::axisAutotuningStateChanged_SLOT(int, AutotuningState) { }

void AutoTuningVisualizationWindow::axisAutotuningGainTypeChanged_SLOT(int axis, AutotuningGainType type)
{
    if (axis == m_axis)
        m_gainType = type;
}

// QDialog::done() hides the dialog and reports the result without a close event; close() then
// delivers one, so closeEvent runs here as well.
void AutoTuningVisualizationWindow::done(int result)
{
    QDialog::done(result);
    close();
}

// Does not call QDialog::closeEvent, which on a visible dialog calls reject() and would lead back
// into done(). The window deletes itself, so it must be created with new, and its opener must not
// use the pointer once the event loop has run.
void AutoTuningVisualizationWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finished && m_device)
        Q_EMIT m_device->stopDevice_SIG();
    event->accept();
    deleteLater();
}
