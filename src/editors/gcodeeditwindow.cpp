#include "editors/gcodeeditwindow.h"

#include "base/boundedfile.h"
#include "base/ui/fonttext.h"
#include "config/datapaths.h"
#include "config/ui/fileloader.h"
#include "editors/editortext.h"
#include "editors/textedit.h"
#include "interpreter/gcodeinterpreter.h"
#include "screen/gcodehighlighter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSaveFile>
#include <QSettings>
#include <QTextDocument>
#include <QVBoxLayout>

GCodeEditWindow::GCodeEditWindow(QWidget *parent) : TextEditorWindow(parent)
{
    setObjectName(QStringLiteral("GCodeEditWindow"));
    setWindowTitle(tr("GCode Editor"));
    resize(624, 528);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_edit = new TextEdit(central);
    m_edit->setObjectName(QStringLiteral("plainTextEdit"));
    layout->addWidget(m_edit);
    setCentralWidget(central);
    m_highlighter = new GCodeEditorHighlighter(m_edit->document());

    menuBar()->setObjectName(QStringLiteral("menubar"));
    QMenu *file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    QAction *newAction = addMenuAction(file, "actionNew", tr("New"), QStringLiteral("Ctrl+N"), true);
    QAction *open = addMenuAction(file, "actionOpen", tr("Open"), QStringLiteral("Ctrl+O"), true);
    file->addSeparator();
    m_save = addMenuAction(file, "actionSave", tr("Save"), QStringLiteral("Ctrl+S"), false);
    m_saveAs = addMenuAction(file, "actionSave_As", tr("Save As..."), QStringLiteral("Ctrl+Shift+S"), false);
    file->addSeparator();
    QAction *close = addMenuAction(file, "actionClose", tr("Close"), QString(), true);
    QMenu *edit = menuBar()->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    QAction *undo = addMenuAction(edit, "actionUndo", tr("Undo"), QStringLiteral("Ctrl+Z"), false);
    QAction *redo = addMenuAction(edit, "actionRedo", tr("Redo"), QStringLiteral("Ctrl+Y"), false);
    edit->addSeparator();
    QAction *cut = addMenuAction(edit, "actionCut", tr("Cut"), QStringLiteral("Ctrl+X"), false);
    QAction *copy = addMenuAction(edit, "actionCopy", tr("Copy"), QStringLiteral("Ctrl+C"), false);
    m_paste = addMenuAction(edit, "actionPaste", tr("Paste"), QStringLiteral("Ctrl+V"), true);
    QAction *del = addMenuAction(edit, "actionDelete", tr("Delete"), QStringLiteral("Del"), false);
    edit->addSeparator();
    QAction *all = addMenuAction(edit, "actionSelect_All", tr("Select All"), QStringLiteral("Ctrl+A"), true);
    m_find = addMenuAction(edit, "actionFind", tr("Find"), QStringLiteral("Ctrl+F"), false);
    QMenu *config = menuBar()->addMenu(tr("Configuration"));
    config->setObjectName(QStringLiteral("menuConfiguratuib"));
    m_lineNumbers = addMenuAction(config, "actionLine_numbers", tr("Line numbers"), QString(), true);
    m_lineNumbers->setCheckable(true);
    QAction *font = addMenuAction(config, "actionFont", tr("Font"), QString(), true);

    connect(newAction, &QAction::triggered, this, &GCodeEditWindow::newFile_SLOT);
    connect(open, &QAction::triggered, this, qOverload<>(&GCodeEditWindow::openGCodeFile_SLOT));
    connect(m_save, &QAction::triggered, this, [this] { saveFile_SLOT(false); });
    connect(m_saveAs, &QAction::triggered, this, [this] { saveFile_SLOT(true); });
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(undo, &QAction::triggered, m_edit, &QPlainTextEdit::undo);
    connect(redo, &QAction::triggered, m_edit, &QPlainTextEdit::redo);
    const auto pasteFollows = [this] {
        m_paste->setEnabled(m_edit->canPaste());
    };
    connect(cut, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->cut();
        pasteFollows();
    });
    connect(copy, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->copy();
        pasteFollows();
    });
    connect(m_paste, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->paste();
        pasteFollows();
    });
    connect(del, &QAction::triggered, this, [this] { m_edit->textCursor().removeSelectedText(); });
    connect(all, &QAction::triggered, m_edit, &QPlainTextEdit::selectAll);
    connect(m_find, &QAction::triggered, this, &TextEditorWindow::openSearchDialog);
    connect(m_lineNumbers, &QAction::triggered, m_edit, &TextEdit::showLineNumber_SLOT);
    connect(font, &QAction::triggered, this, &GCodeEditWindow::changeFont_SLOT);
    connect(m_edit, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::copyAvailable, del, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    trackChanges();
    setEditor(m_edit);

    askOpenPath = [] {
        FileLoader loader;
        return loader.openFile(tr("Open file"),
                               QStringLiteral("G-Code (*.nc *.ngc *.tap);;Image (*.jpg *.jpeg *.bmp *.png *.gif);;"
                                              "Text (*.txt);;All (*.*)"),
                               QStringLiteral("OpenFlt"));
    };
    askSavePath = [this](const QString &current) {
        return QFileDialog::getSaveFileName(this, tr("Save G-Code"), current, tr("G-Code (*.nc *.ngc *.tap)"));
    };
    reportRefusal = [this](const QString &title, const QString &text, const QString &reason) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
    };
    askWriteChanges = [this](const QString &path, const QString &changes) {
        QMessageBox box(QMessageBox::Question, tr("Save file"),
                        tr("'%1' was read with characters that a save writes differently: %2.")
                                .arg(QDir::toNativeSeparators(path), changes),
                        QMessageBox::Save | QMessageBox::Cancel, this);
        box.setInformativeText(tr("Save it anyway?"));
        box.setDefaultButton(QMessageBox::Save);
        return box.exec() == QMessageBox::Save;
    };
    askMaybeSave = [] {
        QMessageBox box;
        box.setText(tr("The document has been modified."));
        box.setInformativeText(tr("Do you want to save your changes?"));
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        return box.exec();
    };
}

QAction *GCodeEditWindow::addMenuAction(QMenu *menu, const char *name, const QString &text, const QString &shortcut,
                                        bool enabled)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setEnabled(enabled);
    menu->addAction(action);
    return action;
}

QAction *GCodeEditWindow::menuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

void GCodeEditWindow::trackChanges()
{
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, &GCodeEditWindow::saveEnable_SLOT,
            Qt::UniqueConnection);
}

void GCodeEditWindow::saveEnable_SLOT()
{
    if (!m_save->isEnabled()) {
        m_save->setEnabled(true);
        disconnect(m_edit->document(), &QTextDocument::contentsChanged, this, &GCodeEditWindow::saveEnable_SLOT);
    }
    if (!m_saveAs->isEnabled())
        m_saveAs->setEnabled(true);
}

bool GCodeEditWindow::maybeSave()
{
    switch (askMaybeSave()) {
    case QMessageBox::Save:
        return saveFile_SLOT(false);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void GCodeEditWindow::setTitleFor(const QString &path)
{
    setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - ") + tr("GCode Editor"));
}

void GCodeEditWindow::openGCodeFile_SLOT()
{
    openGCodeFile_SLOT(QString());
}

void GCodeEditWindow::openGCodeFile_SLOT(const QString &given)
{
    if (m_save->isEnabled() && !maybeSave())
        return;
    const QString path = given.isEmpty() ? askOpenPath() : given;
    // The loader's rule: a regular file of at most the size the loader takes, checked and read
    // before the busy box shows. A file that does not open is not reported, the others are.
    const boundedfile::Result read = path.isEmpty() ? boundedfile::Result{boundedfile::Status::Missing, {}, {}}
                                                    : boundedfile::read(path, GCodeInterpreter::kMaxProgramFileBytes);
    switch (read.status) {
    case boundedfile::Status::Ok:
    case boundedfile::Status::Missing:
    case boundedfile::Status::OpenFailed:
        break;
    default:
        reportRefusal(tr("Open file"), tr("Can't open file: '%1'").arg(QDir::toNativeSeparators(path)),
                      boundedfile::reasonText(read, GCodeInterpreter::kMaxProgramFileBytes));
        break;
    }
    // Text only: the editor would show, and a save would write, something else than the file.
    EditorText::Decoded text;
    if (read.ok()) {
        text = EditorText::decode(read.bytes);
        if (!text.ok)
            reportRefusal(tr("Open file"), tr("Can't open file: '%1'").arg(QDir::toNativeSeparators(path)),
                          text.reason);
    }
    // The path and title change only once the file has been read.
    if (text.ok) {
        QMessageBox busy(QMessageBox::NoIcon, tr("Loading GCode File"), tr("Loading GCode File. Please wait."),
                         QMessageBox::NoButton);
        QWidget *buttonRow = nullptr;
        if (auto *grid = qobject_cast<QGridLayout *>(busy.layout())) {
            // The button row leaves the layout; the box keeps its button widget (it adds an OK
            // button to it when shown), hidden.
            if (QLayoutItem *last = grid->takeAt(grid->count() - 1)) {
                buttonRow = last->widget();
                delete last;
            }
            auto *bar = new QProgressBar;
            bar->setRange(0, 0);
            bar->setValue(0);
            bar->setTextVisible(false);
            grid->addWidget(bar, grid->rowCount(), 0, 1, grid->columnCount());
        }
        busy.show();
        if (buttonRow)
            buttonRow->hide();
        QCoreApplication::processEvents();
        m_path = path;
        setTitleFor(path);
        m_edit->setPlainText(text.text);
        text.text.clear();
        m_untouchedChanges = EditorText::untouchedChanges(read.bytes, m_edit->document());
        m_find->setEnabled(true);
        m_saveAs->setEnabled(true);
        m_save->setEnabled(false);
        trackChanges();
        busy.close();
    }
    show();
    raise();
    activateWindow();
}

bool GCodeEditWindow::saveFile_SLOT()
{
    return saveFile_SLOT(false);
}

bool GCodeEditWindow::saveFile_SLOT(bool saveAs)
{
    QString path = m_path;
    if (saveAs || path.isEmpty())
        path = askSavePath(m_path);
    if (path.isEmpty())
        return false;
    if (!m_untouchedChanges.isEmpty() && !askWriteChanges(m_path, m_untouchedChanges))
        return false;
    // Written beside and moved over the old file once whole: a failed write leaves the old file.
    QSaveFile file(path);
    const QByteArray bytes = EditorText::encode(m_edit->document());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reportRefusal(tr("Save file"), tr("Can't save file: '%1'").arg(QDir::toNativeSeparators(path)),
                      file.errorString());
        return false;
    }
    m_untouchedChanges.clear();
    m_path = path;
    setTitleFor(path);
    m_edit->document()->setModified(false);
    m_save->setEnabled(false);
    trackChanges();
    return true;
}

void GCodeEditWindow::newFile_SLOT()
{
    if (m_save->isEnabled() && !maybeSave())
        return;
    m_edit->clear();
    m_untouchedChanges.clear();
    m_save->setEnabled(false);
    m_saveAs->setEnabled(false);
    m_path.clear();
    trackChanges();
}

void GCodeEditWindow::changeFont_SLOT()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_edit->document()->defaultFont(), this, QString());
    if (ok)
        m_edit->document()->setDefaultFont(font);
}

void GCodeEditWindow::focusInEvent(QFocusEvent *event)
{
    m_paste->setEnabled(m_edit->canPaste());
    TextEditorWindow::focusInEvent(event);
}

void GCodeEditWindow::closeEvent(QCloseEvent *event)
{
    if (!m_save->isEnabled() || maybeSave()) {
        saveSettings();
        // The text is gone, so the path goes with it: a window shown again for a file it then
        // refuses must not save what is typed into it over the file it showed before.
        m_edit->clear();
        m_untouchedChanges.clear();
        m_path.clear();
        setWindowTitle(tr("GCode Editor"));
        event->accept();
        TextEditorWindow::closeEvent(event);
    } else {
        event->ignore();
    }
}

void GCodeEditWindow::showEvent(QShowEvent *event)
{
    loadSettings();
    m_highlighter->reloadStyle();
    m_save->setEnabled(false);
    trackChanges();
    TextEditorWindow::showEvent(event);
}

QString GCodeEditWindow::settingsGroup() const
{
    return QStringLiteral("GCodeEditWindow_") + currentProfileName();
}

void GCodeEditWindow::loadSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    QFont font;
    if (fontFromText(settings.value(QStringLiteral("font")).toString(), font))
        m_edit->document()->setDefaultFont(font);
    const bool numbers = settings.value(QStringLiteral("lineNumber"), false).toBool();
    m_lineNumbers->setChecked(numbers);
    m_edit->showLineNumber_SLOT(numbers);
    settings.endGroup();
}

void GCodeEditWindow::saveSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("font"), m_edit->document()->defaultFont().toString());
    settings.setValue(QStringLiteral("lineNumber"), m_lineNumbers->isChecked());
    settings.endGroup();
}
