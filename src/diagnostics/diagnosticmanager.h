#pragma once

#include "diagnostics/diaggraphvalues.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>

// Records, in its own low-priority thread "DiagnosticManagerThread", the last two seconds of
// every timer and counter of registry copy 1 (a column every 5 ms, 400 columns) and writes them
// to a dump file in the profile's dbg folder when the engine asks (connection loss, the
// emergency stops of a fault, the script's request). Each dump also removes the program's own
// dumps older than 31 days from that folder.
class DiagnosticManager : public QObject
{
    Q_OBJECT
public:
    explicit DiagnosticManager(QObject *parent = nullptr);
    ~DiagnosticManager() override;

    // Where a dump goes: the path for a file name prefix (the profile's dbg folder, the program's
    // version and the time; the engine installs it). Without one, or when it gives an empty path
    // (no profile is current, which the engine's maker logs), no dump is written.
    using DumpPathMaker = std::function<QString(const QString &prefix)>;
    void setDumpPathMaker(DumpPathMaker maker);

    // The path of the last dump written, empty before the first or after a failed one.
    QString lastDumpPath() const;
    // Removes from `folder` the regular files (never through a link) whose names start with one
    // of the program's dump prefixes and whose last change lies more than 31 days before `now`.
    static void removeOldDbgFiles(const QString &folder, const QDateTime &now);
    static const QStringList &dumpPrefixes();

public Q_SLOTS:
    void update();
    void saveFile_SLOT(QString comment);
    void cleanup_SLOT();

Q_SIGNALS:
    void saveFile_SIG(QString comment);
    void cleanup_SIG();

private:
    QTimer m_timer;
    QThread m_thread;
    DiagGraphValues m_graphValues{5};
    QString m_comment;
    mutable QMutex m_pathMutex;
    QString m_lastDump;
    DumpPathMaker m_pathMaker;
};
