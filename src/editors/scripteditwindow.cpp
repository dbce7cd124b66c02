#include "editors/scripteditwindow.h"

#include "editors/pythonhighlighter.h"
#include "editors/textedit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

ScriptEditWindow::ScriptEditWindow(QWidget *parent, const QString &path) : TextEditorWindow(parent)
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
    m_edit = new TextEdit(editorHolder);
    m_edit->setObjectName(QStringLiteral("codeEditor"));
    m_edit->showLineNumber_SLOT(true);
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
    new SyntaxHighlighter(m_edit->document());

    menuBar()->setObjectName(QStringLiteral("menubar"));
    QMenu *file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    const auto add = [this, file](const char *name, const QString &text, const QString &shortcut) {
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
    connect(m_edit->document(), &QTextDocument::modificationChanged, this, &ScriptEditWindow::updateTitle);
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
