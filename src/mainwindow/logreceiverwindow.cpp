#include "mainwindow/logreceiverwindow.h"

#include "link/ui/hnlogreceiver.h"
#include "mainwindow/mainwindowlog.h"

#include <QCloseEvent>
#include <QVBoxLayout>

ZerbinLogReceiverWindow::ZerbinLogReceiverWindow(QWidget *parent, quint16 peerPort) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZerbinLogReceiverWindow"));
    resize(821, 427);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_receiver = new HNLogReceiver(this, peerPort);
    m_receiver->setObjectName(QStringLiteral("groupBox"));
    column->addWidget(m_receiver);
    retranslate();
    // A plain top-level window above the others rather than a dialog.
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

ZerbinLogReceiverWindow::~ZerbinLogReceiverWindow()
{
    qCDebug(lcMainWindow) << "ZerbinLogReceiverWindow destroyed";
}

void ZerbinLogReceiverWindow::retranslate()
{
    setWindowTitle(tr("Zerbin/IP Log Receiver"));
    m_receiver->setTitle(tr("Zerbin/IP Log"));
}

void ZerbinLogReceiverWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ZerbinLogReceiverWindow::done(int result)
{
    QDialog::done(result);
    close();
}

void ZerbinLogReceiverWindow::closeEvent(QCloseEvent *event)
{
    // A second close before the deletion has run announces nothing more.
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed_SIG();
        deleteLater();
    }
    QDialog::closeEvent(event);
}
