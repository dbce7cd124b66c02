#pragma once

#include "link/devicelog.h"

#include <QDialog>

class HNLogReceiver;

// "Zerbin/IP Log Receiver": a top-level window that stays above the others and hosts the
// controller log reader. Closing it announces closed_SIG and deletes it, which ends the log
// reception.
class ZerbinLogReceiverWindow : public QDialog
{
    Q_OBJECT
public:
    // peerPort: the controllers' log port (tests give a loopback one).
    explicit ZerbinLogReceiverWindow(QWidget *parent = nullptr, quint16 peerPort = LogReceiver::kDefaultPort);
    ~ZerbinLogReceiverWindow() override;

    HNLogReceiver *receiverWidget() const { return m_receiver; }

Q_SIGNALS:
    void closed_SIG();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    HNLogReceiver *m_receiver = nullptr;
    bool m_closed = false;
};
