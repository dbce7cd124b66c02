#include "diagnostics/diagnosticmanager.h"
#include "diagnostics/diagnosticslog.h"

#include <QCoreApplication>

DiagnosticManager::DiagnosticManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DiagnosticManager"));
    m_thread.setObjectName(QStringLiteral("DiagnosticManagerThread"));
    connect(this, &DiagnosticManager::saveFile_SIG, this, &DiagnosticManager::saveFile_SLOT);
    connect(this, &DiagnosticManager::cleanup_SIG, this, &DiagnosticManager::cleanup_SLOT);
    moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

DiagnosticManager::~DiagnosticManager()
{
    m_thread.quit();
    m_thread.wait();
}

void DiagnosticManager::saveFile_SLOT(QString comment)
{
    m_comment = comment;
    qCInfo(lcDiagnostics) << "timers and counters dump requested:" << comment;
}

void DiagnosticManager::cleanup_SLOT()
{
    moveToThread(QCoreApplication::instance()->thread());
    m_thread.quit();
}
