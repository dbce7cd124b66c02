// Both editors and the bytes of the files they open and save: a file with a NUL byte or bytes
// that are no UTF-8 is refused with the reason (before, the text stopped at the first NUL and a
// save wrote the cut text back); a save writes back every byte the operator did not touch, or
// asks first where it would not (line ends, a byte order mark); a save that fails says so with the
// path and the reason. Real windows offscreen, real files in a temporary folder.
#include "editors/codeeditor.h"
#include "editors/gcodeeditwindow.h"
#include "editors/scripteditwindow.h"
#include "engine/enginerig.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Answers every message box: a question with `question` (Save or Cancel), anything else with
// OK; keeps "title|text|informative text" of each.
class EditorBytesBoxes
{
public:
    explicit EditorBytesBoxes(QMessageBox::StandardButton question = QMessageBox::Save) : m_question(question)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                texts << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|')
                                 + box->informativeText();
                if (!pictures.isEmpty())
                    box->grab().save(testutil::artefactPath(pictures.takeFirst()));
                QAbstractButton *button = box->button(m_question);
                if (!button)
                    button = box->button(QMessageBox::Ok);
                if (button)
                    button->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }
    QStringList texts;
    // File names of pictures of the next boxes, in order.
    QStringList pictures;

private:
    QMessageBox::StandardButton m_question;
    QTimer m_timer;
};

struct HostileFile
{
    const char *what;
    QByteArray bytes;
    QString reason;
};

QString nulReason(int line)
{
    return QStringLiteral("It holds a NUL byte (line %1): it is no text file.").arg(line);
}

QString notUtf8Reason(int line)
{
    return QStringLiteral("It is not UTF-8 text: line %1 holds bytes that are no UTF-8 characters.").arg(line);
}

QList<HostileFile> hostileFiles()
{
    // A megabyte of binary: its first NUL decides the line named.
    QByteArray binary(1 << 20, '\0');
    QRandomGenerator random(66);
    for (char &c : binary)
        c = char(random.bounded(1, 256));
    binary[4000] = '\0';
    const int binaryLine = int(binary.left(4000).count('\n')) + 1;
    return {
            {"the program with NUL bytes", QByteArray("G0 X1\nG1 X2 F100\n\0\0hidden after nul\nG1 X3\nM30\n", 45),
             nulReason(3)},
            {"a script with a NUL", QByteArray("print(1)\n\0print(2)\n", 19), nulReason(2)},
            {"a binary file", binary, nulReason(binaryLine)},
            {"Latin-1", QByteArray("G1 X1\n(Fr\xe4se)\nM30\n"), notUtf8Reason(2)},
            {"a sequence cut short at the end", QByteArray("G1 X1\nM30 \xe2\x82"), notUtf8Reason(2)},
            {"a sequence cut short before a line feed", QByteArray("G1 X1\n\xe2\x82\nM30\n"), notUtf8Reason(2)},
            {"an overlong slash", QByteArray("G0 X1\nG1 X2\n\xc0\xaf\n"), notUtf8Reason(3)},
            {"an encoded surrogate", QByteArray("\xed\xa0\x80\n"), notUtf8Reason(1)},
            {"a lone continuation byte", QByteArray("x = 1\x80\n"), notUtf8Reason(1)},
    };
}

// Files whose every byte a save writes back: after the operator adds "M30" at the end, the file
// is the old bytes and "M30".
QList<QPair<const char *, QByteArray>> faithfulFiles()
{
    return {
            {"no-break spaces and tabs", QByteArray("G1 X1\t; a\xc2\xa0"
                                                    "b\nG0 Z5\n")},
            {"a byte order mark inside", QByteArray("G0 \xef\xbb\xbfZ5\n")},
            {"no line feed at the end", QByteArray("G0 X1")},
            {"empty lines at the end", QByteArray("G0 X1\n\n\n")},
            {"characters beyond the basic plane", QByteArray("(\xf0\x9f\x94\xa7 tool)\n")},
            {"an empty file", QByteArray()},
    };
}

struct ChangedFile
{
    const char *what;
    QByteArray bytes;
    QByteArray saved; // after "M30" was added at the end
    QString changes;
};

QList<ChangedFile> changedFiles()
{
    const QString lineEnds = QStringLiteral("line ends CR LF or CR are written as LF");
    return {
            {"CR LF line ends", QByteArray("G1 X1\r\nG0 Z5\r\n"), QByteArray("G1 X1\nG0 Z5\nM30"), lineEnds},
            {"CR line ends", QByteArray("G1 X1\rG0 Z5\r"), QByteArray("G1 X1\nG0 Z5\nM30"), lineEnds},
            {"a byte order mark", QByteArray("\xef\xbb\xbfG1 X1\n"), QByteArray("G1 X1\nM30"),
             QStringLiteral("the byte order mark at the start is left out")},
            {"a line separator", QByteArray("G1 X1\xe2\x80\xa8G0 Z5\n"), QByteArray("G1 X1\nG0 Z5\nM30"),
             QStringLiteral("Unicode line and paragraph separators are written as LF")},
            {"a byte order mark and CR LF", QByteArray("\xef\xbb\xbfG1 X1\r\n"), QByteArray("G1 X1\nM30"),
             lineEnds + QStringLiteral("; the byte order mark at the start is left out")},
    };
}

void typeAtEnd(QPlainTextEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

// A G-code editor whose dialogs are recorded; the refusal and the question are the window's own
// hooks.
struct RecordedGCodeEditor
{
    RecordedGCodeEditor()
    {
        window.reportRefusal = [this](const QString &title, const QString &text, const QString &reason) {
            reports << title + QLatin1Char('|') + text + QLatin1Char('|') + reason;
        };
        window.askMaybeSave = [] {
            return int(QMessageBox::Discard);
        };
        window.askWriteChanges = [this](const QString &path, const QString &changes) {
            questions << path + QLatin1Char('|') + changes;
            return writeChanges;
        };
        window.show();
    }
    GCodeEditWindow window;
    QStringList reports;
    QStringList questions;
    bool writeChanges = true;
};

} // namespace

TEST(EditorBytes, TheGCodeEditorRefusesANulByteAndBytesThatAreNoUtf8)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G0 X9\n"));
    RecordedGCodeEditor e;
    e.window.openGCodeFile_SLOT(program);
    ASSERT_EQ(e.window.filePath(), program);
    for (const HostileFile &c : hostileFiles()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("hostile.ngc"));
        ASSERT_TRUE(testutil::writeFile(path, c.bytes));
        e.reports.clear();
        e.window.openGCodeFile_SLOT(path);
        // A large file is read off the GUI thread.
        ASSERT_TRUE(testutil::waitUntil([&] { return !e.window.isLoading(); }));
        EXPECT_EQ(e.reports, QStringList{QStringLiteral("Open file|Can't open file: '%1'|%2").arg(path, c.reason)});
        // The editor keeps the file it had; the refused one is left as it was.
        EXPECT_EQ(e.window.filePath(), program);
        EXPECT_EQ(e.window.editor()->toPlainText(), QStringLiteral("G0 X9\n"));
        EXPECT_EQ(e.window.windowTitle(), QStringLiteral("part.ngc - GCode Editor"));
        EXPECT_EQ(testutil::readFile(path), c.bytes);
    }
    // The save goes on to the file that is open.
    typeAtEnd(e.window.editor(), QStringLiteral("M30"));
    ASSERT_TRUE(e.window.saveFile_SLOT());
    EXPECT_EQ(testutil::readFile(program), QByteArray("G0 X9\nM30"));
    EXPECT_TRUE(e.questions.isEmpty());

    // Closed, then shown again for a refused file: the window holds no file, so what is typed
    // into it is saved only where the operator then says, never over the file it showed before.
    ASSERT_TRUE(e.window.close());
    e.window.show();
    const QString refused = dir.filePath(QStringLiteral("refused.ngc"));
    ASSERT_TRUE(testutil::writeFile(refused, QByteArray("G0\0X1\n", 7)));
    e.window.openGCodeFile_SLOT(refused);
    EXPECT_TRUE(e.window.filePath().isEmpty());
    EXPECT_EQ(e.window.windowTitle(), QStringLiteral("GCode Editor"));
    typeAtEnd(e.window.editor(), QStringLiteral("G1 X5"));
    QStringList asked;
    e.window.askSavePath = [&](const QString &current) {
        asked << current;
        return QString();
    };
    EXPECT_FALSE(e.window.saveFile_SLOT());
    EXPECT_EQ(asked, QStringList{QString()});
    EXPECT_EQ(testutil::readFile(program), QByteArray("G0 X9\nM30"));
}

TEST(EditorBytes, TheScriptEditorRefusesANulByteAndBytesThatAreNoUtf8)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("job.py"));
    ASSERT_TRUE(testutil::writeFile(script, "print('job')\n"));
    ScriptEditWindow window(nullptr, script, rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(window.filePath(), script);
    for (const HostileFile &c : hostileFiles()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("hostile.py"));
        ASSERT_TRUE(testutil::writeFile(path, c.bytes));
        {
            EditorBytesBoxes boxes;
            window.actOpenTrigged_SLOT(path);
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Error!|Can't open file: 'hostile' !|") + c.reason});
        }
        // Opened from elsewhere without boxes (the action edit dialog's script): refused alike.
        window.actOpenTrigged_SLOT(path, false);
        EXPECT_EQ(window.filePath(), script);
        EXPECT_EQ(window.codeEditor()->toPlainText(), QStringLiteral("print('job')\n"));
        EXPECT_EQ(window.recentFiles(), QStringList{script});
        EXPECT_FALSE(window.isModified());
        EXPECT_EQ(testutil::readFile(path), c.bytes);
    }
    // A window made on such a file (the action edit dialog's way) stays empty, without a path.
    const QString path = dir.filePath(QStringLiteral("hostile.py"));
    ASSERT_TRUE(testutil::writeFile(path, QByteArray("print(1)\n\0print(2)\n", 19)));
    ScriptEditWindow other(nullptr, path, rig.engine.get());
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(other.filePath().isEmpty());
    EXPECT_TRUE(other.codeEditor()->toPlainText().isEmpty());
}

TEST(EditorBytes, TheGCodeEditorWritesBackEveryUntouchedByteOrAsksFirst)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.ngc"));
    RecordedGCodeEditor e;
    QAction *save = e.window.menuAction(QStringLiteral("actionSave"));
    for (const auto &c : faithfulFiles()) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(testutil::writeFile(path, c.second));
        e.window.openGCodeFile_SLOT(path);
        ASSERT_EQ(e.window.filePath(), path);
        typeAtEnd(e.window.editor(), QStringLiteral("M30"));
        ASSERT_TRUE(save->isEnabled());
        EXPECT_TRUE(e.window.saveFile_SLOT());
        EXPECT_EQ(testutil::readFile(path), c.second + "M30");
        EXPECT_TRUE(e.questions.isEmpty());
        EXPECT_TRUE(e.reports.isEmpty());
    }
    for (const ChangedFile &c : changedFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::writeFile(path, c.bytes));
        e.window.openGCodeFile_SLOT(path);
        ASSERT_EQ(e.window.filePath(), path);
        typeAtEnd(e.window.editor(), QStringLiteral("M30"));
        // Cancelled: nothing is written, the changes stay unsaved.
        e.questions.clear();
        e.writeChanges = false;
        EXPECT_FALSE(e.window.saveFile_SLOT());
        EXPECT_EQ(e.questions, QStringList{path + QLatin1Char('|') + c.changes});
        EXPECT_EQ(testutil::readFile(path), c.bytes);
        EXPECT_TRUE(save->isEnabled());
        // Agreed: written; the next save asks no more.
        e.writeChanges = true;
        EXPECT_TRUE(e.window.saveFile_SLOT());
        EXPECT_EQ(e.questions.size(), 2);
        EXPECT_EQ(testutil::readFile(path), c.saved);
        EXPECT_FALSE(save->isEnabled());
        typeAtEnd(e.window.editor(), QStringLiteral(" "));
        EXPECT_TRUE(e.window.saveFile_SLOT());
        EXPECT_EQ(e.questions.size(), 2);
        EXPECT_EQ(testutil::readFile(path), c.saved + " ");
    }
    // The question names the file read, also for a save under another name; after New there is
    // nothing to ask.
    ASSERT_TRUE(testutil::writeFile(path, "G1 X1\r\n"));
    e.window.openGCodeFile_SLOT(path);
    typeAtEnd(e.window.editor(), QStringLiteral("M30"));
    const QString other = dir.filePath(QStringLiteral("other.ngc"));
    e.window.askSavePath = [&](const QString &) {
        return other;
    };
    e.questions.clear();
    EXPECT_TRUE(e.window.saveFile_SLOT(true));
    EXPECT_EQ(e.questions, QStringList{path + QStringLiteral("|line ends CR LF or CR are written as LF")});
    EXPECT_EQ(testutil::readFile(other), QByteArray("G1 X1\nM30"));
    EXPECT_EQ(testutil::readFile(path), QByteArray("G1 X1\r\n"));
    e.window.openGCodeFile_SLOT(path);
    e.window.newFile_SLOT();
    typeAtEnd(e.window.editor(), QStringLiteral("G0 X1"));
    e.questions.clear();
    EXPECT_TRUE(e.window.saveFile_SLOT());
    EXPECT_TRUE(e.questions.isEmpty());
    EXPECT_EQ(testutil::readFile(other), QByteArray("G0 X1"));
}

TEST(EditorBytes, TheScriptEditorWritesBackEveryUntouchedByteOrAsksFirst)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.py"));
    ScriptEditWindow window(nullptr, QString(), rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QAction *save = window.menuAction(QStringLiteral("actionSave"));
    for (const auto &c : faithfulFiles()) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(testutil::writeFile(path, c.second));
        window.actOpenTrigged_SLOT(path, false);
        ASSERT_EQ(window.filePath(), path);
        EditorBytesBoxes boxes;
        typeAtEnd(window.codeEditor(), QStringLiteral("M30"));
        EXPECT_TRUE(window.saveDocument(false));
        EXPECT_EQ(testutil::readFile(path), c.second + "M30");
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    for (const ChangedFile &c : changedFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::writeFile(path, c.bytes));
        window.actOpenTrigged_SLOT(path, false);
        ASSERT_EQ(window.filePath(), path);
        typeAtEnd(window.codeEditor(), QStringLiteral("M30"));
        const QString question = QStringLiteral("Save file|'%1' was read with characters that a save writes "
                                                "differently: %2.|Save it anyway?")
                                         .arg(path, c.changes);
        {
            EditorBytesBoxes cancel(QMessageBox::Cancel);
            EXPECT_FALSE(window.saveDocument(false));
            EXPECT_EQ(cancel.texts, QStringList{question});
        }
        EXPECT_EQ(testutil::readFile(path), c.bytes);
        EXPECT_TRUE(window.isModified());
        EXPECT_TRUE(save->isEnabled());
        {
            EditorBytesBoxes agree(QMessageBox::Save);
            EXPECT_TRUE(window.saveDocument(false));
            EXPECT_EQ(agree.texts, QStringList{question});
        }
        EXPECT_EQ(testutil::readFile(path), c.saved);
        EXPECT_FALSE(window.isModified());
        EditorBytesBoxes none;
        typeAtEnd(window.codeEditor(), QStringLiteral(" "));
        EXPECT_TRUE(window.saveDocument(false));
        EXPECT_TRUE(none.texts.isEmpty());
        EXPECT_EQ(testutil::readFile(path), c.saved + " ");
    }
    // Run saves first: a script with CR LF line ends asks, and a Cancel starts nothing.
    ASSERT_TRUE(testutil::writeFile(path, "print(1)\r\n"));
    window.actOpenTrigged_SLOT(path, false);
    {
        EditorBytesBoxes cancel(QMessageBox::Cancel);
        window.menuAction(QStringLiteral("actionRun"))->trigger();
        ASSERT_EQ(cancel.texts.size(), 2);
        EXPECT_TRUE(cancel.texts.at(0).startsWith(QStringLiteral("Save file|")));
        EXPECT_EQ(cancel.texts.at(1), QStringLiteral("Error!|Document must be saved before running!|"));
    }
    EXPECT_EQ(testutil::readFile(path), QByteArray("print(1)\r\n"));
    EXPECT_FALSE(window.isRunning());
}

// A save that fails says why, with the file: a folder that is gone, a name that is a folder, and
// (for a user the system holds to file permissions) a read-only file. The maybe-save question's
// Save then keeps the window open with that message.
TEST(EditorBytes, AFailedSaveOfTheGCodeEditorNamesThePathAndTheReason)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("jobs"));
    QDir().mkpath(folder);
    const QString program = QDir(folder).filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G0 X1\n"));
    RecordedGCodeEditor e;
    e.window.openGCodeFile_SLOT(program);
    typeAtEnd(e.window.editor(), QStringLiteral("M30"));
    QStringList targets = {dir.filePath(QStringLiteral("gone/part.ngc")), folder};
    const QString readOnly = dir.filePath(QStringLiteral("readonly.ngc"));
    ASSERT_TRUE(testutil::writeFile(readOnly, "G0 X5\n"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadUser));
    if (::geteuid() != 0)
        targets << readOnly;
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        e.reports.clear();
        e.window.askSavePath = [&](const QString &) {
            return target;
        };
        EXPECT_FALSE(e.window.saveFile_SLOT(true));
        ASSERT_EQ(e.reports.size(), 1);
        const QStringList parts = e.reports.first().split(QLatin1Char('|'));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts.at(0), QStringLiteral("Save file"));
        EXPECT_EQ(parts.at(1), QStringLiteral("Can't save file: '%1'").arg(target));
        EXPECT_FALSE(parts.at(2).trimmed().isEmpty()) << "no reason";
        EXPECT_EQ(e.window.filePath(), program);
        EXPECT_TRUE(e.window.menuAction(QStringLiteral("actionSave"))->isEnabled());
    }
    EXPECT_EQ(testutil::readFile(program), QByteArray("G0 X1\n"));
    EXPECT_EQ(testutil::readFile(readOnly), QByteArray("G0 X5\n"));

    // The folder of the open file goes; closing with Save shows the window's own message box and
    // keeps the window open with the changes.
    GCodeEditWindow window;
    window.askMaybeSave = [] {
        return int(QMessageBox::Save);
    };
    window.show();
    window.openGCodeFile_SLOT(program);
    typeAtEnd(window.editor(), QStringLiteral("M30"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        EditorBytesBoxes boxes;
        window.close();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(
                QStringLiteral("Save file|Can't save file: '%1'|").arg(QDir::toNativeSeparators(program))))
                << boxes.texts.first().toStdString();
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.editor()->toPlainText().endsWith(QStringLiteral("M30")));
    window.askMaybeSave = [] {
        return int(QMessageBox::Discard);
    };
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(EditorBytes, AFailedSaveOfTheScriptEditorSaysSaveWithThePathAndTheReason)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("scripts"));
    QDir().mkpath(folder);
    const QString script = QDir(folder).filePath(QStringLiteral("job.py"));
    ASSERT_TRUE(testutil::writeFile(script, "print(1)\n"));
    auto *window = new ScriptEditWindow(nullptr, script, rig.engine.get());
    QPointer<ScriptEditWindow> alive(window);
    window->show();
    typeAtEnd(window->codeEditor(), QStringLiteral("#"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        EditorBytesBoxes boxes;
        EXPECT_FALSE(window->saveDocument(false));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("Error!|Can't save file: 'job'|%1: ").arg(script)))
                << boxes.texts.first().toStdString();
        EXPECT_GT(boxes.texts.first().size(), QStringLiteral("Error!|Can't save file: 'job'|%1: ").arg(script).size());
    }
    EXPECT_TRUE(window->isModified());
    // Closing with Yes to the question: the failed save keeps the window, with the message.
    {
        EditorBytesBoxes boxes(QMessageBox::Yes);
        window->close();
        ASSERT_EQ(boxes.texts.size(), 2);
        EXPECT_EQ(boxes.texts.at(0), QStringLiteral("Warning|Document is not saved. Save it now?|"));
        EXPECT_TRUE(boxes.texts.at(1).startsWith(QStringLiteral("Error!|Can't save file: 'job'|")));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(window->isVisible());
    {
        EditorBytesBoxes boxes(QMessageBox::No);
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The G-code editor's own boxes, as the operator meets them from File > Edit: the refusal of a
// file that is no text names the file and the reason, the question before a save that changes
// untouched bytes names the file and the changes, and Save writes only after it. Pictures of the
// boxes are kept as artefacts.
TEST(EditorBytes, TheGCodeEditorsOwnBoxesNameTheFileAndTheReason)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(good, "G1 X1\r\nM30\r\n"));
    const QString hostile = dir.filePath(QStringLiteral("hostile.ngc"));
    ASSERT_TRUE(testutil::writeFile(hostile, QByteArray("G0 X1\nG1 X2 F100\n\0\0hidden after nul\nG1 X3\nM30\n", 45)));
    GCodeEditWindow window;
    window.show();
    window.openGCodeFile_SLOT(good);
    {
        EditorBytesBoxes boxes;
        boxes.pictures << QStringLiteral("gcode-editor-refusal.png");
        window.openGCodeFile_SLOT(hostile);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Open file|Can't open file: '%1'|%2")
                                                   .arg(QDir::toNativeSeparators(hostile), nulReason(3))});
    }
    EXPECT_EQ(window.filePath(), good);
    typeAtEnd(window.editor(), QStringLiteral("(end)"));
    {
        EditorBytesBoxes cancel(QMessageBox::Cancel);
        cancel.pictures << QStringLiteral("gcode-editor-save-question.png");
        EXPECT_FALSE(window.saveFile_SLOT());
        EXPECT_EQ(cancel.texts, QStringList{QStringLiteral("Save file|'%1' was read with characters that a save "
                                                           "writes differently: line ends CR LF or CR are written as "
                                                           "LF.|Save it anyway?")
                                                    .arg(QDir::toNativeSeparators(good))});
    }
    EXPECT_EQ(testutil::readFile(good), QByteArray("G1 X1\r\nM30\r\n"));
    {
        EditorBytesBoxes save(QMessageBox::Save);
        EXPECT_TRUE(window.saveFile_SLOT());
        EXPECT_EQ(save.texts.size(), 1);
    }
    EXPECT_EQ(testutil::readFile(good), QByteArray("G1 X1\nM30\n(end)"));
    window.askSavePath = [&](const QString &) {
        return dir.filePath(QStringLiteral("gone/part.ngc"));
    };
    {
        EditorBytesBoxes boxes;
        boxes.pictures << QStringLiteral("gcode-editor-save-failed.png");
        EXPECT_FALSE(window.saveFile_SLOT(true));
        const QString start = QStringLiteral("Save file|Can't save file: '%1'|")
                                      .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("gone/part.ngc"))));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(start)) << boxes.texts.first().toStdString();
        EXPECT_GT(boxes.texts.first().size(), start.size()) << "the system's reason";
    }
}
