/*
 * Checks what a screen widget offers the screen editor: caption and editor rows that change the
 * widget and record undo steps, modal choosers for pins, parameters and signals, and the split of
 * a script path into name and folder. The id map and the operations history are shared by the
 * whole process, so the fixtures clear them around the tests. The choosers block until their
 * dialog closes, so a test arms onNextModal() first and then calls the chooser. The script tests
 * add a temporary data folder and swap the file picker for a lambda.
 */
#include "config/datapaths.h"
#include "screen/guioperationshistory.h"
#include "screen/widgetbase.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "screentestwidgets.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EditorRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        // The widgets local to a test body are already destroyed when this runs; the fixture's own
        // members still exist.
        GuiOperationsHistory::instance().clear();
        WidgetBase::clearIdMap();
    }

    TableWidgetsFactory factory;
    // Parent of the editors that getEditorRows() creates. As a fixture member it outlives a test's
    // local widgets, so the editors are deleted after the widget they edit.
    QWidget table;
};

TEST_F(EditorRowsTest, CommonRowsInOrder)
{
    TestScreenWidget w;
    w.initJson();
    const QList<EditorRow> rows = w.getEditorRows(factory, &table);
    QStringList captions;
    for (const EditorRow &r : rows) {
        captions << r.first;
        EXPECT_EQ(r.second->parent(), &table);
    }
    // The order matters beyond this test: RowsActOnTheWidget picks its editors by position, 1 for
    // "id", 5 for "horizontal size policy" and 9 for "left margin".
    EXPECT_EQ(captions, (QStringList{"classLabel", "id", "group", "css", "block key events", "horizontal size policy",
                                     "vertical size policy", "minimum width", "minimum height", "left margin",
                                     "right margin", "top margin", "bottom margin"}));
    auto *header = qobject_cast<QLabel *>(rows[0].second);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("WidgetBase"));
    EXPECT_TRUE(qobject_cast<QComboBox *>(rows[5].second));
}

TEST_F(EditorRowsTest, RowsActOnTheWidget)
{
    // Has to stay alive during the test, as it is what keeps the id "spindle" taken.
    TestScreenWidget other;
    ASSERT_TRUE(other.setId("spindle"));
    TestScreenWidget w;
    w.initJson();
    const QList<EditorRow> rows = w.getEditorRows(factory, &table);
    auto *id = qobject_cast<QLineEdit *>(rows[1].second);
    auto *policy = qobject_cast<QComboBox *>(rows[5].second);
    auto *margin = qobject_cast<QLineEdit *>(rows[9].second);
    ASSERT_TRUE(id && policy && margin);

    // A taken id is refused by the widget: it keeps its own.
    const QString own = w.getId();
    id->setText("spindle");
    // QLineEdit::setText() does not emit editingFinished, so the end of typing is signalled by
    // hand. The combo box below needs no such help, since setCurrentIndex() emits its own change
    // signal.
    Q_EMIT id->editingFinished();
    EXPECT_EQ(w.getId(), own);
    id->setText("feed");
    Q_EMIT id->editingFinished();
    EXPECT_EQ(w.getId(), QStringLiteral("feed"));

    // The index is a place in the list, not the enum value: entry 4 is Expanding, which the JSON
    // stores as its Qt value 7.
    policy->setCurrentIndex(4);
    EXPECT_EQ(w.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(w.toJson().value("horizontal size policy").toInt(), 7);

    margin->setText("6");
    Q_EMIT margin->editingFinished();
    EXPECT_EQ(w.contentsMargins().left(), 6);

    // Every change was recorded; undoing them all brings the first definition back.
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 4);
    // The loop bound repeats the size expected above; if an edit comes to record more or fewer
    // steps, change both.
    for (int i = 0; i < 4; ++i)
        GuiOperationsHistory::instance().undo();
    EXPECT_EQ(w.contentsMargins().left(), 0);
    EXPECT_EQ(w.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST_F(EditorRowsTest, AppendedRowsKeepTheFirstOfACaption)
{
    QList<EditorRow> rows;
    // QPointer turns null when its object is deleted, which lets the test see who survives:
    // appendEditorRow() deletes a refused editor at once, so a caller must not touch it after a
    // false return.
    QPointer<QLabel> kept = new QLabel(&table);
    QPointer<QLabel> refused = new QLabel(&table);
    EXPECT_TRUE(WidgetBase::appendEditorRow(rows, "text", kept));
    // "classLabel" is exempt from the one-row-per-caption rule. With one "text" and two
    // "classLabel" rows accepted, the list ends at 3.
    EXPECT_TRUE(WidgetBase::appendEditorRow(rows, "classLabel", new QLabel(&table)));
    EXPECT_TRUE(WidgetBase::appendEditorRow(rows, "classLabel", new QLabel(&table)));
    EXPECT_FALSE(WidgetBase::appendEditorRow(rows, "text", refused));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(refused);
}

// Runs `act` on the next modal dialog once it shows.
void onNextModal(std::function<void(QWidget *)> act)
{
    // The timer ticks inside the dialog's own event loop while the chooser call is blocked. It
    // keeps polling until a modal widget appears, so each use needs a following call that opens
    // one.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, so that an event loop started by `act` cannot trigger it
            // twice. Deletion is deferred because this lambda belongs to the timer's connection
            // and is still running.
            timer->stop();
            timer->deleteLater();
            act(m);
        }
    });
    timer->start();
}

TEST_F(EditorRowsTest, ChoosersStartFromTheRecordOrTheUnsetTarget)
{
    TestScreenWidget w;
    w.initJson();
    QString opened;
    // Notes the text the dialog opened with, which the chooser's return value alone would not show
    // after a cancel.
    const auto readAndCancel = [&opened](QWidget *m) {
        auto *edit = m->findChild<QLineEdit *>();
        opened = edit ? edit->text() : QString();
        qobject_cast<QDialog *>(m)->reject();
    };
    const auto accept = [](QWidget *m) {
        qobject_cast<QDialog *>(m)->accept();
    };

    // An output without "pinDesc": the dialog starts from the unset pin; cancelled, the start.
    onNextModal(readAndCancel);
    EXPECT_EQ(w.choosePinDesc(1, "clicked").toString(), bindingkeys::unsetPinText());

    // Accepted without a change: the pin the record named, whether or not the machine has it.
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 4);
    w.setJsonValue("inputs", QJsonObject{{"state", QJsonObject{{"pinDesc", pin.toString()}, {"paramNr", 33}}}});
    onNextModal(accept);
    EXPECT_EQ(w.choosePinDesc(0, "state").toString(), pin.toString());
    // Cancelled: the record's pin stays what the chooser gives back.
    onNextModal(readAndCancel);
    EXPECT_EQ(w.choosePinDesc(0, "state").toString(), pin.toString());
    // A malformed preset starts from the unset pin.
    w.setJsonValue("inputs", QJsonObject{{"state", QJsonObject{{"pinDesc", "IP;x"}}}});
    onNextModal(accept);
    EXPECT_EQ(w.choosePinDesc(0, "state").toString(), bindingkeys::unsetPinText());

    // Kind 2 is neither side: the parameter dialog opens on -1.
    w.setJsonValue("inputs", QJsonObject{{"state", QJsonObject{{"paramNr", 33}}}});
    onNextModal(readAndCancel);
    // The record does hold 33, as the call with kind 0 below shows; kind 2 just never reaches it.
    EXPECT_EQ(w.chooseParamNr(2, "state"), -1);
    EXPECT_EQ(opened, QStringLiteral("-1"));
    onNextModal(readAndCancel);
    EXPECT_EQ(w.chooseParamNr(0, "state"), 33);
    EXPECT_EQ(opened, QStringLiteral("33"));

    onNextModal(readAndCancel);
    EXPECT_EQ(w.chooseSigDesc("state").toString(), QStringLiteral("none;-1"));
    // A signal the record names but the machine does not have: offered as "None", given back as it was.
    const IOSignalDescriptor home(iofnHome, 2, nullptr);
    w.setJsonValue("inputs", QJsonObject{{"state", QJsonObject{{"sigDesc", home.toString()}}}});
    onNextModal(accept);
    EXPECT_EQ(w.chooseSigDesc("state").toString(), home.toString());
    onNextModal(readAndCancel);
    EXPECT_EQ(w.chooseSigDesc("state").toString(), home.toString());
}

class ScriptChooserTest : public EditorRowsTest
{
protected:
    void SetUp() override
    {
        EditorRowsTest::SetUp();
        previousScreen = currentScreenName();
        // Profile and screen are set before the folders are made, because the path functions take
        // no arguments and follow the current names.
        setCurrentProfileName("Scripts");
        setCurrentScreenName("main");
        QDir().mkpath(profileScriptsDir());
        QDir().mkpath(currentScreenScriptsDir() + "/probing");
        QDir().mkpath(root.path() + "/elsewhere");
    }
    void TearDown() override
    {
        setCurrentScreenName(previousScreen);
        setCurrentProfileName(QString());
        EditorRowsTest::TearDown();
    }

    // Built before SetUp() and destroyed after TearDown(), so the folder exists for as long as the
    // test's profile and screen are current.
    testutil::TempDataRoot root;
    QString previousScreen;
};

TEST_F(ScriptChooserTest, ScriptNameAndFolderFromTheChosenPath)
{
    struct Case
    {
        QString path;
        QString name;
        ScriptLocation location;
        // Tells a stray file from a cancelled pick: both give an empty name and Profile, but only
        // the stray file sets this.
        bool outside;
    };
    // Only the last suffix is dropped, so "my.probe.py" gives "my.probe", and a subfolder such as
    // "probing" does not show in the name.
    const Case cases[] = {
            {profileScriptsDir() + "/my.probe.py", "my.probe", Profile, false},
            {currentScreenScriptsDir() + "/probing/edge.py", "edge", Screen, false},
            {currentScreenScriptsDir() + "/plain", "plain", Screen, false},
            {root.path() + "/elsewhere/x.py", "", Profile, true},
            // a folder whose name only starts like the scripts folder is outside it
            {profileScriptsDir() + "2/x.py", "", Profile, true},
            {"", "", Profile, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        bool outside = false;
        const ScriptNameAndLocation s = WidgetBase::scriptFromPath(c.path, &outside);
        EXPECT_EQ(s.scriptName, c.name);
        EXPECT_EQ(s.location, c.location);
        EXPECT_EQ(outside, c.outside);
    }
}

TEST_F(ScriptChooserTest, ChooserWarnsOfAScriptOutsideTheFolders)
{
    // The file dialog itself is the platform's; the pick is replaced, the warning box is real.
    const auto previous = WidgetBase::scriptFilePicker;
    QString pick;
    QString startFolder;
    // Captures by reference, so assigning `pick` steers the next chooseScript(). The picker is
    // static and would outlive these locals, hence the restore at the end.
    WidgetBase::scriptFilePicker = [&](const QString &, const QString &folder, const QString &) {
        startFolder = folder;
        return pick;
    };
    TestScreenWidget w;
    pick = profileScriptsDir() + "/my.probe.py";
    ScriptNameAndLocation s = w.chooseScript();
    EXPECT_EQ(s.scriptName, QStringLiteral("my.probe"));
    EXPECT_EQ(s.location, Profile);
    EXPECT_EQ(startFolder, currentScreenScriptsDir());

    pick = root.path() + "/elsewhere/stray.py";
    QString warning;
    onNextModal([&warning](QWidget *box) {
        auto *mb = qobject_cast<QMessageBox *>(box);
        ASSERT_TRUE(mb);
        warning = mb->text();
        ASSERT_FALSE(mb->buttons().isEmpty());
        // Closes the box, without which chooseScript() would not return.
        mb->buttons().first()->click();
    });
    s = w.chooseScript();
    EXPECT_TRUE(s.scriptName.isEmpty());
    EXPECT_EQ(warning, QStringLiteral("Script location invalid."));

    pick.clear(); // cancelled
    // No dialog handler is armed here: an empty pick has to return without a warning box, which
    // would block the test.
    s = w.chooseScript();
    EXPECT_TRUE(s.scriptName.isEmpty());
    EXPECT_EQ(s.location, Profile);
    WidgetBase::scriptFilePicker = previous;
}

} // namespace
