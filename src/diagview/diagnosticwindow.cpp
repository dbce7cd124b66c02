/*
 * Builds the controller's diagnostics window: a banner, scrolling tab pages and a version line.
 * The constructor does nearly all the work in a fixed order: it creates the pages, binds their
 * widgets to the device, drops the homing page if the controller has no use for it, and then
 * measures what is left to choose the window's size. A null device is accepted and gives empty
 * texts and no motion kits. Afterwards the window reacts to the device's signals and to language
 * changes. It closes itself on a disconnect, announces the closing once and deletes itself.
 */
#include "diagview/diagnosticwindow.h"

#include "device/devicedelegat.h"
#include "diagnostics/diagnosticslog.h"
#include "diagview/devinfowidgets.h"
#include "diagview/indexhomediag.h"
#include "diagview/ioportsmonitorwidget.h"
#include "diagview/loadcharts.h"
#include "diagview/sysmodinfowidget.h"
#include "diagview/udpdiagwidget.h"

#include "base/ui/languagechange.h"
#include "base/ui/windowfit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The parent owns the line; the name is set as its object name.
QFrame *sunkenLine(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The banner above the tabs, drawn rather than loaded: a band of the given width (in device
// independent pixels) with the window's name.
QPixmap bannerPixmap(qreal ratio, int width)
{
    // Painting is done in physical pixels, so every measure is multiplied by the ratio. With ratio
    // 2 and width 735 the pixmap is 1470 x 64 and shows as 735 x 32. The lower bound of 1 keeps
    // the pixmap valid when the caller's width, less its margins, falls to zero or below.
    const int height = std::max(1, int(ratio * 32));
    QPixmap pm(std::max(1, int(width * ratio)), height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(30, 60, 110));
    g.setColorAt(1, QColor(90, 140, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, pm.width(), pm.height()), 4 * ratio, 4 * ratio);
    QFont f;
    f.setBold(true);
    f.setPixelSize(int(20 * ratio));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(12 * ratio, 0, pm.width(), pm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kestrin  \u2022  Controller Diagnostics"));
    p.end();
    // Set after the painting: a painter on a pixmap that already has a ratio scales by it, and the
    // measures above would be enlarged twice.
    pm.setDevicePixelRatio(ratio);
    return pm;
}

const char kUnderrunStyle[] = "QLabel {\n\tcolor : rgb(255, 0, 0);\n\tbackground-color: rgb(255, 215, 0);\n};";

} // namespace

// The base size is 735 x 460, enlarged with the density but not reduced. At 221.046 dpi the scale
// is 2 and the result 1470 x 920; the cap of 8 gives 5880 x 3680.
QSize DiagnosticWindow::scaledSize(double dpi)
{
    double scale = dpi / 110.523;
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // at 1. The 0 dpi the constructor passes when there is no screen does so too.
    if (!(scale >= 1.0))
        scale = 1.0;
    // A screen that reports an absurd density must not make a window no screen can hold.
    scale = std::min(scale, 8.0);
    return QSize(int(std::floor(735 * scale + 0.5)), int(std::floor(460 * scale + 0.5)));
}

QString DiagnosticWindow::versionBanner(const QString &softwareVersion, const QString &firmwareDate, bool fpga,
                                        int fpgaVersion)
{
    QString text = tr("Zerbin/IP Software v") + softwareVersion + QStringLiteral("   (")
                   + controllerPlainText(firmwareDate, 64) + QStringLiteral(")");
    // The low four bits are the minor number and the bits above them the major one: 0x23 shows as
    // 2.3.
    if (fpga)
        text += QStringLiteral("\tFPGA chip: %1.%2").arg(fpgaVersion >> 4).arg(fpgaVersion & 0xF);
    return text;
}

DiagnosticWindow::DiagnosticWindow(DeviceDelegat *device, QWidget *parent) : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("DiagnosticWindow"));
    resize(735, 460);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("lbLogoGfx"));
    // The banner never holds the window wider than the screen: it is drawn for the window's first
    // width and cut on its right where the window is made narrower.
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_logo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_logo);
    column->addWidget(sunkenLine(this, "line"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    column->addWidget(m_tabs);
    // Every page scrolls: a controller with many motion kits, or a small screen, never makes the
    // window larger than the screen.
    const auto addPage = [this](QWidget *page, const QString &title) {
        auto *scroll = new QScrollArea;
        // The scroll area takes its name from the page, so the page must be named before it is
        // passed in.
        scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The scroll area takes ownership of the page.
        scroll->setWidget(page);
        m_tabs->addTab(scroll, title);
        // The tab widget holds the scroll area and not the page, so looking up or removing a tab
        // needs this pointer.
        return scroll;
    };
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lbVersion"));
    // The firmware date is the controller's text: never taken for markup.
    m_version->setTextFormat(Qt::PlainText);
    column->addWidget(m_version);

    // General information.
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("tabGeneralInfo"));
    auto *halves = new QHBoxLayout(general);
    halves->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_positions = new QGroupBox(tr("Zerbin/IP Position Registers"), general);
    m_positions->setObjectName(QStringLiteral("gbMKitsPositions"));
    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_5"));
    m_devInfo = new DevInfoWidget(general);
    m_devInfo->setObjectName(QStringLiteral("devInfoWidget"));
    m_devInfo->setTitle(tr("Connected Zerbin/IP Info"));
    m_cpu = new DevCpuUsageWidget(general);
    m_cpu->setObjectName(QStringLiteral("devCpuUsage"));
    m_cpu->setTitle(tr("Device CPU Usage (OS)"));
    m_buffer = new TrajBufferLevelChart(general);
    m_buffer->setObjectName(QStringLiteral("trajBuffLevelChart"));
    m_buffer->setTitle(tr("Trajectory Buffer Fill Level"));
    m_underrun = new QLabel(tr("Warning! Zerbin/IP Trajectory Buffer Underrun!"), general);
    m_underrun->setObjectName(QStringLiteral("lbZerbinTrajBuffUnderrun"));
    m_underrun->setStyleSheet(QString::fromLatin1(kUnderrunStyle));
    right->addWidget(m_devInfo, 3);
    right->addWidget(m_cpu, 1);
    right->addWidget(m_buffer, 2);
    right->addWidget(m_underrun, 0);
    halves->addWidget(m_positions, 1);
    halves->addLayout(right, 1);
    addPage(general, tr("General Info"));

    auto *ioTab = new QWidget;
    ioTab->setObjectName(QStringLiteral("tab"));
    auto *ioLayout = new QVBoxLayout(ioTab);
    ioLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_io = new IOPortsMonitorWidget(ioTab);
    m_io->setObjectName(QStringLiteral("ioPortsMonitorWidget"));
    m_io->setTitle(tr("IO Ports Monitor"));
    ioLayout->addWidget(m_io);
    addPage(ioTab, tr("IO Ports"));

    auto *modTab = new QWidget;
    modTab->setObjectName(QStringLiteral("tabExpansions"));
    auto *modLayout = new QVBoxLayout(modTab);
    modLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_modules = new SysModInfoWidget(modTab);
    m_modules->setObjectName(QStringLiteral("modulesWidget"));
    m_modules->setTitle(tr("Zerbin System Modules"));
    modLayout->addWidget(m_modules);
    addPage(modTab, tr("Modules"));

    auto *homeTab = new QWidget;
    homeTab->setObjectName(QStringLiteral("tabIndexHomeTab"));
    auto *homeLayout = new QVBoxLayout(homeTab);
    homeLayout->setObjectName(QStringLiteral("verticalLayout_6"));
    homeLayout->addWidget(sunkenLine(homeTab, "line_3"));
    auto *help = new QLabel(helpText(), homeTab);
    help->setObjectName(QStringLiteral("label"));
    help->setAlignment(Qt::AlignCenter);
    help->setWordWrap(true);
    homeLayout->addWidget(help);
    homeLayout->addWidget(sunkenLine(homeTab, "line_2"));
    m_indexHome = new MKitsIndexHomeDiagWidget(homeTab);
    m_indexHome->setObjectName(QStringLiteral("indexHomeDiagWidget"));
    homeLayout->addWidget(m_indexHome, 1);
    // Kept because this tab may be removed again further down.
    QWidget *homePage = addPage(homeTab, tr("Index Homing Diagnostics"));

    auto *udpTab = new QWidget;
    udpTab->setObjectName(QStringLiteral("tabUdpDiag"));
    auto *udpLayout = new QVBoxLayout(udpTab);
    udpLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    m_udp = new UdpDiagWidget(udpTab);
    m_udp->setObjectName(QStringLiteral("udpDiagWidget"));
    udpLayout->addWidget(m_udp);
    addPage(udpTab, tr("Connection Diag"));

    setWindowTitle(tr("Zerbin/IP System Diagnostics"));
    setWindowFlags(Qt::WindowStaysOnTopHint);

    auto *shadow = new QGraphicsDropShadowEffect(m_logo);
    shadow->setBlurRadius(25);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    m_logo->setGraphicsEffect(shadow);

    // Without a device the default descriptor stands in, and the banner is built from empty texts.
    const ZerbinDescriptor desc = device ? device->getDeviceDescriptor() : ZerbinDescriptor();
    m_version->setText(versionBanner(device ? device->getVersionText() : QString(),
                                     device ? device->getCtrlFmwDateTime() : QString(),
                                     !desc.invalid && desc._details.fpgaPresent != 0, desc._details.fpgaVersion));

    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_D), this);
    // The shortcut works while this window is the active one, whichever of its widgets has the
    // focus.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &DiagnosticWindow::keyShDebugWindowOpen_SLOT);

    if (device)
        connect(device, &DeviceDelegat::deviceDisconnected_SIG, this, &QDialog::close);

    auto *positions = new QVBoxLayout;
    // Equal stretches above and below keep the rows in the middle of the box. The list of kits is
    // read once, here, so the rows stay as they are for the window's lifetime.
    positions->addStretch(10);
    const QList<MotionKitDescriptor> kits = device ? device->getMotionKits() : QList<MotionKitDescriptor>();
    for (const MotionKitDescriptor &kit : kits) {
        auto *w = new MKitPositionWidget;
        w->setupWidget(device, kit);
        positions->addWidget(w, 1);
    }
    positions->addStretch(10);
    // The position widgets were created without a parent; installing the layout makes them
    // children of the group box, which then owns them.
    m_positions->setLayout(positions);

    m_cpu->setupWidget(device, 200);
    m_buffer->setupWidget(device, 200);
    m_devInfo->setupWidget(device);
    // The signal connected below reports changes, so the state at opening has to be read here.
    m_underrun->setVisible(device && device->getTrajBuffEmptyWhileNotStillFlag());
    if (device)
        connect(device, &DeviceDelegat::trajBuffEmptyWhileNotStillFlagChanged_SIG, this,
                &DiagnosticWindow::trajBuffEmptyWhileNotStillFlagChanged_SLOT);

    m_io->setupWidget(device);
    m_modules->setupWidget(device);
    // The index homing page only for a controller that homes to the index.
    const ZerbinDescriptor again = device ? device->getDeviceDescriptor() : ZerbinDescriptor();
    if (!again.invalid && again.features.homeToIndex != 0)
        m_indexHome->setupWidget(device);
    else
        m_tabs->removeTab(m_tabs->indexOf(homePage));
    m_udp->setupWidget(device);
    m_tabs->setCurrentIndex(0);

    // Scaled to the screen's density and large enough for the largest page without scrolling, as
    // far as the screen holds the window with its frame; the pages scroll where it has less room.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With no screen the density is 0, which scaledSize() turns into the base size.
    m_dpi = screens.isEmpty() ? 0.0 : screens.first()->physicalDotsPerInch();
    const QSize size = scaledSize(m_dpi);
    // Taken from the rounded width, so it matches the size in use and not the exact density: 1470
    // gives 2.
    m_scale = double(size.width()) / 735.0;
    // The banner's height counts; its width does not hold the window (drawn again below).
    m_logo->setPixmap(bannerPixmap(devicePixelRatioF(), size.width()));
    // Measured after the pages are filled, the unused tab is gone and the banner has its pixmap,
    // since all three affect the hints.
    const QSize hint = column->sizeHint();
    const QSize pages = windowfit::unscrolledSize(m_tabs);
    const QMargins margins = column->contentsMargins();
    // The column's hint counts the tabs at their scrolling size, so that height is swapped for the
    // unscrolled one. With a hint of 700 x 500, tabs 300 high, pages of 800 x 450 and side margins
    // of 9, the result is 818 wide and 500 - 300 + 450 = 650 high.
    const QSize unscrolled(std::max(hint.width(), pages.width() + margins.left() + margins.right()),
                           hint.height() - m_tabs->sizeHint().height() + pages.height());
    // The larger of the scaled and the unscrolled size is taken in each direction, then limited to
    // the screen: 735 x 460 against 818 x 650 asks for 818 x 650.
    const QSize first = windowfit::boundedSize(this, size.expandedTo(unscrolled));
    resize(first);
    // The first pixmap served to measure the height. This one has the width left between the
    // margins, 800 for a window 818 wide.
    m_logo->setPixmap(bannerPixmap(devicePixelRatioF(), first.width() - margins.left() - margins.right()));

    // The window stays open through a change of language: its texts and its parts' follow in
    // place, the charts and the module chosen kept.
    const QList<QPair<QWidget *, const char *>> tabs = {{general, QT_TR_NOOP("General Info")},
                                                        {ioTab, QT_TR_NOOP("IO Ports")},
                                                        {modTab, QT_TR_NOOP("Modules")},
                                                        {homeTab, QT_TR_NOOP("Index Homing Diagnostics")},
                                                        {udpTab, QT_TR_NOOP("Connection Diag")}};
    // The handler sets again the texts the constructor set, so a new translated text in the window
    // needs a line in both places. It runs later, which is why it tests m_device anew and does not
    // use the constructor's device.
    languagechange::follow(this, [this, tabs, help] {
        setWindowTitle(tr("Zerbin/IP System Diagnostics"));
        m_positions->setTitle(tr("Zerbin/IP Position Registers"));
        m_devInfo->setTitle(tr("Connected Zerbin/IP Info"));
        m_cpu->setTitle(tr("Device CPU Usage (OS)"));
        m_buffer->setTitle(tr("Trajectory Buffer Fill Level"));
        m_underrun->setText(tr("Warning! Zerbin/IP Trajectory Buffer Underrun!"));
        m_io->setTitle(tr("IO Ports Monitor"));
        m_modules->setTitle(tr("Zerbin System Modules"));
        help->setText(helpText());
        for (const auto &[page, title] : tabs) {
            // Tabs are found by their page, because the removal of the homing tab shifts the
            // positions after it. A page without a tab matches nothing and is passed over.
            for (int i = 0; i < m_tabs->count(); ++i) {
                auto *scroll = qobject_cast<QScrollArea *>(m_tabs->widget(i));
                if (scroll && scroll->widget() == page)
                    m_tabs->setTabText(i, tr(title));
            }
        }
        const ZerbinDescriptor shown = m_device ? m_device->getDeviceDescriptor() : ZerbinDescriptor();
        m_version->setText(versionBanner(m_device ? m_device->getVersionText() : QString(),
                                         m_device ? m_device->getCtrlFmwDateTime() : QString(),
                                         !shown.invalid && shown._details.fpgaPresent != 0,
                                         shown._details.fpgaVersion));
    });
}

// Shared by the constructor and the language handler, so both show the same text.
QString DiagnosticWindow::helpText()
{
    return tr("Homing switch point vs encoder index.  Helper visualisation for index homing and home switches "
              "adjusting. \nMove homing switch position slightly,  if arrow is on yellow or red area.\nIf you don't "
              "use index homing,  you can ignore these indicators.\n(Remember to run the Homing first, to update the "
              "data)");
}

DiagnosticWindow::~DiagnosticWindow()
{
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "DiagnosticWindow destroyed";
}

void DiagnosticWindow::keyShDebugWindowOpen_SLOT()
{
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "debug key shortcut pressed!";
    // The window opens nothing itself; whoever is connected to the signal does.
    Q_EMIT openDebugWindow_SIG();
}

void DiagnosticWindow::trajBuffEmptyWhileNotStillFlagChanged_SLOT(bool flag)
{
    // The warning goes away again when the flag is cleared; nothing here latches it.
    m_underrun->setVisible(flag);
}

void DiagnosticWindow::done(int result)
{
    // QDialog::done() hides the dialog and sets its result but sends no close event. The close()
    // that follows does, so Escape also reaches the announcement and the deletion in closeEvent().
    QDialog::done(result);
    close();
}

void DiagnosticWindow::closeEvent(QCloseEvent *event)
{
    // A disconnect that arrives while the window is already closing announces nothing twice.
    if (!m_closedAnnounced) {
        // Set before the signal goes out, so a handler that closes the window again finds it
        // already set.
        m_closedAnnounced = true;
        Q_EMIT closed_SIG();
        // The deletion is deferred, so the receivers of closed_SIG can still use the window. It
        // also means the window has to be created with new.
        deleteLater();
    }
    // QDialog::closeEvent() is not called, so a close that starts here does not pass through
    // reject() and done(). The event is accepted on every call, and the window cannot refuse to
    // close.
    event->accept();
}
