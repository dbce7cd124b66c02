/*
 * Chooses a start folder and a preselected filter, runs the file dialog through a replaceable
 * function and stores the filter afterwards. The engine answers by signal, so lastGCodePath()
 * waits in a local event loop with a time limit.
 */
#include "config/ui/fileloader.h"

#include "config/configlog.h"
#include "config/datapaths.h"
#include "engine/engine.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

FileLoader::FileLoader(Engine *engine, DialogRunner runner) : m_engine(engine), m_runner(std::move(runner))
{
    if (!m_runner) {
        // The dialog object rather than QFileDialog::getOpenFileName: that one reports the
        // selected filter only when a file was chosen, and a cancel must remember it too.
        m_runner = [](const QString &caption, const QString &folder, const QString &filters, QString *selected) {
            QFileDialog dialog(nullptr, caption, folder, filters);
            dialog.setFileMode(QFileDialog::ExistingFile);
            // With nothing remembered, the dialog keeps its own initial filter.
            if (selected && !selected->isEmpty())
                dialog.selectNameFilter(*selected);
            const bool chosen = dialog.exec() == QDialog::Accepted;
            if (selected)
                *selected = dialog.selectedNameFilter();
            return chosen ? dialog.selectedFiles().value(0) : QString();
        };
    }
}

QString FileLoader::lastGCodePath()
{
    Engine *engine = m_engine ? m_engine : Engine::getInstance();
    if (!engine)
        return QString();
    QString path;
    QEventLoop loop;
    // Shared so that the lambda can hold the connection handle, which is assigned only once
    // connect() has returned.
    auto held = std::make_shared<QMetaObject::Connection>();
    *held = QObject::connect(
            engine, &Engine::emitLastGCodePath_SIG, &loop,
            [&path, &loop, held](const QString &answer) {
                // Only the first answer counts.
                QObject::disconnect(*held);
                path = answer;
                loop.quit();
            },
            Qt::QueuedConnection);
    // On a timeout the path stays empty and openFile() goes on to the documents folder. The loop
    // is the context object, so the timer can't fire after this function has returned.
    QTimer::singleShot(EngineAnswerWaitMs, &loop, [&loop] {
        qCWarning(lcConfig) << "no answer about the last G-code path";
        loop.quit();
    });
    // The connection is queued, so even an answer given during this emit is delivered inside
    // exec(), where quit() takes effect.
    Q_EMIT engine->requestLastGCodePath_SIG();
    loop.exec();
    QObject::disconnect(*held);
    return path;
}

QString FileLoader::openFile(const QString &caption, const QString &filters, const QString &settingsKey,
                             QString startFolder)
{
    if (startFolder.isEmpty())
        startFolder = lastGCodePath();
    if (startFolder.isEmpty()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        startFolder = documents.isEmpty() ? QString() : documents.first();
    }
    // For example, profile "Mill" with settings key "filter" gives "Mill/filter".
    const QString key = currentProfileName() + QLatin1Char('/') + settingsKey;
    QSettings settings;
    QString selected = settings.value(key, QString()).toString();
    const QString path = m_runner(caption, startFolder, filters, &selected);
    settings.setValue(key, selected);
    qCDebug(lcConfig) << Q_FUNC_INFO << path;
    return path;
}
