// The script editor's text widget: gutter, line highlight, and completion opened by Ctrl+Space
// from the text before the cursor, typed with real key events.
#include "editors/codeeditor.h"
#include "editors/syntaxprompters.h"
#include "engine/engine.h"
#include "outside/outsidemanager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

class ScreenProxyGuard
{
public:
    ScreenProxyGuard() : m_ids(OutsideManager::getInstance().getWidgetIds()) { }
    ~ScreenProxyGuard()
    {
        OutsideManager::getInstance().setWidgetIds(m_ids);
        OutsideManager::getInstance().setWidgetTypes({});
        OutsideManager::getInstance().setAttributeLists({});
    }

private:
    QStringList m_ids;
};

class CodeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.resize(500, 300);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    // The script, then the cursor at its end.
    void setScript(const QString &text)
    {
        editor.setPlainText(text);
        editor.moveCursor(QTextCursor::End);
    }
    void type(const QString &text) { QTest::keyClicks(&editor, text); }
    void ctrlSpace() { QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier); }
    QString lastLine() const { return editor.document()->lastBlock().text(); }
    QStringList listed(SyntaxPrompter *p) const
    {
        QStringList rows;
        for (int i = 0; i < p->list()->count(); ++i)
            rows << p->list()->item(i)->text();
        return rows;
    }

    ScreenProxyGuard guard;
    CodeEditor editor;
};

} // namespace

TEST_F(CodeEditorTest, EmptyTextGutterAndLineHighlight)
{
    CodeEditor empty;
    EXPECT_EQ(empty.toPlainText(), QStringLiteral(" "));
    const int nine = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    struct Case
    {
        int lines;
        int digits;
    };
    for (const Case &c : {Case{1, 2}, Case{9, 2}, Case{10, 3}, Case{99, 3}, Case{100, 4}, Case{999, 4}}) {
        QStringList text;
        for (int i = 0; i < c.lines; ++i)
            text << QStringLiteral("x");
        editor.setPlainText(text.join(QLatin1Char('\n')));
        EXPECT_EQ(editor.lineNumberAreaWidth(), c.digits * nine + 3) << c.lines;
    }

    setScript(QStringLiteral("a = 1\n\nb = 2\r\nc"));
    EXPECT_EQ(editor.lineIndexOf(0), 0);
    EXPECT_EQ(editor.lineIndexOf(6), 1);
    EXPECT_EQ(editor.lineIndexOf(7), 2);
    editor.moveCursor(QTextCursor::Start);
    editor.moveCursor(QTextCursor::Down);
    editor.moveCursor(QTextCursor::Down);
    EXPECT_EQ(editor.currentLineIndex(), 2);
    ASSERT_EQ(editor.extraSelections().size(), 1);
    EXPECT_EQ(editor.extraSelections().at(0).format.background().color(), editor.lineColor());
    EXPECT_TRUE(editor.extraSelections().at(0).format.property(QTextFormat::FullWidthSelection).toBool());
    // Read-only: moving keeps the old highlight; the refresh paints the remembered line.
    editor.setReadOnly(true);
    editor.moveCursor(QTextCursor::Start);
    EXPECT_EQ(editor.extraSelections().at(0).cursor.block().blockNumber(), 2);
    editor.setExtraSelections({});
    editor.refreshLineHighlight();
    ASSERT_EQ(editor.extraSelections().size(), 1);
    EXPECT_EQ(editor.extraSelections().at(0).cursor.block().blockNumber(), editor.currentLineIndex());
    if (!Engine::createdInstance()) {
        EXPECT_EQ(editor.lineColor(), QColor(255, 255, 0));
    }
}

TEST_F(CodeEditorTest, EscapingMakesEveryScriptNameLiteral)
{
    EXPECT_EQ(CodeEditor::escapeRegExp(QStringLiteral("Device()")), QStringLiteral("Device\\(\\)"));
    // Names a script can hold: each must match only itself, whatever characters it carries.
    for (const QString &name : {QStringLiteral("a*b"), QStringLiteral("x.y"), QStringLiteral("g[0]"),
                                QStringLiteral("a\\b"), QStringLiteral("q+?{2}|^$"), QStringLiteral("Gui(Comm c)")}) {
        const QRegularExpression re(QLatin1Char('^') + CodeEditor::escapeRegExp(name) + QLatin1Char('$'));
        ASSERT_TRUE(re.isValid()) << name.toStdString();
        EXPECT_TRUE(re.match(name).hasMatch()) << name.toStdString();
        EXPECT_FALSE(re.match(name + QLatin1Char('x')).hasMatch()) << name.toStdString();
    }
    EXPECT_FALSE(QRegularExpression(CodeEditor::escapeRegExp(QStringLiteral("a*b"))).match("aab").hasMatch());

    const QStringList lines = {"dev = Device()", "  m = dev.getModule( 2 )", "mods=dev.getModuleList(1)",
                               "x = mods[2]",    "dev.getState()",           "y = d.getModuleList()[0]"};
    EXPECT_EQ(CodeEditor::findReferenceNames(lines, CodeEditor::escapeRegExp("Device()")), (QStringList{"dev"}));
    EXPECT_EQ(CodeEditor::findReferenceNames(lines, ".*dev\\.getModule\\(.*\\)"), (QStringList{"m"}));
    EXPECT_EQ(CodeEditor::findReferenceNames(lines, ".*mods\\[.*\\]"), (QStringList{"x"}));
    EXPECT_EQ(CodeEditor::findReferenceNames(lines, ".*getModuleList\\(.*\\)\\[.*\\]"), (QStringList{"y"}));
    // A pattern that is no valid expression finds nothing.
    EXPECT_TRUE(CodeEditor::findReferenceNames(lines, "(").isEmpty());
}

TEST_F(CodeEditorTest, CtrlSpaceOpensTheRightPrompter)
{
    // Device members after "d." with nothing typed: every row, nothing inserted.
    setScript(QString());
    editor.clear();
    type(QStringLiteral("d."));
    ctrlSpace();
    EXPECT_TRUE(editor.devicePrompter()->isVisible());
    EXPECT_EQ(editor.devicePrompter()->list()->count(), 127);
    EXPECT_EQ(editor.shownPrompter(), editor.devicePrompter());
    EXPECT_EQ(lastLine(), QStringLiteral("d."));
    // Typing refilters after the pause; a single row then needs a choice (no fill on refresh).
    type(QStringLiteral("getT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.devicePrompter()->list()->count() == 9; }, 30000));
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.devicePrompter()->isVisible());
    EXPECT_EQ(editor.shownPrompter(), nullptr);
    EXPECT_EQ(lastLine(), QStringLiteral("d.getT"));

    // A member with one match is inserted at once, replacing what was typed after the dot.
    setScript(QStringLiteral("x = 1\nd . waitForZ"));
    ctrlSpace();
    EXPECT_EQ(lastLine(), QStringLiteral("d . waitForZeroVelocity( float timeout = 0 )"));
    EXPECT_FALSE(editor.devicePrompter()->isVisible());

    // Module names through getModule, a module list and its element; messages.
    struct Case
    {
        QString script;
        SyntaxPrompter *prompter;
        QString firstRow;
    };
    const Case cases[] = {
            {"m = d.getModule(2)\nm.setD", editor.modulePrompter(),
             "setDigitalIO  -  void setDigitalIO( int "
             "digitalPin, DIOPinVal value )"},
            {"mods = d.getModuleList(1)\nx = mods[2]\nx.getEncoderIOAngleC", editor.modulePrompter(),
             "getEncoderIOAngleCount  -  int getEncoderIOAngleCount( )"},
            {"y = d.getModuleList()[0]\ny.setA", editor.modulePrompter(),
             "setAnalogIO  -  void setAnalogIO( int analogPin, float value )"},
            {"box = Msg()\nbox.ask", editor.msgPrompter(),
             "askOkCancel  -  bool askOkCancel( String txt, "
             "String='ask' )"},
    };
    for (const Case &c : cases) {
        setScript(c.script);
        ctrlSpace();
        ASSERT_TRUE(c.prompter->isVisible() || c.prompter->list()->count() == 1) << c.script.toStdString();
        EXPECT_EQ(c.prompter->list()->item(0)->text(), c.firstRow) << c.script.toStdString();
        editor.hidePrompters();
    }

    // A name the script defines comes first in the general list; Return in the list inserts it.
    setScript(QStringLiteral("feedValue = 3\nfee"));
    ctrlSpace();
    ASSERT_TRUE(editor.generalPrompter()->isVisible() == false);
    EXPECT_EQ(lastLine(), QStringLiteral("feedValue"));
    setScript(QStringLiteral("printer = 3\npr"));
    ctrlSpace();
    ASSERT_TRUE(editor.generalPrompter()->isVisible());
    EXPECT_EQ(editor.generalPrompter()->list()->item(0)->text(), QStringLiteral("     printer"));
    QTest::keyClick(editor.generalPrompter()->list(), Qt::Key_Down);
    QTest::keyClick(editor.generalPrompter()->list(), Qt::Key_Return);
    EXPECT_EQ(lastLine(), QStringLiteral("print"));
    EXPECT_FALSE(editor.generalPrompter()->isVisible());

    // Two contexts at once and no general entry: nothing opens.
    setScript(QStringLiteral("d = Msg()\nd."));
    ctrlSpace();
    EXPECT_EQ(editor.shownPrompter(), nullptr);
}

TEST_F(CodeEditorTest, ScreenWidgetsAndScriptNamesWithPatternCharacters)
{
    OutsideManager &screen = OutsideManager::getInstance();
    screen.setWidgetIds({"panel1", "b"});
    screen.setWidgetTypes({{"panel1", "Label"}, {"b", "Button"}});
    screen.setAttributeLists({{"Label", {{"text", "str"}}}, {"Button", {{"LED interval", "int"}}}});

    setScript(QStringLiteral("b = gui.panel1\nb.setT"));
    ctrlSpace();
    EXPECT_EQ(lastLine(), QStringLiteral("b.setText( str v )"));
    EXPECT_EQ(editor.guiPrompter()->widgetId(), QStringLiteral("panel1"));
    EXPECT_EQ(editor.guiPrompter()->widgetTypeStr(), QStringLiteral("Label"));

    setScript(QStringLiteral("g = Gui(c)\ng.pan"));
    ctrlSpace();
    EXPECT_EQ(lastLine(), QStringLiteral("g.panel1"));
    EXPECT_EQ(editor.guiPrompter()->widgetTypeStr(), QStringLiteral("gui"));

    // Keys are tried in text order: "b" (a widget reference) before "gui.b".
    setScript(QStringLiteral("b = gui.panel1\ngui.b.x = 1\ngui.b.getLed"));
    ctrlSpace();
    EXPECT_EQ(editor.guiPrompter()->widgetId(), QStringLiteral("panel1"));

    // A reference read from the script matches only itself: "gui.panel1" is not "guiXpanel1",
    // and the star of a widget id "p*" does not widen it to "ppp".
    screen.setWidgetIds({"panel1", "p*"});
    screen.setWidgetTypes({{"panel1", "Label"}, {"p*", "Label"}});
    for (const QString &script :
         {QStringLiteral("gui.panel1.x = 1\nguiXpanel1.setT"), QStringLiteral("gui.p*.x = 1\ngui.ppp.setT")}) {
        setScript(script);
        ctrlSpace();
        EXPECT_EQ(editor.shownPrompter(), nullptr) << script.toStdString();
        EXPECT_EQ(lastLine(), script.section(QLatin1Char('\n'), 1)) << script.toStdString();
    }
    setScript(QStringLiteral("gui.p*.x = 1\ngui.p*.setT"));
    ctrlSpace();
    EXPECT_EQ(lastLine(), QStringLiteral("gui.p*.setText( str v )"));
}

TEST_F(CodeEditorTest, KeysWhilePrompterOpen)
{
    setScript(QStringLiteral("d.get"));
    ctrlSpace();
    ASSERT_TRUE(editor.devicePrompter()->isVisible());
    // Return closes and types the line break.
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_FALSE(editor.devicePrompter()->isVisible());
    EXPECT_EQ(editor.blockCount(), 2);
    // An opening parenthesis after the member closes the popup at the next refresh.
    setScript(QStringLiteral("d.setS"));
    ctrlSpace();
    ASSERT_TRUE(editor.devicePrompter()->isVisible());
    type(QStringLiteral("RO"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.devicePrompter()->list()->count() == 1; }, 30000));
    type(QStringLiteral("("));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.devicePrompter()->isVisible(); }, 30000));
    EXPECT_EQ(lastLine(), QStringLiteral("d.setSRO("));
}
