#include "editors/scripteditwindow.h"

#include "editors/codeeditor.h"
#include "editors/pythonhighlighter.h"
#include "editors/scripteditstatusbar.h"
#include "engine/engine.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

ScriptEditWindow::ScriptEditWindow(QWidget *parent, const QString &path, Engine *engine)
    : TextEditorWindow(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("ScriptEditWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(625, 606);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *editorHolder = new QWidget;
    editorHolder->setObjectName(QStringLiteral("scriptEditorWidget"));
    auto *holderLayout = new QVBoxLayout(editorHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_edit = new CodeEditor(QString(), editorHolder);
    m_edit->setObjectName(QStringLiteral("codeEditor"));
    // The editor starts with one blank; a new script starts empty.
    m_edit->clear();
    holderLayout->addWidget(m_edit);
    m_console = new QPlainTextEdit;
    m_console->setObjectName(QStringLiteral("console"));
    m_console->setReadOnly(true);
    m_console->setStyleSheet(QStringLiteral("QPlainTextEdit{ color: rgb(100, 100, 100); };"));
    splitter->addWidget(editorHolder);
    splitter->addWidget(m_console);
    splitter->setSizes({900, 100});
    layout->addWidget(splitter);
    setCentralWidget(central);
    new SyntaxHighlighter(m_edit->document(), m_engine);

    menuBar()->setObjectName(QStringLiteral("menubar"));
    QMenu *file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    const auto add = [file](const char *name, const QString &text, const QString &shortcut) {
        QAction *action = file->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        return action;
    };
    connect(add("actionSave", tr("Save"), QStringLiteral("Ctrl+S")), &QAction::triggered, this,
            [this] { save(false); });
    connect(add("actionSave_As", tr("Save As.."), QStringLiteral("Ctrl+Shift+S")), &QAction::triggered, this,
            [this] { save(true); });
    file->addSeparator();
    connect(add("actionQuit", tr("Quit"), QString()), &QAction::triggered, this, &QWidget::close);
    QMenu *execute = menuBar()->addMenu(tr("Execute"));
    execute->setObjectName(QStringLiteral("menuExecute"));
    QMenu *consoleMenu = menuBar()->addMenu(tr("Console"));
    consoleMenu->setObjectName(QStringLiteral("menuConsole"));
    const auto addTo = [](QMenu *menu, const char *name, const QString &text, const QString &shortcut) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        return action;
    };
    m_run = addTo(execute, "actionRun", tr("Run"), QStringLiteral("Ctrl+R"));
    m_stop = addTo(execute, "actionStop", tr("Stop"), QStringLiteral("Ctrl+B"));
    execute->addSeparator();
    QAction *stopPlanner = addTo(execute, "actionStopTrajectoryPlanner", tr("Stop Trajectory Planner"), QString());
    QAction *clear = addTo(consoleMenu, "actionClearConsole", tr("Clear Console"), QString());
    QToolBar *tools = addToolBar(tr("toolBar"));
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->addAction(m_run);
    tools->addAction(m_stop);
    tools->addSeparator();
    tools->addAction(stopPlanner);
    tools->addSeparator();
    tools->addAction(clear);
    connect(m_run, &QAction::triggered, this, &ScriptEditWindow::actRunTrigged_SLOT);
    connect(m_stop, &QAction::triggered, this, &ScriptEditWindow::actStopTrigged_SLOT);
    connect(stopPlanner, &QAction::triggered, this, &ScriptEditWindow::actStopTrajPlannerTrigged_SLOT);
    connect(clear, &QAction::triggered, this, &ScriptEditWindow::actClearConsoleTrigged_SLOT);
    m_status = new ScriptEditStatusBar;
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->addWidget(m_status, 1);
    if (m_engine) {
        connect(m_engine, &Engine::pyConsoleChanged_SIG, this, &ScriptEditWindow::pyConsoleMsg_SLOT);
        connect(m_engine, &Engine::pyStateChanged_SIG, this, &ScriptEditWindow::pyStateChanged_SLOT);
    }
    updateStatus();
    connect(m_edit->document(), &QTextDocument::modificationChanged, this, &ScriptEditWindow::updateTitle);
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, &ScriptEditWindow::updateStatus);
    setEditor(m_edit);
    askSavePath = [this](const QString &current) {
        return QFileDialog::getSaveFileName(this, tr("Save Script"), current, tr("Python (*.py)"));
    };
    updateTitle();
    if (!path.isEmpty())
        openFile(path);
}

bool ScriptEditWindow::openFile(const QString &path)
{
    QString text;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(this, tr("Open"), tr("Cannot read the file %1.").arg(path));
            return false;
        }
        text = QString::fromUtf8(file.readAll());
    }
    m_path = path;
    m_edit->setPlainText(text);
    m_edit->document()->setModified(false);
    updateTitle();
    return true;
}

bool ScriptEditWindow::save(bool saveAs)
{
    QString path = m_path;
    if (saveAs || path.isEmpty())
        path = askSavePath(m_path);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_edit->toPlainText().toUtf8()) < 0 || !file.commit()) {
        QMessageBox::warning(this, tr("Save"), tr("Cannot write the file %1.").arg(path));
        return false;
    }
    m_path = path;
    m_edit->document()->setModified(false);
    updateTitle();
    return true;
}

void ScriptEditWindow::updateTitle()
{
    const QString name = m_path.isEmpty() ? tr("untitled") : QFileInfo(m_path).fileName();
    m_status->setFileNameText(name);
    m_status->setFileNameToolTip(m_path);
    m_status->setModStateText(m_edit->document()->isModified() ? tr("Modified") : tr("Not Modified"));
    setWindowTitle(name + (m_edit->document()->isModified() ? QStringLiteral("*") : QString()) + QStringLiteral(" - ")
                   + tr("Kestrin\u2122 Python Script Editor"));
}

void ScriptEditWindow::closeEvent(QCloseEvent *event)
{
    if (m_edit->document()->isModified()) {
        const auto answer = QMessageBox::question(this, tr("Close"), tr("Save the changes?"),
                                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                                  QMessageBox::Save);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save(false))) {
            event->ignore();
            return;
        }
    }
    event->accept();
    Q_EMIT closed_SIG();
    TextEditorWindow::closeEvent(event);
}

QAction *ScriptEditWindow::menuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

QString ScriptEditWindow::statusText() const
{
    return m_status->runStateText();
}

void ScriptEditWindow::updateStatus()
{
    m_run->setEnabled(!m_running && !m_edit->document()->isEmpty());
    m_stop->setEnabled(m_running);
    m_edit->setReadOnly(m_running);
    if (!m_running)
        m_edit->refreshLineHighlight();
    m_status->setRunStateText(m_running ? tr("Running") : tr("Idle"));
}

void ScriptEditWindow::actRunTrigged_SLOT()
{
    // The engine runs the file: what is shown must be on disk first.
    if (!save(false) || m_edit->document()->isModified()) {
        QMessageBox::critical(this, tr("Error!"), tr("Document must be saved before running!"));
        return;
    }
    if (m_engine)
        Q_EMIT m_engine->startAct_SIG(ActId(ActType::editorScript, 0),
                                      ActSource(ActSourceType::scriptsEditorRunButton, 0), m_path);
}

void ScriptEditWindow::actStopTrigged_SLOT()
{
    if (m_engine)
        Q_EMIT m_engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0),
                                                   ActSource(ActSourceType::none, 0), ActStopReason::none));
}

void ScriptEditWindow::actStopTrajPlannerTrigged_SLOT()
{
    if (m_engine)
        Q_EMIT m_engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0),
                                                   ActSource(ActSourceType::none, 0), ActStopReason::none));
}

void ScriptEditWindow::actClearConsoleTrigged_SLOT()
{
    m_console->clear();
}

void ScriptEditWindow::pyConsoleMsg_SLOT(const QString &text)
{
    QTextCursor cursor = m_console->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_console->setTextCursor(cursor);
}

void ScriptEditWindow::pyStateChanged_SLOT(int state, int slotNr)
{
    if (slotNr != kEditorScriptSlot)
        return;
    const bool running = state != 0;
    if (running == m_running)
        return;
    m_running = running;
    updateStatus();
}
