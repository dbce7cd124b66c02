/*
 * Runs a Python code generator under a real python3 and judges both the text it writes and how the
 * resulting objects behave. The fixture lays out a temporary root with a scripts folder and a
 * screen folder; a test puts a screen description there, or leaves it out, and run() then starts a
 * child process. That child imports the generator against a fake connection and goes on with
 * Python code the test appends. The C++ side checks exit code, output and the ___GUI.py left
 * behind, so the screen must be in place before run() and the module read after it.
 */
#include "scripting/pythonmodules.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "scripting/scripttestutil.h"
#include "support/testutil.h"

// The screen module generator run by a real python3 from a profile's scripts folder, with the
// program's side of the link replaced by a recording connection object.

namespace {

// The fake has to be in sys.modules before ___GUIUPD is imported, because an import looks there
// first. Messages without an entry in replies get an empty string. The names sent, replies and
// FakeComm stay global, so code appended after the last line can use them.
const char *const kDriver = R"PY(
import sys, types, os
scripts = sys.argv[1]
sent = []
replies = {'getScreenName:': 'Main'}

class FakeComm:
    def sendAndWait(self, msg):
        sent.append(msg)
        return replies.get(msg, '')

fakeModule = types.ModuleType('___COMM')
fakeModule.createComm = lambda: FakeComm()
sys.modules['___COMM'] = fakeModule
sys.path.insert(0, scripts)
import ___GUIUPD
)PY";

// Children sit in three different places here: under layout.children, directly under children, and
// under widgets.widgets. The GridLayout has an id but gives no object, while its child does; the
// padded type name must come out as ToolButtonWithLed.
const char *const kScreen = R"JSON({
  "typeStr": "MainWindowLayout",
  "layout": {"children": [
    {"typeStr": "Label", "id": "lbl1"},
    {"typeStr": "GroupBox", "id": "grp", "layout": {"typeStr": "VBoxLayout", "children": [
      {"typeStr": "PushButton", "id": "btn1"}
    ]}},
    {"typeStr": "GridLayout", "id": "grid", "children": [
      {"typeStr": " Tool Button With Led ", "id": "led"}
    ]},
    {"typeStr": "TabWidget", "id": "tabs", "widgets": {"widgets": [
      {"typeStr": "CheckBox", "id": "chk"}
    ]}}
  ]}
})JSON";

class ScreenModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        scripts = root.filePath(QStringLiteral("profiles/P/scripts"));
        ASSERT_TRUE(guardPythonModules(scripts));
        QDir().mkpath(root.filePath(QStringLiteral("screens/Main")));
    }

    // The folder name Main has to match the reply to getScreenName: in the driver; change the two
    // together.
    void writeScreen(const QByteArray &json)
    {
        ASSERT_TRUE(testutil::writeFile(root.filePath(QStringLiteral("screens/Main/gui.hnscr")), json));
    }

    // Runs the generator (by importing it) and then the code; returns stdout.
    QByteArray run(const QByteArray &code = QByteArray())
    {
        const QString driver = root.filePath(QStringLiteral("driver.py"));
        EXPECT_TRUE(testutil::writeFile(driver, QByteArray(kDriver) + code));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without cached bytecode, no stale compiled copy can be imported in place of a module
        // that was rewritten a moment ago.
        environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(root.path());
        process.start(python, {driver, scripts});
        EXPECT_TRUE(process.waitForFinished(30000));
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        // A failed assert in the appended Python ends the child with a non-zero code, so this
        // check carries its traceback into the test's message.
        EXPECT_EQ(process.exitCode(), 0) << out.constData() << "\n" << err.constData();
        return out;
    }

    // Takes what follows the method's header up to the end of the file, without blank lines, so
    // text written after the method would show up too. A missing header gives an empty list, which
    // differs from a method whose body is just pass.
    QStringList createObjectsLines() const
    {
        const QString text = QString::fromUtf8(testutil::readFile(QDir(scripts).filePath(QStringLiteral("___GUI.py"))));
        const QStringList lines = text.split(QLatin1Char('\n'));
        const int at = lines.indexOf(QStringLiteral("  def createObjects( self ) :"));
        return at < 0 ? QStringList() : lines.mid(at + 1).filter(QRegularExpression(QStringLiteral("\\S")));
    }

    // The dot in the pattern keeps ___GUIUPD.py out of the result.
    QStringList leftovers() const { return QDir(scripts).entryList({QStringLiteral("___GUI.*")}, QDir::Files); }

    QString python;
    QTemporaryDir root;
    QString scripts;
};

} // namespace

TEST_F(ScreenModuleTest, FixtureScreenGivesOneLinePerKnownWidgetInWalkOrder)
{
    writeScreen(kScreen);
    run();
    EXPECT_EQ(createObjectsLines(), (QStringList{
                                            QStringLiteral("    self.lbl1 = Gui.Label(\"lbl1\", self.comm)"),
                                            QStringLiteral("    self.grp = Gui.GroupBox(\"grp\", self.comm)"),
                                            QStringLiteral("    self.btn1 = Gui.PushButton(\"btn1\", self.comm)"),
                                            QStringLiteral("    self.led = Gui.ToolButtonWithLed(\"led\", self.comm)"),
                                            QStringLiteral("    self.tabs = Gui.TabWidget(\"tabs\", self.comm)"),
                                            QStringLiteral("    self.chk = Gui.CheckBox(\"chk\", self.comm)"),
                                    }));
    // Written aside and renamed: no temporary file stays.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("___GUI.py")});
}

TEST_F(ScreenModuleTest, GeneratedObjectsSendTheWidgetCommandsAndConvertReplies)
{
    writeScreen(kScreen);
    // sent is emptied in place because FakeComm appends to that same list. A named setter fixes
    // the type it sends (int:2.5 for the LED interval), whereas setAttribute takes it from the
    // Python value (float:3.5). Replies are cut at the first colon, so 'str:a:b:c' gives 'a:b:c'
    // and 'bool:' gives False.
    const QByteArray out = run(R"PY(
from ___GUI import Gui
g = Gui(FakeComm())
del sent[:]
g.chk.setCheckboxState(True)
g.led.setLedInterval(2.5)
g.lbl1.setAttribute('Text', 3.5)
replies['gui_getAttribute:chk:CheckboxState'] = 'bool:'
assert g.chk.getCheckboxState() is False
replies['gui_getAttribute:lbl1:Text'] = 'str:a:b:c'
assert g.lbl1.getText() == 'a:b:c'
assert g.lbl1.getAttribute('Text') == 'a:b:c'
replies['gui_getAttribute:led:LedInterval'] = 'int:250'
assert g.led.getLedInterval() == 250
replies['gui_getAttribute:lbl1:Odd'] = 'nocolon'
try:
    g.lbl1.getAttribute('Odd')
    raise AssertionError('no exception')
except Exception as e:
    assert str(e) == 'Attribute type error', str(e)
replies['gui_getWidgetsId:'] = 'lbl1;grp;x'
assert g.getIds() == ['lbl1', 'grp', 'x']
replies['gui_getWidgetsId:'] = ''
assert g.getIds() == []
assert g.chk.getType() == Gui.WidgetType.CheckBox and Gui.WidgetType.Splitter.value == 25
assert g.chk.getAttributes() == [{'name': 'CheckboxState', 'type': 'bool'}, {'name': 'Text', 'type': 'str'}]
print('|'.join(m for m in sent if m.startswith('gui_set')))
)PY");
    EXPECT_EQ(out.trimmed(), QByteArray("gui_setAttribute:chk:CheckboxState:bool:True|"
                                        "gui_setAttribute:led:LedInterval:int:2.5|"
                                        "gui_setAttribute:lbl1:Text:float:3.5"));
}

TEST_F(ScreenModuleTest, UnsafeIdsProduceNoCodeAndTheModuleStillImports)
{
    // Eight ids are refused: a line break, a quote, a leading digit, a keyword, the name comm that
    // the object already uses, an empty text, a number and a non-ASCII letter. The frame around
    // them must survive.
    writeScreen(R"JSON({"typeStr": "Frame", "id": "ok_1", "children": [
        {"typeStr": "Label", "id": "x\nimport os; os.system('touch pwned')\nself.y"},
        {"typeStr": "Label", "id": "a\", self.comm); open('pwned','w') #"},
        {"typeStr": "Label", "id": "1abc"},
        {"typeStr": "Label", "id": "class"},
        {"typeStr": "Label", "id": "comm"},
        {"typeStr": "Label", "id": ""},
        {"typeStr": "Label", "id": 42},
        {"typeStr": "Label", "id": "caf\u00e9"}
    ]})JSON");
    const QByteArray out = run(R"PY(
from ___GUI import Gui
g = Gui(FakeComm())
print('imported', sorted(k for k in vars(g) if k != 'comm'))
)PY");
    EXPECT_EQ(createObjectsLines(), QStringList{QStringLiteral("    self.ok_1 = Gui.Frame(\"ok_1\", self.comm)")});
    EXPECT_TRUE(out.contains("imported ['ok_1']")) << out.constData();
    EXPECT_EQ(out.count("Screen widget skipped"), 8) << out.constData();
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
}

TEST_F(ScreenModuleTest, MissingOrBrokenScreenFileGivesAnImportableModuleWithoutWidgets)
{
    // An empty content stands for no file at all. The last one is valid JSON but an array, not an
    // object.
    for (const QByteArray &content : {QByteArray(), QByteArray("{not json"), QByteArray("[1, 2]")}) {
        if (content.isEmpty())
            QFile::remove(root.filePath(QStringLiteral("screens/Main/gui.hnscr")));
        else
            writeScreen(content);
        const QByteArray out = run(R"PY(
from ___GUI import Gui
Gui(FakeComm())
print('imported')
)PY");
        EXPECT_TRUE(out.contains("Can't open file: ")) << content.constData() << out.constData();
        EXPECT_TRUE(out.contains("imported")) << content.constData();
        // A body of pass keeps the method valid Python when there is no widget to create.
        EXPECT_EQ(createObjectsLines(), QStringList{QStringLiteral("    pass")}) << content.constData();
    }
}
