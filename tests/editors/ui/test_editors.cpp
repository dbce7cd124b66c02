// The editors' pieces with real widgets: the highlighters' formats, the line-number gutter, find
// and replace, and the G-code editor window's files.
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "editors/gcodeeditwindow.h"
#include "editors/pythonhighlighter.h"
#include "editors/searchdialog.h"
#include "editors/textedit.h"
#include "engine/enginerig.h"
#include "screen/gcodehighlighter.h"
#include "support/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using testutil::waitUntil;

namespace {

// The format the highlighter gave the character at (line, column); an empty format where none.
QTextCharFormat formatAt(QTextDocument *doc, int line, int column)
{
    const QTextBlock block = doc->findBlockByNumber(line);
    QTextCharFormat found;
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (column >= r.start && column < r.start + r.length)
            found = r.format;
    }
    return found;
}

QColor colorAt(QTextDocument *doc, int line, int column)
{
    const QTextCharFormat f = formatAt(doc, line, column);
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
}

// An engine whose theme the test chooses.
struct ThemeEngine
{
    void setDark(bool dark)
    {
        Engine *e = rig.engine.get();
        QMetaObject::invokeMethod(
                e, [e, dark] { e->setForceDarkMode_SLOT(dark); }, Qt::BlockingQueuedConnection);
    }
    enginetest::EngineRig rig;
};

} // namespace

TEST(GCodeHighlighter, WordsTakeTheirFormatInBothThemes)
{
    ThemeEngine theme;
    const struct
    {
        bool dark;
        QColor gm, parameter;
    } themes[] = {{false, Qt::darkBlue, Qt::darkGreen}, {true, Qt::cyan, Qt::green}};
    // The axis words take the screen's axis colours.
    colorpalettes::setGCodeAxisColor(0, Qt::red);
    colorpalettes::setGCodeAxisColor(1, Qt::yellow);
    colorpalettes::setGCodeAxisColor(2, Qt::magenta);
    for (const auto &t : themes) {
        theme.setDark(t.dark);
        TextEdit holder; // the editor's plain-text layout, as in the window
        QTextDocument &doc = *holder.document();
        new GCodeEditorHighlighter(&doc, theme.rig.engine.get());
        QCoreApplication::processEvents(); // a new highlighter's first pass runs from the event loop
        doc.setPlainText(QStringLiteral("G1 X10.5 Y-3 F1200\n" // 0
                                        "g01 x5 N10 G0\n"      // 1
                                        "; move X10 F5 G1\n"   // 2
                                        "(X10 F5) M3\n"        // 3
                                        "X Y- ( open\n"        // 4
                                        "still G1\n"           // 5
                                        "end ) G2\n"           // 6
                                        "O100: G0\n"           // 7
                                        ":G1 ,5 T1\n"));       // 8
        const struct
        {
            int line, column;
            QColor color;
            int italic; // -1: do not care
        } cases[] = {
                {0, 0, t.gm, -1},         {0, 1, t.gm, -1},         {0, 14, t.parameter, -1}, {1, 0, t.gm, -1},
                {1, 2, t.gm, -1},         {1, 7, Qt::lightGray, 1}, {2, 0, Qt::darkGray, 1},  {2, 2, Qt::darkGray, 1},
                {2, 12, t.parameter, -1}, {2, 15, Qt::darkGray, 1}, {3, 1, Qt::darkGray, 1},  {3, 5, Qt::darkGray, 1},
                {3, 9, t.gm, -1},         {4, 0, QColor(), -1},     {4, 5, Qt::darkGray, 1},  {5, 6, Qt::darkGray, 1},
                {6, 4, Qt::darkGray, 1},  {6, 6, t.gm, -1},         {7, 0, Qt::darkGray, 0},  {7, 6, t.gm, -1},
                {8, 0, QColor(), -1},     {8, 1, t.gm, -1},         {8, 7, t.parameter, -1},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(
                    QStringLiteral("dark %1, line %2 column %3").arg(t.dark).arg(c.line).arg(c.column).toStdString());
            EXPECT_EQ(colorAt(&doc, c.line, c.column), c.color);
            if (c.italic >= 0) {
                EXPECT_EQ(formatAt(&doc, c.line, c.column).fontItalic(), bool(c.italic));
            }
        }
        EXPECT_EQ(colorAt(&doc, 0, 3), QColor(Qt::red));
        EXPECT_EQ(colorAt(&doc, 0, 7), QColor(Qt::red));     // X10.5 whole
        EXPECT_EQ(colorAt(&doc, 0, 10), QColor(Qt::yellow)); // the sign of Y-3
        EXPECT_EQ(colorAt(&doc, 4, 3), QColor(Qt::yellow));  // "Y-": the sign is in the class
        EXPECT_EQ(colorAt(&doc, 2, 8), QColor(Qt::red));     // X10 inside a ';' comment keeps its colour
        // A comma followed by digits matches every word rule and ends in the Z format.
        EXPECT_EQ(colorAt(&doc, 8, 4), QColor(Qt::magenta));
    }
    for (int axis = 0; axis < 3; ++axis)
        colorpalettes::setGCodeAxisColor(axis, QColor());
}

TEST(GCodeHighlighter, ListVariantUsesAFixedPitchFont)
{
    TextEdit holder;
    QTextDocument &doc = *holder.document();
    new GCodeListHighlighter(&doc);
    QCoreApplication::processEvents();
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("G1 X%1").arg(i);
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(formatAt(&doc, 5, 0).font().family(), QStringLiteral("consolas"));
    EXPECT_EQ(formatAt(&doc, 5, 0).font().pointSize(), 10);
    // It colours at once, every line.
    EXPECT_EQ(colorAt(&doc, 299, 0), QColor(Qt::darkBlue));
}

namespace {

// The editor's highlighter, telling whether the GUI thread is inside its colouring.
class WatchedHighlighter : public GCodeEditorHighlighter
{
public:
    using GCodeEditorHighlighter::GCodeEditorHighlighter;
    bool inside = false;

protected:
    void highlightBlock(const QString &text) override
    {
        inside = true;
        GCodeEditorHighlighter::highlightBlock(text);
        inside = false;
    }
};

} // namespace

// An open '(' at the top of a long program turns every line after it into a comment: seconds of
// colouring. The edit returns after a turn's share; the lines still to do keep their colours, the
// rest comes in later turns with the event loop turning in between and never inside the colouring
// (it took the operator's input away for the whole colouring); closing the comment again brings
// the words' colours back to the end. Qt's notices of the colouring are not taken for edits.
TEST(GCodeHighlighter, ALongColouringGoesInTurnsOfTheEventLoop)
{
    colorpalettes::setGCodeAxisColor(0, Qt::red);
    TextEdit holder;
    holder.resize(600, 400);
    QTextDocument &doc = *holder.document();
    auto *h = new WatchedHighlighter(&doc);
    QCoreApplication::processEvents();
    const int lines = 200000;
    QStringList text;
    text.reserve(lines);
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("G1 X%1 Y2").arg(i);
    doc.setPlainText(text.join(QLatin1Char('\n')));
    ASSERT_TRUE(testutil::waitUntil([&] { return !h->isColouringPending(); }, 300000));
    ASSERT_EQ(colorAt(&doc, lines - 1, 3), QColor(Qt::red));

    int ticks = 0;
    int ticksInside = 0;
    QTimer zero;
    zero.setInterval(0);
    QObject::connect(&zero, &QTimer::timeout, [&] {
        ++ticks;
        if (h->inside)
            ++ticksInside;
    });
    zero.start();
    int changeNotices = 0;
    int noticesOfColouring = 0;
    QObject::connect(&doc, &QTextDocument::contentsChanged, [&] {
        ++changeNotices;
        if (h->isColouringWaitingLines())
            ++noticesOfColouring;
    });

    const struct
    {
        const char *what;
        bool open;
    } edits[] = {{"a '(' opened at the top", true}, {"the '(' taken out again", false}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        QTextCursor cursor(&doc);
        if (e.open) {
            cursor.insertText(QStringLiteral("("));
        } else {
            cursor.deleteChar();
        }
        EXPECT_TRUE(h->isColouringPending());
        // What waits keeps its colours meanwhile.
        EXPECT_EQ(colorAt(&doc, lines - 1, e.open ? 3 : 4), e.open ? QColor(Qt::red) : QColor(Qt::darkGray));
        const int ticksBefore = ticks;
        changeNotices = 0;
        noticesOfColouring = 0;
        ASSERT_TRUE(testutil::waitUntil([&] { return !h->isColouringPending(); }, 300000));
        EXPECT_GT(ticks - ticksBefore, 10);
        for (const int line : {1, lines / 2, lines - 1}) {
            SCOPED_TRACE(line);
            EXPECT_EQ(colorAt(&doc, line, 3), e.open ? QColor(Qt::darkGray) : QColor(Qt::red));
        }
        EXPECT_EQ(changeNotices, noticesOfColouring);
        EXPECT_GT(noticesOfColouring, 0);
    }
    EXPECT_EQ(ticksInside, 0);
    EXPECT_EQ(doc.toPlainText(), text.join(QLatin1Char('\n')));
    colorpalettes::setGCodeAxisColor(0, QColor());
}

TEST(PythonHighlighter, RulesAndMultiLineRangesInBothThemes)
{
    ThemeEngine theme;
    for (bool dark : {false, true}) {
        theme.setDark(dark);
        TextEdit holder;
        QTextDocument &doc = *holder.document();
        new SyntaxHighlighter(&doc, theme.rig.engine.get());
        QCoreApplication::processEvents();
        doc.setPlainText(QStringLiteral("x = 10 # count 5\n"           // 0
                                        "print(len(a))\n"              // 1
                                        "awhile while returned None\n" // 2
                                        "s = \"a # b\" + 'q' x1 1.5\n" // 3
                                        "/*\n"                         // 4
                                        "if 12\n"                      // 5
                                        "end */ if 3\n"                // 6
                                        "/*/ if\n"));                  // 7
        const QColor number = dark ? QColor(200, 100, 100) : QColor(Qt::darkRed);
        const QColor function = dark ? QColor(Qt::blue).lighter(150) : QColor(Qt::blue);
        const QColor keyword = dark ? QColor(Qt::magenta) : QColor(Qt::darkMagenta);
        const QColor string = dark ? QColor(Qt::cyan) : QColor(Qt::darkCyan);
        const QColor comment = dark ? QColor(Qt::darkGreen) : QColor(Qt::darkYellow);
        const struct
        {
            int line, column;
            QColor color;
        } cases[] = {
                {0, 4, number},   {0, 7, comment},  {0, 15, comment},  {1, 0, keyword},   {1, 6, function},
                {2, 0, QColor()}, {2, 7, keyword},  {2, 13, QColor()}, {2, 22, QColor()}, {3, 4, string},
                {3, 7, comment},  {3, 16, comment}, {4, 0, QColor()},  {5, 0, QColor()},  {5, 3, QColor()},
                {6, 0, QColor()}, {6, 7, keyword},  {6, 10, number},   {7, 0, QColor()},  {7, 4, keyword},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(
                    QStringLiteral("dark %1, line %2 column %3").arg(dark).arg(c.line).arg(c.column).toStdString());
            EXPECT_EQ(colorAt(&doc, c.line, c.column), c.color);
        }
        EXPECT_EQ(formatAt(&doc, 1, 0).fontWeight(), int(QFont::Bold));
        EXPECT_TRUE(formatAt(&doc, 0, 8).fontItalic());
    }
}

TEST(TextEditGutter, WidthFollowsTheDigitsOfTheLineCount)
{
    TextEdit edit;
    edit.resize(300, 200);
    edit.show();
    EXPECT_EQ(edit.lineNumberAreaWidth(), 0);
    const int digit = edit.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    edit.showLineNumber_SLOT(true);
    edit.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    EXPECT_EQ(edit.lineNumberAreaWidth(), digit + 3);
    edit.appendPlainText(QStringLiteral("10"));
    EXPECT_EQ(edit.lineNumberAreaWidth(), 2 * digit + 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.lineNumberArea()->width(), 2 * digit + 3);
    EXPECT_EQ(edit.viewport()->geometry().left() - edit.contentsRect().left(), 2 * digit + 3);
    edit.showLineNumber_SLOT(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.lineNumberArea()->width(), 0);
}

TEST(FindAndReplace, DialogRequestsRunInTheEditor)
{
    GCodeEditWindow window;
    window.show();
    QPlainTextEdit *edit = window.editor();
    SearchDialog *dialog = window.searchDialog();
    EXPECT_TRUE(dialog->forwardRadio->isChecked());
    const auto reset = [&](const QString &text) {
        edit->setPlainText(text);
        edit->moveCursor(QTextCursor::Start);
    };
    const auto type = [](QLineEdit *e, const QString &text) {
        e->clear();
        QTest::keyClicks(e, text);
    };
    const struct
    {
        QString text, find, replacement;
        bool backward, caseSensitive;
        QString after;
    } replaceAll[] = {
            {"G1 X1\ng1 x2\nG1", "G1", "G0", false, false, "G0 X1\nG0 x2\nG0"},
            {"G1 X1\ng1 x2\nG1", "G1", "G0", true, true, "G0 X1\ng1 x2\nG0"},
            {"banana", "a", "aa", false, false, "baanaanaa"},
            {"abc", "", "x", false, false, "abc"},
    };
    for (const auto &c : replaceAll) {
        reset(c.text);
        edit->moveCursor(QTextCursor::End); // replace all starts at the top whatever the cursor
        type(dialog->findLineEdit, c.find);
        type(dialog->replaceLineEdit, c.replacement);
        dialog->backwardRadio->setChecked(c.backward);
        dialog->forwardRadio->setChecked(!c.backward);
        dialog->caseSensitiveCB->setChecked(c.caseSensitive);
        QTest::mouseClick(dialog->replaceAllBtn, Qt::LeftButton);
        EXPECT_EQ(edit->toPlainText(), c.after) << c.text.toStdString();
    }
    // Every replacement is an undo step of its own.
    edit->undo();
    reset(QStringLiteral("X1 X2 X3"));
    dialog->forwardRadio->setChecked(true);
    dialog->caseSensitiveCB->setChecked(false);
    type(dialog->findLineEdit, QStringLiteral("x"));
    type(dialog->replaceLineEdit, QStringLiteral("Y"));
    QTest::mouseClick(dialog->replaceNextBtn, Qt::LeftButton);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y1 X2 X3"));
    QTest::mouseClick(dialog->findNextBtn, Qt::LeftButton);
    EXPECT_EQ(edit->textCursor().selectionStart(), 3);

    // Find all marks every match and leaves the cursor on the last one; no match clears the marks;
    // cancelling the dialog removes them.
    QTest::mouseClick(dialog->findAllBtn, Qt::LeftButton);
    EXPECT_EQ(edit->extraSelections().size(), 2);
    EXPECT_EQ(edit->extraSelections().at(0).format.background().color(), QColor(Qt::lightGray));
    EXPECT_EQ(edit->textCursor().selectionStart(), 6);
    type(dialog->findLineEdit, QStringLiteral("nothing"));
    QTest::mouseClick(dialog->findAllBtn, Qt::LeftButton);
    EXPECT_TRUE(edit->extraSelections().isEmpty());
    type(dialog->findLineEdit, QStringLiteral("X"));
    QTest::mouseClick(dialog->findAllBtn, Qt::LeftButton);
    ASSERT_FALSE(edit->extraSelections().isEmpty());
    QTest::mouseClick(dialog->cancelBtn, Qt::LeftButton);
    EXPECT_TRUE(edit->extraSelections().isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    // Ctrl+F opens the dialog, Ctrl+Shift+F does not.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(dialog->isVisible());
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findLineEdit->text(), QStringLiteral("X")); // the texts stay
    dialog->reject();
}

TEST(GCodeEditor, OpenEditSaveNewAndAFailedReadKeepsTheFile)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G1 X1 ; \xc3\xa4nderung\r\nG0 Z5\n"));
    GCodeEditWindow window;
    QStringList asked;
    QString saveAnswer;
    int maybeSaveAnswer = QMessageBox::Discard;
    window.askSavePath = [&](const QString &) {
        asked << QStringLiteral("save");
        return saveAnswer;
    };
    window.askMaybeSave = [&] {
        asked << QStringLiteral("maybe");
        return maybeSaveAnswer;
    };
    window.askOpenPath = [&] {
        asked << QStringLiteral("open");
        return QString();
    };
    // The CR LF line end of the first line: the first save asks before it writes LF.
    window.askWriteChanges = [&](const QString &path, const QString &changes) {
        asked << QStringLiteral("changes: ") + QFileInfo(path).fileName() + QStringLiteral(", ") + changes;
        return true;
    };
    QAction *save = window.menuAction(QStringLiteral("actionSave"));
    QAction *saveAs = window.menuAction(QStringLiteral("actionSave_As"));
    QAction *find = window.menuAction(QStringLiteral("actionFind"));
    QAction *cut = window.menuAction(QStringLiteral("actionCut"));
    window.show();
    window.openGCodeFile_SLOT(program);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("part.ngc - GCode Editor"));
    EXPECT_TRUE(window.editor()->toPlainText().startsWith(QStringLiteral("G1 X1 ; \u00e4nderung")));
    EXPECT_TRUE(saveAs->isEnabled());
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(save->isEnabled());

    // The first edit enables Save; selecting enables Cut.
    window.editor()->setFocus();
    window.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.editor(), QStringLiteral("M30"));
    EXPECT_TRUE(save->isEnabled());
    window.editor()->selectAll();
    EXPECT_TRUE(cut->isEnabled());
    window.editor()->moveCursor(QTextCursor::End);
    EXPECT_FALSE(cut->isEnabled());
    ASSERT_TRUE(window.saveFile_SLOT());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(testutil::readFile(program), QByteArray("G1 X1 ; \xc3\xa4nderung\nG0 Z5\nM30")); // UTF-8, LF
    EXPECT_EQ(asked, QStringList{QStringLiteral("changes: part.ngc, line ends CR LF or CR are written as LF")});
    asked.clear();

    // A file that cannot be read changes neither text, title nor path.
    window.openGCodeFile_SLOT(dir.filePath(QStringLiteral("missing.ngc")));
    EXPECT_EQ(window.filePath(), program);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("part.ngc - GCode Editor"));
    EXPECT_TRUE(window.editor()->toPlainText().endsWith(QStringLiteral("M30")));

    // After New, Save asks for a name; a cancelled dialog writes nothing and keeps the changes.
    window.newFile_SLOT();
    EXPECT_FALSE(saveAs->isEnabled());
    QTest::keyClicks(window.editor(), QStringLiteral("G4 P1"));
    EXPECT_FALSE(window.saveFile_SLOT());
    EXPECT_EQ(asked, QStringList{QStringLiteral("save")});
    EXPECT_TRUE(save->isEnabled());
    // Closing with changes: Save, whose dialog is cancelled, keeps the window open.
    maybeSaveAnswer = QMessageBox::Save;
    window.close();
    EXPECT_TRUE(window.isVisible());
    // Discard hides it and empties the editor.
    maybeSaveAnswer = QMessageBox::Discard;
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.editor()->toPlainText().isEmpty());
    EXPECT_EQ(testutil::readFile(program), QByteArray("G1 X1 ; \xc3\xa4nderung\nG0 Z5\nM30"));
}
