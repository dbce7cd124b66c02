/*
 * Asks for stiffness and travel before an axis is autotuned, checks that tuning may begin, then
 * emits the request and opens the progress window. setupWidget has to follow the constructor, as
 * it supplies device and axis and connects the buttons. While the dialog is open, a timer enables
 * the start button only when the controller runs and the polled axes stand still; the click then
 * checks motion kit, open scope windows and distance. Closing emits windowClosed_SIG and schedules
 * deletion, so the dialog must live on the heap and its pointer must not be kept after that
 * signal.
 */
#include "diagnostics/ui/autotuningstartdialog.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/autotuningwindow.h"
#include "diagnostics/ui/diagnosticsimages.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/scopechartwidget.h"

#include "base/ui/languagechange.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

QSpacerItem *expandingGap()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

AxisPidConfigWindow::AxisPidConfigWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AxisPidConfigWindow"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(433, 330);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->addSpacerItem(expandingGap());

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frWarningMsg"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *warnRow = new QHBoxLayout(frame);
    m_lbWarningIcon = new QLabel(frame);
    m_lbWarningIcon->setObjectName(QStringLiteral("lbWarningIcon"));
    m_lbWarningMsg = new QLabel(frame);
    m_lbWarningMsg->setObjectName(QStringLiteral("lbWarningMsg"));
    m_lbWarningMsg->setTextFormat(Qt::RichText);
    warnRow->addWidget(m_lbWarningIcon);
    warnRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    warnRow->addWidget(m_lbWarningMsg);
    warnRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(frame);
    layout->addSpacerItem(expandingGap());

    auto *gbStiffness = new QGroupBox(this);
    gbStiffness->setObjectName(QStringLiteral("gbStiffness"));
    auto *stiffColumn = new QVBoxLayout(gbStiffness);
    m_slStiffness = new QSlider(Qt::Horizontal, gbStiffness);
    m_slStiffness->setObjectName(QStringLiteral("slStiffness"));
    // Five positions around 0; the stiffness formula in the start handler relies on the range
    // being symmetric.
    m_slStiffness->setRange(-2, 2);
    m_slStiffness->setValue(0);
    stiffColumn->addWidget(m_slStiffness);
    auto *labels = new QHBoxLayout();
    auto *lbSoft = new QLabel(gbStiffness);
    lbSoft->setObjectName(QStringLiteral("lbSoft"));
    auto *lbNormal = new QLabel(gbStiffness);
    lbNormal->setObjectName(QStringLiteral("lbNormal"));
    lbNormal->setAlignment(Qt::AlignCenter);
    auto *lbHard = new QLabel(gbStiffness);
    lbHard->setObjectName(QStringLiteral("lbHard"));
    lbHard->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(lbSoft);
    labels->addWidget(lbNormal);
    labels->addWidget(lbHard);
    stiffColumn->addLayout(labels);
    layout->addWidget(gbStiffness);

    auto *gbDistance = new QGroupBox(this);
    gbDistance->setObjectName(QStringLiteral("groupBox"));
    auto *distRow = new QHBoxLayout(gbDistance);
    distRow->addSpacerItem(new QSpacerItem(117, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_edMotionDist = new QLineEdit(QStringLiteral("1.0"), gbDistance);
    m_edMotionDist->setObjectName(QStringLiteral("edMotionDist"));
    m_lbMotionDistUnits = new QLabel(gbDistance);
    m_lbMotionDistUnits->setObjectName(QStringLiteral("lbMotionDistUnits"));
    distRow->addWidget(m_edMotionDist);
    distRow->addWidget(m_lbMotionDistUnits);
    distRow->addSpacerItem(new QSpacerItem(117, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(gbDistance);
    layout->addSpacerItem(expandingGap());

    auto *buttons = new QHBoxLayout();
    m_btnCancel = new QPushButton(this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnStartAutotuning = new QPushButton(this);
    m_btnStartAutotuning->setObjectName(QStringLiteral("btnStartAutotuning"));
    buttons->addWidget(m_btnCancel);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_btnStartAutotuning);
    layout->addLayout(buttons);
    layout->addSpacerItem(expandingGap());

    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    m_scale = pidWindowDpiScale();
    // Scales the size set at the top: a factor of 1.5 turns 433 x 330 into 650 x 495.
    resize(qRound(width() * m_scale), qRound(height() * m_scale));

    auto *shadow = new QGraphicsDropShadowEffect(m_lbWarningIcon);
    shadow->setBlurRadius(25);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    m_lbWarningIcon->setGraphicsEffect(shadow);

    const qreal ratio = devicePixelRatioF();
    // The icon covers 64 logical pixels. At a ratio of 2 it is scaled to 128 real pixels and then
    // tagged with the ratio, so it keeps its size and stays sharp.
    const int side = qRound(64 * ratio);
    initDiagnosticsImages();
    QPixmap icon(QStringLiteral(":/warning_notification.png"));
    icon = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    m_lbWarningIcon->setPixmap(icon);

    // The texts sit in one closure so that the same code fills them now and is handed on for
    // language changes. Until setupWidget stores an axis name the title stays "Dialog".
    const auto texts = [this, gbStiffness, lbSoft, lbNormal, lbHard, gbDistance] {
        setWindowTitle(m_axisName.isEmpty() ? QStringLiteral("Dialog") : tr("Axis %1 PID Autotuning").arg(m_axisName));
        m_lbWarningMsg->setText(
                tr("<p align=\"center\"><span style=\" font-size:10pt; font-weight:600; "
                   "color:#aa0000;\">Warning!</span></p>"
                   "<p align=\"center\">Axis will be moving!<br/>Make sure there is enough space and no collision will "
                   "occur!</p>"));
        gbStiffness->setTitle(tr("Stiffness"));
        lbSoft->setText(tr("Soft"));
        lbNormal->setText(tr("Normal"));
        lbHard->setText(tr("Hard"));
        gbDistance->setTitle(tr("Motion Distance"));
        // The controller's units once set up.
        if (!m_device)
            m_lbMotionDistUnits->setText(tr("units"));
        m_btnCancel->setText(tr("Cancel"));
        m_btnStartAutotuning->setText(tr("Start Autotuning"));
    };
    texts();
    languagechange::follow(this, texts);
}

void AxisPidConfigWindow::setupWidget(DeviceDelegat *device, int axis, QString axisName, double defaultDistance)
{
    m_device = device;
    m_axis = axis;
    m_axisName = axisName;
    setWindowTitle(tr("Axis %1 PID Autotuning").arg(axisName));
    m_edMotionDist->setText(QString::number(defaultDistance, 'f', 3));
    // Call setupWidget once per dialog: these two connections are not unique, so a second call
    // would make each click run its handler twice.
    connect(m_btnStartAutotuning, &QPushButton::clicked, this, &AxisPidConfigWindow::btnStartAutotuningClicked_SLOT);
    connect(m_btnCancel, &QPushButton::clicked, this, &AxisPidConfigWindow::btnCancelClicked_SLOT);
    connect(&m_monitorTimer, &QTimer::timeout, this, &AxisPidConfigWindow::autotuningInhibitMonitorTimer_SLOT,
            Qt::UniqueConnection);
    // The request is not tied to the facade here: the opener routes it through the engine's act.
    m_btnStartAutotuning->setEnabled(device && device->getCtrlState() == zcsRun);
    m_monitorTimer.start(MonitorMs);
    if (device)
        m_lbMotionDistUnits->setText(device->getNativeUnitsText());
}

void AxisPidConfigWindow::autotuningInhibitMonitorTimer_SLOT()
{
    if (!m_device) {
        m_btnStartAutotuning->setEnabled(false);
        return;
    }
    bool still = true;
    // Any moving axis among these twelve blocks the start, not just the one to be tuned.
    for (int axis = 0; axis < 12; ++axis) {
        // A velocity that is not a number is not a still axis either.
        const double v = m_device->getAxisRefVelocity(axis);
        if (!(std::fabs(v) <= 0.001))
            still = false;
    }
    // Evaluated anew on each tick, so the button is disabled again when an axis starts moving or
    // the controller leaves the run state.
    m_btnStartAutotuning->setEnabled(still && m_device->getCtrlState() == zcsRun);
}

void AxisPidConfigWindow::refuse(const char *text)
{
    // text is the untranslated source string, marked with QT_TR_NOOP by the caller and translated
    // inside the closure, so the box can change language while open. The closure keeps only the
    // pointer, so pass string literals. open() returns at once and the box deletes itself when
    // closed; callers must return on their own.
    auto *box = new QMessageBox(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok, this);
    const auto texts = [box, text] {
        box->setWindowTitle(tr("Error!"));
        box->setText(tr(text));
    };
    texts();
    languagechange::follow(box, texts);
    box->setObjectName(QStringLiteral("autotuningRefusedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AxisPidConfigWindow::btnStartAutotuningClicked_SLOT()
{
    // A missing device is reported in the same way as an axis without a kit, and the test order
    // keeps the null pointer from being used.
    if (!m_device || !m_device->getAxisMasterMotionKit(m_axis)) {
        // Built without a parent and shown without blocking: it is modal to the whole application
        // and frees itself on close, while this dialog stays open behind it.
        auto *box = new QMessageBox();
        box->setObjectName(QStringLiteral("autotuningNoKitBox"));
        box->setWindowTitle(tr("Error (Autotuning)"));
        box->setText(tr("Axis %1 Autotuning error").arg(m_axisName));
        box->setInformativeText(tr("Axis %1 has no MotionKit assigned!").arg(m_axisName));
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
        box->setWindowModality(Qt::ApplicationModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return;
    }
    // Counts all scope windows, whichever axis they belong to.
    if (ChartScopeWidget::instanceCount() > 0) {
        refuse(QT_TR_NOOP("Please Close All Scope Windows\nBefore Starting Autotuning."));
        return;
    }
    bool ok = false;
    const double distance = m_edMotionDist->text().trimmed().toDouble(&ok);
    // Both limits are allowed. The range is tested in the positive and then negated so that "nan",
    // which parses as a number, is refused too.
    if (!ok || !(distance >= 0.1 && distance <= 100.0)) {
        refuse(QT_TR_NOOP("Motion distance must be >= 0.1 and <= 100.0!"));
        return;
    }
    const double span = double(m_slStiffness->maximum() - m_slStiffness->minimum());
    // Maps the slider to 0.25 to 0.75 with the middle at 0.5. With a span of 4 one step is 0.125,
    // so -2 gives 0.25, 1 gives 0.625 and 2 gives 0.75.
    const double stiffness = 0.25 / (span * 0.5) * m_slStiffness->value() + 0.5;
    Q_EMIT startAutotuning_SIG(m_axis, stiffness, distance);
    // Has no parent on purpose of lifetime: as a child it would be destroyed together with this
    // dialog, which close() below disposes of.
    auto *progress = new AutoTuningVisualizationWindow();
    progress->setupWidget(m_device, m_axis, m_axisName);
    progress->show();
    close();
}

void AxisPidConfigWindow::btnCancelClicked_SLOT()
{
    close();
}

void AxisPidConfigWindow::done(int result)
{
    QDialog::done(result);
    // Escape, accept and reject arrive here. Closing as well leads them to closeEvent, where the
    // signal is emitted and the dialog is freed.
    close();
}

void AxisPidConfigWindow::closeEvent(QCloseEvent *event)
{
    Q_EMIT windowClosed_SIG();
    // The base handler is not called: for a visible dialog it would call reject() and so come back
    // through done().
    event->accept();
    // Deletion waits for the event loop, so the button handler that called close() can still
    // return through a live object.
    deleteLater();
}
