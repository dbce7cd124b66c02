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
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QProgressBar>
#include <QSaveFile>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

GCodeEditWindow::GCodeEditWindow(QWidget *parent) : TextEditorWindow(parent)
{
    setObjectName(QStringLiteral("GCodeEditWindow"));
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
    QMenu *file = menuBar()->addMenu(QString());
    file->setObjectName(QStringLiteral("menuFile"));
    QAction *newAction = addMenuAction(file, "actionNew", QStringLiteral("Ctrl+N"), true);
    QAction *open = addMenuAction(file, "actionOpen", QStringLiteral("Ctrl+O"), true);
    file->addSeparator();
    m_save = addMenuAction(file, "actionSave", QStringLiteral("Ctrl+S"), false);
    m_saveAs = addMenuAction(file, "actionSave_As", QStringLiteral("Ctrl+Shift+S"), false);
    file->addSeparator();
    QAction *close = addMenuAction(file, "actionClose", QString(), true);
    QMenu *edit = menuBar()->addMenu(QString());
    edit->setObjectName(QStringLiteral("menuEdit"));
    m_undo = addMenuAction(edit, "actionUndo", QStringLiteral("Ctrl+Z"), false);
    m_redo = addMenuAction(edit, "actionRedo", QStringLiteral("Ctrl+Y"), false);
    edit->addSeparator();
    m_cut = addMenuAction(edit, "actionCut", QStringLiteral("Ctrl+X"), false);
    m_copy = addMenuAction(edit, "actionCopy", QStringLiteral("Ctrl+C"), false);
    m_paste = addMenuAction(edit, "actionPaste", QStringLiteral("Ctrl+V"), true);
    m_delete = addMenuAction(edit, "actionDelete", QStringLiteral("Del"), false);
    edit->addSeparator();
    m_selectAll = addMenuAction(edit, "actionSelect_All", QStringLiteral("Ctrl+A"), true);
    m_find = addMenuAction(edit, "actionFind", QStringLiteral("Ctrl+F"), false);
    QMenu *config = menuBar()->addMenu(QString());
    config->setObjectName(QStringLiteral("menuConfiguratuib"));
    m_lineNumbers = addMenuAction(config, "actionLine_numbers", QString(), true);
    m_lineNumbers->setCheckable(true);
    QAction *font = addMenuAction(config, "actionFont", QString(), true);
    retranslate();

    connect(newAction, &QAction::triggered, this, &GCodeEditWindow::newFile_SLOT);
    connect(open, &QAction::triggered, this, qOverload<>(&GCodeEditWindow::openGCodeFile_SLOT));
    connect(m_save, &QAction::triggered, this, [this] { saveFile_SLOT(false); });
    connect(m_saveAs, &QAction::triggered, this, [this] { saveFile_SLOT(true); });
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(m_undo, &QAction::triggered, m_edit, &QPlainTextEdit::undo);
    connect(m_redo, &QAction::triggered, m_edit, &QPlainTextEdit::redo);
    const auto pasteFollows = [this] {
        m_paste->setEnabled(m_edit->canPaste());
    };
    connect(m_cut, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->cut();
        pasteFollows();
    });
    connect(m_copy, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->copy();
        pasteFollows();
    });
    connect(m_paste, &QAction::triggered, this, [this, pasteFollows] {
        m_edit->paste();
        pasteFollows();
    });
    connect(m_delete, &QAction::triggered, this, [this] { m_edit->textCursor().removeSelectedText(); });
    connect(m_selectAll, &QAction::triggered, m_edit, &QPlainTextEdit::selectAll);
    connect(m_find, &QAction::triggered, this, &TextEditorWindow::openSearchDialog);
    connect(m_lineNumbers, &QAction::triggered, m_edit, &TextEdit::showLineNumber_SLOT);
    connect(font, &QAction::triggered, this, &GCodeEditWindow::changeFont_SLOT);
    connect(m_edit, &QPlainTextEdit::copyAvailable, m_cut, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::copyAvailable, m_copy, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::copyAvailable, m_delete, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::undoAvailable, m_undo, &QAction::setEnabled);
    connect(m_edit, &QPlainTextEdit::redoAvailable, m_redo, &QAction::setEnabled);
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

QAction *GCodeEditWindow::addMenuAction(QMenu *menu, const char *name, const QString &shortcut, bool enabled)
{
    auto *action = new QAction(this);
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
    // The highlighter colouring lines it had left for a later turn: Qt tells that as a change of
    // the contents, but nothing of the text changed.
    if (m_highlighter->isColouringWaitingLines())
        return;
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
    setWindowTitle(path.isEmpty() ? tr("GCode Editor")
                                  : QFileInfo(path).fileName() + QStringLiteral(" - ") + tr("GCode Editor"));
}

void GCodeEditWindow::retranslate()
{
    // The editor is kept for the whole run: made in one language, it shows the one chosen since.
    setTitleFor(m_path);
    const struct
    {
        const char *name;
        const char *text;
    } texts[] = {
            {"menuFile", QT_TR_NOOP("File")},
            {"actionNew", QT_TR_NOOP("New")},
            {"actionOpen", QT_TR_NOOP("Open")},
            {"actionSave", QT_TR_NOOP("Save")},
            {"actionSave_As", QT_TR_NOOP("Save As...")},
            {"actionClose", QT_TR_NOOP("Close")},
            {"menuEdit", QT_TR_NOOP("Edit")},
            {"actionUndo", QT_TR_NOOP("Undo")},
            {"actionRedo", QT_TR_NOOP("Redo")},
            {"actionCut", QT_TR_NOOP("Cut")},
            {"actionCopy", QT_TR_NOOP("Copy")},
            {"actionPaste", QT_TR_NOOP("Paste")},
            {"actionDelete", QT_TR_NOOP("Delete")},
            {"actionSelect_All", QT_TR_NOOP("Select All")},
            {"actionFind", QT_TR_NOOP("Find")},
            {"menuConfiguratuib", QT_TR_NOOP("Configuration")},
            {"actionLine_numbers", QT_TR_NOOP("Line numbers")},
            {"actionFont", QT_TR_NOOP("Font")},
    };
    for (const auto &t : texts) {
        if (auto *menu = menuBar()->findChild<QMenu *>(QLatin1String(t.name)))
            menu->setTitle(tr(t.text));
        else if (QAction *action = menuAction(QLatin1String(t.name)))
            action->setText(tr(t.text));
    }
}

void GCodeEditWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    TextEditorWindow::changeEvent(event);
}

void GCodeEditWindow::openGCodeFile_SLOT()
{
    openGCodeFile_SLOT(QString());
}

// What the worker thread makes of a file: its text and what a save would change of it, or why it
// is not taken.
struct GCodeEditWindow::ReadOutcome
{
    bool ok = false;
    bool report = false; // a refusal the operator is told of (a file that does not open is not)
    QString reason;
    QString text;
    QString untouchedChanges;
};

namespace {

// The longest line of the text as the editor cuts it into lines, with the line's number (from 1).
QPair<int, int> longestLine(const QString &text)
{
    int longest = 0;
    int longestNumber = 1;
    int start = 0;
    int number = 1;
    const int n = text.size();
    for (int i = 0; i <= n; ++i) {
        const ushort c = i < n ? text.at(i).unicode() : ushort('\n');
        if (c != '\n' && c != '\r' && c != QChar::ParagraphSeparator && c != 0xfdd0 && c != 0xfdd1)
            continue;
        if (i - start > longest) {
            longest = i - start;
            longestNumber = number;
        }
        // CR LF ends one line.
        if (c == '\r' && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
        ++number;
    }
    return {longest, longestNumber};
}

// Runs on a worker thread: touches nothing but the file and its own values.
GCodeEditWindow::ReadOutcome readProgramText(const QString &path)
{
    GCodeEditWindow::ReadOutcome out;
    const boundedfile::Result read = boundedfile::read(path, GCodeInterpreter::kMaxProgramFileBytes);
    switch (read.status) {
    case boundedfile::Status::Ok:
        break;
    case boundedfile::Status::Missing:
    case boundedfile::Status::OpenFailed:
        return out;
    default:
        out.report = true;
        out.reason = boundedfile::reasonText(read, GCodeInterpreter::kMaxProgramFileBytes);
        return out;
    }
    // Text only: the editor would show, and a save would write, something else than the file.
    EditorText::Decoded text = EditorText::decode(read.bytes);
    if (!text.ok) {
        out.report = true;
        out.reason = text.reason;
        return out;
    }
    const QPair<int, int> longest = longestLine(text.text);
    if (longest.first > GCodeEditWindow::kMaxLineChars) {
        out.report = true;
        out.reason = GCodeEditWindow::tr("Line %1 holds %2 characters; the editor takes lines of at most %3.")
                             .arg(longest.second)
                             .arg(longest.first)
                             .arg(GCodeEditWindow::kMaxLineChars);
        return out;
    }
    out.untouchedChanges = EditorText::untouchedChanges(read.bytes);
    out.text = std::move(text.text);
    out.ok = true;
    return out;
}

// A file of at most this size is read on the GUI thread: it is in the editor within milliseconds.
constexpr qint64 kReadAtOnceBytes = 32 * 1024;

// Text put into the editor in one go: a few thousand lines, cut after a line end (never between
// the CR and LF of one).
constexpr int kFillChunkChars = 32 * 1024;
// The time the GUI thread fills for before the event loop turns again.
constexpr int kFillSliceMs = 20;

// A document of at most this many lines is emptied at once (a few milliseconds); a larger one
// leaves the editor with its document and is emptied in steps.
constexpr int kEmptyAtOnceLines = 20000;

int chunkEnd(const QString &text, int from)
{
    const int n = text.size();
    int i = from + kFillChunkChars;
    if (i >= n)
        return n;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            return i + 1;
        if (c == QLatin1Char('\r') && (i + 1 >= n || text.at(i + 1) != QLatin1Char('\n')))
            return i + 1;
    }
    return n;
}

// Empties a document that no editor shows any more from its end, a few milliseconds at a time, and
// deletes it once empty. Its signals are blocked, so its highlighter and the window hear nothing
// of it; with undo on, the removed text stays where it is until the end instead of the rest being
// copied together after every step.
class DocumentDrop : public QObject
{
public:
    DocumentDrop(QTextDocument *document, QObject *owner) : QObject(owner), m_document(document)
    {
        document->setParent(this);
        document->blockSignals(true);
        document->setUndoRedoEnabled(true);
        m_step.setInterval(0);
        connect(&m_step, &QTimer::timeout, this, &DocumentDrop::step);
        m_step.start();
    }

private:
    static constexpr int kLinesAtOnce = 2000;
    static constexpr int kStepMs = 10;

    void step()
    {
        QElapsedTimer slice;
        slice.start();
        while (m_document->blockCount() > 1 && slice.elapsed() < kStepMs) {
            QTextCursor cursor(m_document->findBlockByNumber(qMax(0, m_document->blockCount() - kLinesAtOnce)));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        if (m_document->blockCount() <= 1) {
            m_step.stop();
            deleteLater();
        }
    }

    QTextDocument *m_document;
    QTimer m_step;
};

} // namespace

struct GCodeEditWindow::Load
{
    QString path;
    QFutureWatcher<ReadOutcome> reader;
    std::unique_ptr<QMessageBox> busy;
    // Set once the editor is being filled: what it holds is then part of the file.
    bool filling = false;
    // Save, Save As and Find before the load: a load that puts nothing in gives them back.
    bool saveWasEnabled = false;
    bool saveAsWasEnabled = false;
    bool findWasEnabled = false;
    QString text;
    int at = 0;
    QString untouchedChanges;
    QTimer step;
};

GCodeEditWindow::~GCodeEditWindow() = default;

void GCodeEditWindow::openGCodeFile_SLOT(const QString &given)
{
    // Another file asked for while one loads: it replaces that one.
    cancelLoad();
    if (m_save->isEnabled() && !maybeSave())
        return;
    const QString path = given.isEmpty() ? askOpenPath() : given;
    if (path.isEmpty()) {
        show();
        raise();
        activateWindow();
        return;
    }
    m_load = std::make_unique<Load>();
    m_load->path = path;
    auto *busy = new QMessageBox(QMessageBox::NoIcon, tr("Loading GCode File"), tr("Loading GCode File. Please wait."),
                                 QMessageBox::NoButton);
    // A message box blocks every other window by default: the main window, its E-stop too, would
    // take no click for the whole load.
    busy->setWindowModality(Qt::NonModal);
    m_load->busy.reset(busy);
    // Escape or the close button of the box closes the editor, as its own would; after the box's
    // own handling, since the close deletes the box.
    connect(
            busy, &QDialog::finished, this, [this] { close(); }, Qt::QueuedConnection);
    QWidget *buttonRow = nullptr;
    if (auto *grid = qobject_cast<QGridLayout *>(busy->layout())) {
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
    busy->show();
    if (buttonRow)
        buttonRow->hide();
    holdEditing();
    m_load->step.setSingleShot(true);
    m_load->step.setInterval(0);
    connect(&m_load->step, &QTimer::timeout, this, &GCodeEditWindow::fillStep);
    // A small file is read and put in at once, as the operator expects of a few lines (the first
    // step of the filling takes the whole of it); so is a file the read refuses unread.
    const qint64 size = QFileInfo(path).size();
    if (boundedfile::check(path) != boundedfile::Status::Ok || size <= kReadAtOnceBytes
        || size > GCodeInterpreter::kMaxProgramFileBytes) {
        readDone(readProgramText(path));
        return;
    }
    // The window shows what it holds until the file is read; nothing in it is edited meanwhile.
    if (!isVisible())
        show();
    connect(&m_load->reader, &QFutureWatcherBase::finished, this, [this] {
        if (m_load && !m_load->filling)
            readDone(m_load->reader.result());
    });
    m_load->reader.setFuture(QtConcurrent::run([path] { return readProgramText(path); }));
}

void GCodeEditWindow::readDone(ReadOutcome outcome)
{
    if (!outcome.ok) {
        // The path, the title and the text stay as they were.
        const QString path = m_load->path;
        releaseEditing();
        m_load.reset();
        if (outcome.report)
            reportRefusal(tr("Open file"), tr("Can't open file: '%1'").arg(QDir::toNativeSeparators(path)),
                          outcome.reason);
        show();
        raise();
        activateWindow();
        return;
    }
    m_load->filling = true;
    m_load->text = std::move(outcome.text);
    m_load->untouchedChanges = outcome.untouchedChanges;
    m_path = m_load->path;
    setTitleFor(m_path);
    // No change is the operator's until the whole file is in.
    disconnect(m_edit->document(), &QTextDocument::contentsChanged, this, &GCodeEditWindow::saveEnable_SLOT);
    m_save->setEnabled(false);
    m_untouchedChanges.clear();
    emptyEditor();
    m_edit->document()->setUndoRedoEnabled(false);
    fillStep();
}

void GCodeEditWindow::fillStep()
{
    if (!m_load || !m_load->filling)
        return;
    Load &load = *m_load;
    QElapsedTimer slice;
    slice.start();
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    while (load.at < load.text.size()) {
        const int end = chunkEnd(load.text, load.at);
        cursor.insertText(load.text.mid(load.at, end - load.at));
        load.at = end;
        if (slice.elapsed() >= kFillSliceMs)
            break;
    }
    if (load.at < load.text.size())
        load.step.start();
    else
        finishLoad();
}

void GCodeEditWindow::finishLoad()
{
    QTextDocument *document = m_edit->document();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    m_edit->moveCursor(QTextCursor::Start);
    m_untouchedChanges = m_load->untouchedChanges;
    releaseEditing();
    m_load.reset();
    m_find->setEnabled(true);
    m_saveAs->setEnabled(true);
    m_save->setEnabled(false);
    trackChanges();
    show();
    raise();
    activateWindow();
}

void GCodeEditWindow::cancelLoad()
{
    if (!m_load)
        return;
    const bool filling = m_load->filling;
    releaseEditing();
    m_load.reset();
    if (filling) {
        // Part of a file must never be saved over it.
        emptyEditor();
        m_edit->document()->setUndoRedoEnabled(true);
        m_untouchedChanges.clear();
        m_path.clear();
        setTitleFor(m_path);
        m_find->setEnabled(false);
        m_saveAs->setEnabled(false);
        m_save->setEnabled(false);
        trackChanges();
    }
}

void GCodeEditWindow::holdEditing()
{
    m_load->saveWasEnabled = m_save->isEnabled();
    m_load->saveAsWasEnabled = m_saveAs->isEnabled();
    m_load->findWasEnabled = m_find->isEnabled();
    m_edit->setEnabled(false);
    for (QAction *a : {m_save, m_saveAs, m_undo, m_redo, m_cut, m_copy, m_paste, m_delete, m_selectAll, m_find})
        a->setEnabled(false);
}

void GCodeEditWindow::releaseEditing()
{
    if (!m_load->filling) {
        m_save->setEnabled(m_load->saveWasEnabled);
        m_saveAs->setEnabled(m_load->saveAsWasEnabled);
        m_find->setEnabled(m_load->findWasEnabled);
    }
    const bool selection = m_edit->textCursor().hasSelection();
    m_cut->setEnabled(selection);
    m_copy->setEnabled(selection);
    m_delete->setEnabled(selection);
    m_undo->setEnabled(m_edit->document()->isUndoAvailable());
    m_redo->setEnabled(m_edit->document()->isRedoAvailable());
    m_paste->setEnabled(m_edit->canPaste());
    m_selectAll->setEnabled(true);
    m_edit->setEnabled(true);
    m_edit->setFocus();
}

void GCodeEditWindow::emptyEditor()
{
    QTextDocument *old = m_edit->document();
    if (old->blockCount() <= kEmptyAtOnceLines) {
        m_edit->clear();
        return;
    }
    auto *fresh = new QTextDocument(m_edit);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    m_highlighter->stopColouring();
    old->disconnect(this);
    // The editor would delete a document of its own at once.
    old->setParent(nullptr);
    m_edit->setDocument(fresh);
    fresh->setDefaultFont(old->defaultFont());
    m_highlighter = new GCodeEditorHighlighter(fresh);
    m_edit->updateLineNumberAreaWidth();
    new DocumentDrop(old, this);
}

bool GCodeEditWindow::saveFile_SLOT()
{
    return saveFile_SLOT(false);
}

bool GCodeEditWindow::saveFile_SLOT(bool saveAs)
{
    // The editor holds part of a file, or the one it showed before, until a load is done.
    if (m_load)
        return false;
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
    cancelLoad();
    if (m_save->isEnabled() && !maybeSave())
        return;
    emptyEditor();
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
    cancelLoad();
    if (!m_save->isEnabled() || maybeSave()) {
        saveSettings();
        // The text is gone, so the path goes with it: a window shown again for a file it then
        // refuses must not save what is typed into it over the file it showed before.
        emptyEditor();
        m_untouchedChanges.clear();
        m_path.clear();
        setTitleFor(m_path);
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
