#pragma once

#include "config/qobjectconf.h"
#include "simulator/zerbintype.h"

#include <QHostAddress>
#include <QObject>
#include <QSemaphore>
#include <array>
#include <atomic>
#include <cstdint>

class QThread;
class ZerbinUdpCtrlConnectionHandler;
class ZerbinUdpServer;
class ZerbinVirtualDevice;

// The controller simulator: a thread of its own ("ZerbinSimulator_thread") in which the virtual
// controller device, its command layer and its UDP server are built when the thread starts and
// torn down by the cleanup, so that the program can run without hardware.
class ZerbinSimulator : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 43123;
    static constexpr unsigned RxBufferSize = 4096;
    static constexpr unsigned ReplyBufferSize = 5120;
    static constexpr uint16_t FirmwareVersion = 0x3406;
    // The simulated controller's MAC address, the same on every start (locally administered).
    static constexpr std::array<uint8_t, 6> Mac{{0x02, 0x5A, 0x52, 0x42, 0x53, 0x4D}};

    // The product serves port 43123 on every address; tests pick their own port (0: any free
    // one) and address.
    explicit ZerbinSimulator(ZerbinType type, quint16 port = DefaultPort,
                             const QHostAddress &bindAddress = QHostAddress(QHostAddress::Any));
    ~ZerbinSimulator() override;

    ZerbinType getType() const { return m_type; }
    // True once the thread has built the device and the server is listening.
    bool isBuilt() const { return m_built.load(); }
    // The port the server bound (0 until built, or when the bind failed).
    quint16 getBoundPort() const { return m_boundPort.load(); }
    QThread *getThread() const { return m_thread; }
    // Simulator-thread objects, for code that runs in that thread (tests reach them through
    // queued calls).
    ZerbinVirtualDevice *getDevice() const { return m_device; }
    ZerbinUdpServer *getServer() const { return m_server; }

    // Asks for the cleanup and waits until it is done (the socket closed), at most timeoutMs.
    bool cleanupAndWait(int timeoutMs = 5000);

Q_SIGNALS:
    void cleanup_SIG();
    void cleaned_SIG();

public Q_SLOTS:
    void cleanup_SLOT();
    void onThreadStarted();
    void onThreadFinished();

private:
    ZerbinType m_type;
    quint16 m_port;
    QHostAddress m_bindAddress;
    QThread *m_thread = nullptr;
    ZerbinVirtualDevice *m_device = nullptr;
    ZerbinUdpCtrlConnectionHandler *m_handler = nullptr;
    ZerbinUdpServer *m_server = nullptr;
    std::atomic<bool> m_built{false};
    std::atomic<bool> m_cleaned{false};
    std::atomic<quint16> m_boundPort{0};
    QSemaphore m_cleanedSemaphore;
};

// Keeps the user's two simulator settings and creates, restarts and stops the simulator.
class ZerbinSimulatorManager : public QObject
{
    Q_OBJECT
public:
    // Loads the settings, which starts a simulator when enabled (the default on a first start).
    explicit ZerbinSimulatorManager(quint16 port = ZerbinSimulator::DefaultPort,
                                    const QHostAddress &bindAddress = QHostAddress(QHostAddress::Any));
    ~ZerbinSimulatorManager() override;

    void setSimulatorEnable(bool enable);
    void setSimulatorType(ZerbinType type);
    bool isSimulatorEnabled() const { return m_enabled; }
    ZerbinType getSimulatorType() const { return m_type; }
    ZerbinSimulator *getSimulator() const { return m_simulator; }

    void restartSimulator();
    void stopSimulator();
    void loadSettings();
    void saveSettings();

Q_SIGNALS:
    void simulatorEnableChanged_SIG(bool enable);
    void simulatorTypeChanged_SIG(ZerbinType type);

private:
    void dropSimulator();

    // Set in the engine thread, read by the settings pages in the GUI thread.
    std::atomic<bool> m_enabled{false};
    std::atomic<ZerbinType> m_type{zrbIPK};
    ZerbinSimulator *m_simulator = nullptr;
    quint16 m_port;
    QHostAddress m_bindAddress;
};
