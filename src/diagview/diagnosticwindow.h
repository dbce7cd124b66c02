#pragma once

#include <QDialog>
#include <QPointer>

class DeviceDelegat;
class DevCpuUsageWidget;
class DevInfoWidget;
class IOPortsMonitorWidget;
class MKitsIndexHomeDiagWidget;
class QGroupBox;
class QLabel;
class QTabWidget;
class SysModInfoWidget;
class TrajBufferLevelChart;
class UdpDiagWidget;

// The controller diagnostic window: identity and supply readouts, CPU load, trajectory buffer
// level with its underrun warning, every motion kit's feedback position, the IO ports, the
// modules and the link statistics, on tabs. Everything is read through the device facade given
// at construction and bound once; the window closes (and deletes itself) when the controller
// disconnects or the operator closes it.
class DiagnosticWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DiagnosticWindow(DeviceDelegat *device, QWidget *parent = nullptr);
    ~DiagnosticWindow() override;

    // The window's size on a screen of `dpi` dots per inch: 735 x 460 up to 110.523 dpi, scaled
    // above.
    static QSize scaledSize(double dpi);
    // The version line: program version, the controller firmware's date (plain text) and, with an
    // FPGA, its version.
    static QString versionBanner(const QString &softwareVersion, const QString &firmwareDate, bool fpga,
                                 int fpgaVersion);

    QTabWidget *tabs() const { return m_tabs; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *underrunLabel() const { return m_underrun; }
    QGroupBox *positionsBox() const { return m_positions; }
    DevInfoWidget *devInfo() const { return m_devInfo; }
    DevCpuUsageWidget *cpuUsage() const { return m_cpu; }
    TrajBufferLevelChart *bufferLevel() const { return m_buffer; }
    IOPortsMonitorWidget *ioMonitor() const { return m_io; }
    SysModInfoWidget *modules() const { return m_modules; }
    UdpDiagWidget *linkStatistics() const { return m_udp; }
    MKitsIndexHomeDiagWidget *indexHoming() const { return m_indexHome; }

Q_SIGNALS:
    void closed_SIG();
    void openDebugWindow_SIG();

private Q_SLOTS:
    void keyShDebugWindowOpen_SLOT();
    void trajBuffEmptyWhileNotStillFlagChanged_SLOT(bool flag);

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The index homing page's explanation.
    static QString helpText();

    QPointer<DeviceDelegat> m_device;
    double m_scale = 1.0;
    double m_dpi = 0.0;
    bool m_closedAnnounced = false;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_underrun = nullptr;
    QGroupBox *m_positions = nullptr;
    DevInfoWidget *m_devInfo = nullptr;
    DevCpuUsageWidget *m_cpu = nullptr;
    TrajBufferLevelChart *m_buffer = nullptr;
    IOPortsMonitorWidget *m_io = nullptr;
    SysModInfoWidget *m_modules = nullptr;
    UdpDiagWidget *m_udp = nullptr;
    MKitsIndexHomeDiagWidget *m_indexHome = nullptr;
};
