// Large programs in the G-code editor: the file is read off the GUI thread and put into the editor
// in steps, so the event loop (the main window, its E-stop) keeps answering all the while, and no
// window is blocked by the busy box; a load stopped by a close (every way of closing, Escape and
// the busy box's own too) or by another file leaves no part of a file in the editor; lines longer
// than the editor takes are refused with their number.
#include "editors/gcodeeditwindow.h"
#include "editors/textedit.h"
#include "screen/gcodehighlighter.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A program of short G-code lines, as a CAM program is.
QByteArray programOf(int lines)
{
    QByteArray text;
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        text += "N" + QByteArray::number(i) + " G1 X" + QByteArray::number(i % 500 * 0.1, 'f', 4) + " Y"
                + QByteArray::number(i / 500 * 0.1, 'f', 4) + " F1200\n";
    }
    return text;
}

struct LoadRecorder
{
    LoadRecorder()
    {
        window.reportRefusal = [this](const QString &title, const QString &text, const QString &reason) {
            reports << title + QLatin1Char('|') + text + QLatin1Char('|') + reason;
        };
        window.askMaybeSave = [] {
            return int(QMessageBox::Discard);
        };
        window.askSavePath = [this](const QString &current) {
            savesAsked << current;
            return QString();
        };
    }
    bool waitLoaded()
    {
        return testutil::waitUntil([this] { return !window.isLoading(); }, 300000);
    }
    GCodeEditWindow window;
    QStringList reports;
    QStringList savesAsked;
};

// The busy box of a load under way, when it shows.
QWidget *busyBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Loading GCode File"))
            return w;
    }
    return nullptr;
}

} // namespace

// The report's program took 46 s with the GUI thread blocked. Here the event loop turns all
// through the load: a zero timer keeps firing and a button of another window answers a click that
// comes through the window system (the busy box was modal and blocked it), and the editor ends
// holding the whole file, unmodified (also once its colouring is done), with nothing to undo.
// Meanwhile only the text and what edits it are disabled, not the window.
TEST(GCodeEditorLoad, ALargeProgramGoesInInStepsWhileTheEventLoopAnswers)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    const int lines = 200000;
    const QByteArray bytes = programOf(lines);
    ASSERT_TRUE(testutil::writeFile(path, bytes));
    LoadRecorder r;
    r.window.show();

    QWidget other;
    auto *estop = new QPushButton(QStringLiteral("E-STOP"), &other);
    int estops = 0;
    QObject::connect(estop, &QPushButton::clicked, [&] { ++estops; });
    other.show();

    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer zero;
    zero.setInterval(0);
    QObject::connect(&zero, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
        ++ticks;
    });
    r.window.openGCodeFile_SLOT(path);
    ASSERT_TRUE(r.window.isLoading()) << "the whole file went in before the event loop turned";
    EXPECT_TRUE(r.window.isEnabled());
    EXPECT_FALSE(r.window.editor()->isEnabled());
    for (const char *name : {"actionSave", "actionSave_As", "actionPaste", "actionSelect_All", "actionFind"})
        EXPECT_FALSE(r.window.menuAction(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(r.window.menuAction(QStringLiteral("actionClose"))->isEnabled());
    ASSERT_NE(busyBox(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    sinceTick.start();
    zero.start();
    bool clickedWhileLoading = false;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                if (!clickedWhileLoading && ticks > 5 && r.window.isLoading()) {
                    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                      estop->mapTo(&other, estop->rect().center()));
                    clickedWhileLoading = estops == 1;
                }
                return !r.window.isLoading();
            },
            300000));
    zero.stop();
    EXPECT_TRUE(clickedWhileLoading);
    // Many turns of the loop, none of them held for long (a bound far above a step of the load).
    EXPECT_GT(ticks, 20);
    EXPECT_LT(longestGap, 5000);

    EXPECT_TRUE(r.reports.isEmpty());
    EXPECT_TRUE(r.window.editor()->isEnabled());
    EXPECT_TRUE(r.window.menuAction(QStringLiteral("actionSelect_All"))->isEnabled());
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.window.highlighter()->isColouringPending(); }, 300000));
    EXPECT_EQ(r.window.filePath(), path);
    EXPECT_EQ(r.window.windowTitle(), QStringLiteral("large.ngc - GCode Editor"));
    QTextDocument *document = r.window.editor()->document();
    EXPECT_EQ(document->blockCount(), lines + 1);
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8(bytes));
    EXPECT_FALSE(document->isModified());
    EXPECT_FALSE(document->isUndoAvailable());
    EXPECT_EQ(r.window.editor()->textCursor().position(), 0);
    EXPECT_FALSE(r.window.menuAction(QStringLiteral("actionSave"))->isEnabled());
    EXPECT_TRUE(r.window.menuAction(QStringLiteral("actionSave_As"))->isEnabled());
    EXPECT_TRUE(r.window.menuAction(QStringLiteral("actionFind"))->isEnabled());
    EXPECT_TRUE(r.window.grab().save(testutil::artefactPath(QStringLiteral("gcode-editor-large.png"))));

    // The first edit is the operator's: Save follows it, and the save writes the file back.
    r.window.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(r.window.editor(), QStringLiteral("M30"));
    EXPECT_TRUE(r.window.menuAction(QStringLiteral("actionSave"))->isEnabled());
    ASSERT_TRUE(r.window.saveFile_SLOT());
    EXPECT_EQ(testutil::readFile(path), bytes + "M30");
}

// Closed while the file goes in, in any of the ways a window closes, the editor drops what it
// holds of it at once: a save can never cut the file short. The closes reach the window while it
// loads (it was disabled, so Escape and File > Close did nothing; the busy box stood in front and
// took no Escape), and the text put in so far is freed. Another
// file asked for meanwhile takes the place of the one loading.
TEST(GCodeEditorLoad, ALoadStoppedByACloseOrAnotherFileLeavesNoPartOfIt)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.ngc"));
    ASSERT_TRUE(testutil::writeFile(large, programOf(200000)));
    const QString small = dir.filePath(QStringLiteral("small.ngc"));
    ASSERT_TRUE(testutil::writeFile(small, "G0 X1\nM30\n"));
    LoadRecorder r;
    r.window.show();
    const auto document = [&] {
        return r.window.editor()->document();
    };
    // The operator's font choice stays with the editor whatever becomes of its text.
    const QFont chosen(QStringLiteral("Monospace"), 17);
    document()->setDefaultFont(chosen);

    const struct
    {
        const char *what;
        bool whileFilling;
        std::function<void()> close;
    } closes[] = {
            {"its close, while reading", false,
             [&] {
                 r.window.close();
             }},
            {"its close, while filling", true,
             [&] {
                 r.window.close();
             }},
            {"Escape, while filling", true,
             [&] {
                 QTest::keyClick(&r.window, Qt::Key_Escape);
             }},
            {"File > Close, while filling", true,
             [&] {
                 r.window.menuAction(QStringLiteral("actionClose"))->trigger();
             }},
            {"Escape in the busy box, while filling", true,
             [&] {
                 QTest::keyClick(busyBox(), Qt::Key_Escape);
             }},
            {"the busy box's close, while filling", true,
             [&] {
                 busyBox()->close();
             }},
    };
    for (const auto &c : closes) {
        SCOPED_TRACE(c.what);
        r.window.show();
        r.window.openGCodeFile_SLOT(large);
        ASSERT_TRUE(r.window.isLoading());
        ASSERT_NE(busyBox(), nullptr);
        if (c.whileFilling) {
            ASSERT_TRUE(testutil::waitUntil([&] { return document()->blockCount() > 30000 || !r.window.isLoading(); }));
            ASSERT_TRUE(r.window.isLoading()) << "the whole file went in before the close";
        }
        const QPointer<QTextDocument> filled = document();
        c.close();
        // The busy box's closes reach the window once the box's own handling is done.
        ASSERT_TRUE(testutil::waitUntil([&] { return !r.window.isLoading(); }, 30000));
        EXPECT_FALSE(r.window.isVisible());
        EXPECT_EQ(busyBox(), nullptr);
        EXPECT_TRUE(r.window.editor()->isEnabled());
        EXPECT_TRUE(document()->isEmpty());
        EXPECT_EQ(document()->defaultFont(), chosen);
        EXPECT_TRUE(r.window.filePath().isEmpty());
        EXPECT_EQ(r.window.windowTitle(), QStringLiteral("GCode Editor"));
        // A save asks for a name: nothing is written over the large file.
        r.savesAsked.clear();
        EXPECT_FALSE(r.window.saveFile_SLOT());
        EXPECT_EQ(r.savesAsked, QStringList{QString()});
        // What was put in is freed.
        if (document() != filled) {
            EXPECT_TRUE(testutil::waitUntil([&] { return filled.isNull(); }, 60000));
        }
        // Nothing of the stopped load comes later.
        QTest::qWait(50);
        EXPECT_TRUE(document()->isEmpty());
    }

    // Another file while one fills: the other one is shown, whole.
    r.window.show();
    r.window.openGCodeFile_SLOT(large);
    ASSERT_TRUE(testutil::waitUntil([&] { return document()->blockCount() > 30000 || !r.window.isLoading(); }));
    r.window.openGCodeFile_SLOT(small);
    ASSERT_TRUE(r.waitLoaded());
    EXPECT_EQ(r.window.filePath(), small);
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("G0 X1\nM30\n"));
    QTest::qWait(50);
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("G0 X1\nM30\n"));
    EXPECT_TRUE(r.reports.isEmpty());
}

// A line longer than the editor takes is refused with its number, small file or large; the
// editor keeps what it had. A line at the limit is taken.
TEST(GCodeEditorLoad, LinesLongerThanTheEditorTakesAreRefusedWithTheirNumber)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.ngc"));
    ASSERT_TRUE(testutil::writeFile(good, "G0 X1\n"));
    LoadRecorder r;
    r.window.show();
    r.window.openGCodeFile_SLOT(good);
    ASSERT_TRUE(r.waitLoaded());
    const int limit = GCodeEditWindow::kMaxLineChars;
    const QByteArray atLimit = "(" + QByteArray(limit - 2, 'x') + ")";
    const struct
    {
        const char *what;
        QByteArray bytes;
        int line; // 0: taken
    } cases[] = {
            {"a line at the limit", "G0\n" + atLimit + "\nM30\n", 0},
            {"one past it, LF", "G0\r\nG1\n" + atLimit + "y\nM30\n", 3},
            {"one past it, CR line ends", "G0\rG1\r" + atLimit + "y\rM30\r", 3},
            {"one past it, no line end", atLimit + "y", 1},
            {"a large file", programOf(20000) + atLimit + "yy\n", 20001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("lines.ngc"));
        ASSERT_TRUE(testutil::writeFile(path, c.bytes));
        r.reports.clear();
        r.window.openGCodeFile_SLOT(path);
        ASSERT_TRUE(r.waitLoaded());
        if (c.line == 0) {
            EXPECT_TRUE(r.reports.isEmpty());
            EXPECT_EQ(r.window.filePath(), path);
            r.window.openGCodeFile_SLOT(good);
            ASSERT_TRUE(r.waitLoaded());
            continue;
        }
        const int length = c.line == 20001 ? limit + 2 : limit + 1;
        EXPECT_EQ(r.reports, QStringList{QStringLiteral("Open file|Can't open file: '%1'|Line %2 holds %3 characters; "
                                                        "the editor takes lines of at most %4.")
                                                 .arg(path)
                                                 .arg(c.line)
                                                 .arg(length)
                                                 .arg(limit)});
        EXPECT_EQ(r.window.filePath(), good);
        EXPECT_EQ(r.window.editor()->toPlainText(), QStringLiteral("G0 X1\n"));
    }
}
