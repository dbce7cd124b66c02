#include "diagnostics/ui/pidconfigwindow.h"

#include "base/ui/languagechange.h"
#include "base/ui/typededits.h"
#include "base/ui/windowfit.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/pidconfigwidget.h"
#include "diagnostics/ui/scopesourcewidgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

double pidWindowDpiScale()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const double dpi = screens.isEmpty() ? 0.0 : screens.first()->physicalDotsPerInch();
    const double scale = dpi / 110.523;
    return std::isfinite(scale) && scale > 1.0 ? scale : 1.0;
}

MKitPidConfigWindow::MKitPidConfigWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MKitPidConfigWindow"));
    resize(430, 226);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_panel = new MKitPidConfigWidget(this);
    m_panel->setObjectName(QStringLiteral("mkitPidCfgWidget"));
    layout->addWidget(m_panel);
    languagechange::follow(this, [this] { setWindowTitle(titleText()); });
    setWindowTitle(titleText());

    m_scale = pidWindowDpiScale();
    resize(qMax(width(), qRound(width() * m_scale)), qMax(height(), qRound(height() * m_scale)));
    // The first size leaves the oscilloscope room to be read; the screen bounds it.
    resize(windowfit::boundedSize(this, size().expandedTo(sizeHint())));
    // The stored place is that of the contents, which the window system keeps whatever frame it
    // adds; the whole window stays on the screen.
    const QVariant storedPos = m_settings.value(QStringLiteral("mkitcfgwnd_pos"));
    const QSize storedSize = m_settings.value(QStringLiteral("mkitcfgwnd_size"), size()).toSize();
    if (storedPos.isValid())
        windowfit::place(this, storedPos.toPoint(), storedSize);
    else
        resize(windowfit::boundedSize(this, storedSize));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void MKitPidConfigWindow::setupWidget(DeviceDelegat *device, MotionKitDescriptor kit)
{
    m_device = device;
    m_kit = kit;
    m_setUp = true;
    setWindowTitle(titleText());
    m_panel->setupWidget(device, kit);
    if (device) {
        connect(device, &DeviceDelegat::cleanup_SIG, this, &QWidget::close);
        // The window goes with the controller: what was typed and not sent yet goes with it, said
        // not taken (its ends of editing are silenced first: nothing is sent to a controller that
        // is gone as the fields lose the focus).
        connect(device, &DeviceDelegat::deviceDisconnected_SIG, this, [this] {
            if (!isVisible())
                return;
            QStringList typed;
            for (const typededits::Kept &k : typededits::take(this))
                typed << k.description;
            QWidget *near = parentWidget();
            const QString title = windowTitle();
            close();
            typededits::sayNotTaken(near,
                                    tr("%1: typed but not yet sent when the controller was disconnected, and not "
                                       "taken: %2")
                                            .arg(title, QStringLiteral("%1")),
                                    typed);
        });
    }
}

QString MKitPidConfigWindow::titleText() const
{
    if (!m_setUp)
        return tr("MKit PID Configuration");
    return tr("%1[%2], MotionKit: %3 PID Configuration")
            .arg(scopeModuleCaption(int(m_kit.module.moduleType)))
            .arg(m_kit.module.moduleIndex)
            .arg(m_kit.mkNr);
}

void MKitPidConfigWindow::done(int result)
{
    QDialog::done(result);
    close();
}

void MKitPidConfigWindow::closeEvent(QCloseEvent *event)
{
    m_settings.setValue(QStringLiteral("mkitcfgwnd_pos"), geometry().topLeft());
    m_settings.setValue(QStringLiteral("mkitcfgwnd_size"), size());
    Q_EMIT windowClosed_SIG();
    event->accept();
    deleteLater();
}
