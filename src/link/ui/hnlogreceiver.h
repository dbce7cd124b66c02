#pragma once

#include "link/devicelog.h"

#include <QGroupBox>
#include <QHostAddress>
#include <QSharedPointer>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

// The controller log reader: finds the controllers that offer their log, starts and stops the
// stream of the chosen one and shows its messages in a coloured table filtered by type.
class HNLogReceiver : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 25000;

    explicit HNLogReceiver(QWidget *parent = nullptr, quint16 peerPort = LogReceiver::kDefaultPort);
    ~HNLogReceiver() override;

    LogReceiver *receiver() const { return m_receiver.data(); }
    QTableWidget *logView() const { return m_logView; }
    QComboBox *hostCombo() const { return m_cbSelHost; }

public Q_SLOTS:
    void newLogMessage_SLOT(const LogDeviceDescriptor *device, LogMsg message);
    void newDevDiscovered_SLOT(const LogDeviceDescriptor *device);
    void btnDiscoverClicked_SLOT();
    void btnStartClicked_SLOT();
    void btnStopClicked_SLOT();
    void btnClearClicked_SLOT();
    void msgFilterChanged_SLOT();
    void hostSelected_SLOT();

Q_SIGNALS:
    void discover_SIG();
    void start_SIG(QHostAddress address);
    void stop_SIG();

private:
    QHostAddress selectedHost() const;
    void rebuild();
    void addMessageRow(const LogMsg &message);

    QSharedPointer<LogReceiver> m_receiver;
    QPushButton *m_btnDiscover = nullptr;
    QComboBox *m_cbSelHost = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnStop = nullptr;
    QCheckBox *m_cbLogInfo = nullptr;
    QCheckBox *m_cbLogWarn = nullptr;
    QCheckBox *m_cbLogErr = nullptr;
    QTableWidget *m_logView = nullptr;
    QPushButton *m_btnClear = nullptr;
};
