#pragma once

#include <QObject>
#include <QString>
#include <QThread>

// Samples the program-wide timers and counters registry in its own low-priority thread
// "DiagnosticManagerThread" and writes its dump file on request.
//
// This is the least the engine needs: the thread, the dump request and the cleanup. Sampling,
// graphs and the dump file itself come with the diagnostics tools.
class DiagnosticManager : public QObject
{
    Q_OBJECT
public:
    explicit DiagnosticManager(QObject *parent = nullptr);
    ~DiagnosticManager() override;

public Q_SLOTS:
    void saveFile_SLOT(QString comment);
    void cleanup_SLOT();

Q_SIGNALS:
    void saveFile_SIG(QString comment);
    void cleanup_SIG();

private:
    QThread m_thread;
    QString m_comment;
};
