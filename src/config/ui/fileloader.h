#pragma once

#include <QString>
#include <functional>

class Engine;

// The open-file dialog for G-code programs and scripts. It remembers per profile the file-type
// filter chosen last and, given no start folder, opens in the folder of the last loaded G-code
// program (asked of the engine), else in the user's documents folder.
class FileLoader
{
public:
    // Shows the dialog: caption, the start folder, the filters (";;"-separated) and the filter to
    // preselect; returns the chosen path (empty when cancelled) and sets the selected filter.
    using DialogRunner = std::function<QString(const QString &caption, const QString &folder, const QString &filters,
                                               QString *selectedFilter)>;

    // How long the engine's answer about the last program's folder is awaited; a stopped engine
    // never answers and the dialog then opens in the documents folder.
    static constexpr int EngineAnswerWaitMs = 3000;

    // Without an engine the program-wide one is used; without a runner the platform's dialog.
    explicit FileLoader(Engine *engine = nullptr, DialogRunner runner = DialogRunner());

    QString openFile(const QString &caption, const QString &filters, const QString &settingsKey,
                     QString startFolder = QString());

private:
    QString lastGCodePath();

    Engine *m_engine = nullptr;
    DialogRunner m_runner;
};
