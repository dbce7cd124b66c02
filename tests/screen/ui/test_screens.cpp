// Screens on real files in a temporary data root: the screen manager's set-up, fall-backs, style
// sheets, saving and edit mode; the progress dialog; the screens dialog; the attribute executor
// read and written by a real python3 script through the script host.
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/engine.h"
#include "outside/outsidemanager.h"
#include "params/param.h"
#include "screen/boxlayout.h"
#include "screen/colorcarriers.h"
#include "screen/guioperationshistory.h"
#include "screen/lineboxlayout.h"
#include "screen/outsideexecutor.h"
#include "screen/screenextent.h"
#include "screen/screenmanager.h"
#include "screen/screensdialog.h"
#include "screen/setscreenstatusdialog.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "support/testutil.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a screen file's text from a JSON object. The keys come out in QJsonObject's sorted order,
// not in the order the tests give them, so results are parsed again instead of being compared with
// a literal text.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

// Shared ground for the tests of the screen manager, and the base of the dialog's fixture below. A
// test writes its files first, then calls makeManager() and executeScreen(); what the manager says
// or asks lands in warnings and questions, and answer is what it hears back.
class ScreensTest : public ::testing::Test
{
protected:
    // The id map, the parameter router, the selection, the operations history and the current
    // screen name are program-wide, so whatever an earlier test left in them would be seen here.
    // The data root is a member and already exists when this runs.
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
        QDir().mkpath(screenDir(QStringLiteral("default")));
        // This exact text matters to the missing-folder test, which expects to find it copied into
        // the new screen's folder.
        testutil::writeFile(screenColorsPath(QStringLiteral("default")), "QLabel { color: black; }\n");
        setCurrentScreenName(QStringLiteral("default"));
    }
    // The manager goes first, while its parent widget and the data root still exist. Then the
    // program-wide main layout pointer is cleared so that it does not outlive the layout it
    // pointed to, and the name returns to the default for the next test.
    void TearDown() override
    {
        manager.reset();
        LayoutOrganizer::setMainLayout(nullptr);
        setCurrentScreenName(QStringLiteral("default"));
        WidgetBase::clearIdMap();
    }

    // Creates the manager but loads nothing, so files, properties and signal handlers can be put
    // in place before executeScreen(). A second call in one test would destroy the first manager
    // and leave references to it dangling.
    ScreenManager &makeManager()
    {
        manager = std::make_unique<ScreenManager>(&host, nullptr);
        // Stands in for the message box: title and text are joined as "title|text", so one
        // comparison covers both.
        manager->warn = [this](const QString &title, const QString &text) {
            warnings << title + QLatin1Char('|') + text;
        };
        // Keeps only the question's text and returns answer as it is at the moment of the call,
        // not as it was when the hook was set. A test can therefore change the reply between two
        // closes.
        manager->ask = [this](const QString &, const QString &text, int) {
            questions << text;
            return answer;
        };
        return *manager;
    }

    // Takes raw bytes so that a test can also write a file that is not JSON. The folder may exist
    // already. A manager that is running sees the new text only at its next executeScreen() or
    // reload().
    void writeScreen(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(screenDir(name));
        testutil::writeFile(screenGuiPRth(name), text);
    }

    testutil::TempDataRoot root;
    // Declared before the manager, so it is destroyed after it: the manager is given a pointer to
    // this widget as its parent.
    QWidget host;
    std::unique_ptr<ScreenManager> manager;
    QStringList warnings;
    QStringList questions;
    int answer = QMessageBox::No;
};

// The name is set but no folder is made, so executeScreen() has to create the scripts folder, the
// style sheet and the screen file by itself.
TEST_F(ScreensTest, AMissingScreenFolderIsCreatedWithAnEmptyFreeLayout)
{
    setCurrentScreenName(QStringLiteral("machine1"));
    ScreenManager &m = makeManager();
    m.executeScreen(false);
    EXPECT_TRUE(QFileInfo(screenScriptsDir(QStringLiteral("machine1"))).isDir());
    EXPECT_EQ(testutil::readFile(screenColorsPath(QStringLiteral("machine1"))),
              QByteArray("QLabel { color: black; }\n"));
    // Read back from the disk, which shows that the empty layout was stored and not only shown.
    const QJsonObject saved
            = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("machine1")))).object();
    EXPECT_EQ(saved.value(QStringLiteral("typeStr")).toString(), QStringLiteral("Free Layout"));
    ASSERT_NE(m.rootLayout(), nullptr);
    EXPECT_EQ(m.rootLayout()->layoutType(), FreeLayoutKind);
    EXPECT_FALSE(m.isEditMode());
    EXPECT_EQ(m.screenWidget()->parentWidget(), &host);
}

// Two levels of falling back: a broken file of a named screen leads to the default screen, and a
// broken file of the default screen, which has no other screen behind it, leads to an empty
// layout.
TEST_F(ScreensTest, AnInvalidFileFallsBackToTheDefaultScreen)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "defaultRoot"}}));
    writeScreen(QStringLiteral("machine1"), "{ this is not json");
    setCurrentScreenName(QStringLiteral("machine1"));
    ScreenManager &m = makeManager();
    m.executeScreen(false);
    // Waits instead of checking at once, so the change to the default screen may also come from a
    // later turn of the event loop. The null check covers the moments without a root.
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return m.rootLayout() && m.rootLayout()->getId() == QStringLiteral("defaultRoot"); }));
    EXPECT_EQ(currentScreenName(), QStringLiteral("default"));

    // The same while the screen is "default": an empty free layout that can be edited.
    writeScreen(QStringLiteral("default"), "{ broken");
    // Here the result is expected as soon as reload() returns, since no other screen has to be
    // loaded.
    m.reload();
    ASSERT_NE(m.rootLayout(), nullptr);
    EXPECT_EQ(m.rootLayout()->layoutType(), FreeLayoutKind);
    EXPECT_FALSE(m.isEditMode());
    m.openGuiMode();
    EXPECT_TRUE(m.isEditMode());
}

// The two failures end differently. After an unknown type inside the description rootLayout()
// still answers a layout; after a root of the wrong kind it answers null.
TEST_F(ScreensTest, ARootThatIsNoLayoutOrAnUnknownTypeKeepsNoNewScreen)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "good"}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(m.rootLayout()->getId(), QStringLiteral("good"));
    // An unknown type anywhere: the previous root stays.
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Vertical Layout"},
                                 {"children", QJsonArray{QJsonObject{{"typeStr", "Nope"}}}}}));
    m.reload();
    ASSERT_NE(m.rootLayout(), nullptr);
    // A root that is no box layout builds no screen.
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Splitter"}}));
    m.reload();
    EXPECT_EQ(m.rootLayout(), nullptr);
    EXPECT_FALSE(m.isEditMode());
}

// A rebuild that fails keeps the screen shown working: its widgets keep their ids and follow the
// parameters they are bound to, whether the new description broke inside or had no layout for a
// root; the next screen that builds takes its place, and only that one is in the window.
TEST_F(ScreensTest, AFailedRebuildKeepsTheShownScreensIdsAndBindings)
{
    // The label's text is bound to parameter 55, so a value sent through the router shows whether
    // the binding still works.
    const QJsonObject label{{"typeStr", "Label"},
                            {"id", "l1"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 1340}, {"paramNr", 55}}}}}};
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", QJsonArray{label}}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    WidgetBase *shown = WidgetBase::findById(QStringLiteral("l1"));
    ASSERT_NE(shown, nullptr);
    // QPointer turns null when its widget is deleted, so the checks below can tell a surviving
    // screen from a deleted one without touching freed memory.
    QPointer<QLabel> text = qobject_cast<QLabel *>(shown->qwidget());
    QPointer<BoxLayout> shownRoot = m.rootLayout();
    ValueChangedWithArgumentManager &router = ValueChangedWithArgumentManager::getInstance();
    // The binding is tried once before anything fails. Without this, a label that followed no
    // parameter from the start would look like damage done by the failed rebuild.
    router.paramChanged_SLOT(Param(55, 1.5));
    ASSERT_TRUE(text->text().contains(QStringLiteral("1.5"))) << qPrintable(text->text());

    const struct
    {
        const char *what;
        QJsonObject screen;
    } broken[] = {
            // The label's id is taken by the new build's own l1 before the unknown type ends it.
            {"an unknown type inside", QJsonObject{{"typeStr", "Vertical Layout"},
                                                   {"children", QJsonArray{label, QJsonObject{{"typeStr", "Nope"}}}}}},
            {"a root that is no layout", QJsonObject{{"typeStr", "Splitter"}, {"id", "l1"}}},
    };
    // Each round sends a number not used before (2.5, then 3.5, after the 1.5 above), so a text
    // left over from an earlier round cannot satisfy the check.
    double value = 2.5;
    for (const auto &b : broken) {
        SCOPED_TRACE(b.what);
        writeScreen(QStringLiteral("default"), json(b.screen));
        m.reload();
        // An object given to deleteLater() dies only when its DeferredDelete event is handled.
        // Sending those events now means that a shown screen wrongly marked for deletion would be
        // gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(text.isNull()) << "the shown screen stays";
        // Compares addresses: the id must lead to the same widget as before, not to the label of
        // the same id that the failed build made for itself.
        EXPECT_EQ(WidgetBase::findById(QStringLiteral("l1")), shown);
        EXPECT_EQ(WidgetBase::findById(QStringLiteral("root")), dynamic_cast<WidgetBase *>(shownRoot.data()));
        // Exactly one binding: the shown label's is still there, and the one the failed build's
        // own label may have made is gone. A count of 2 would mean a leftover, 0 a lost binding.
        EXPECT_EQ(router.paramBindingCount(), 1);
        router.paramChanged_SLOT(Param(55, value));
        EXPECT_TRUE(text->text().contains(QString::number(value))) << qPrintable(text->text());
        value += 1;
    }
    // The last case had a root that is no layout, so the manager reports no root although the old
    // screen is still in the window.
    EXPECT_EQ(m.rootLayout(), nullptr);

    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "next"}}));
    m.reload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(m.rootLayout(), nullptr);
    EXPECT_EQ(m.rootLayout()->getId(), QStringLiteral("next"));
    EXPECT_TRUE(shownRoot.isNull()) << "the screen left shown without a root goes with the next one";
    ASSERT_NE(host.layout(), nullptr);
    // One item in the window's layout means that the old screen was taken out and not merely
    // covered by the new one.
    EXPECT_EQ(host.layout()->count(), 1);
    EXPECT_EQ(router.paramBindingCount(), 0);
}

// Whichever side refuses the name, the path functions or the screen manager, the manager must end
// up answering "default".
TEST_F(ScreensTest, AConfiguredNameThatBreaksTheRuleIsNeverUsedAsAPath)
{
    ScreenManager &m = makeManager();
    // Names that are one path component but break the rule: the data paths take them, the
    // screen does not.
    for (const char *bad : {"a b", "dots.too", "..", "\u00e9t\u00e9"}) {
        // Some of these names may be refused here with an exception. The name is then set to the
        // default by hand, so the check after it holds for both outcomes and a refusal does not
        // end the test.
        try {
            setCurrentScreenName(QString::fromUtf8(bad));
        } catch (const std::exception &) {
            setCurrentScreenName(QStringLiteral("default"));
        }
        EXPECT_EQ(m.screenName(), QStringLiteral("default")) << bad;
    }
}

TEST_F(ScreensTest, StyleSheetsComeFromFilesByNameThenFromTheWidgets)
{
    QDir().mkpath(screenDir(QStringLiteral("default")));
    // By character code "B" (66) comes before "a" (97). Expecting a.css ahead of B.css below
    // therefore shows that the files are ordered without regard to case.
    testutil::writeFile(QDir(screenDir(QStringLiteral("default"))).filePath(QStringLiteral("B.css")), "/*B*/");
    testutil::writeFile(QDir(screenDir(QStringLiteral("default"))).filePath(QStringLiteral("a.css")), "/*a*/");
    testutil::writeFile(QDir(screensDir()).filePath(QStringLiteral("shared.css")), "/*shared*/");
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{
                        {"typeStr", "Vertical Layout"},
                        {"children", QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                            {"id", "btnStart"},
                                                            {"css", " #btnStart { color: red; } "}},
                                                QJsonObject{{"typeStr", "Label"}, {"id", ""}, {"css", "#x {}"}}}}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    const QString sheet = m.getStyleSheet();
    const int shared = sheet.indexOf(QStringLiteral("/*shared*/"));
    const int a = sheet.indexOf(QStringLiteral("/*a*/"));
    const int b = sheet.indexOf(QStringLiteral("/*B*/"));
    // The widget's own css was written with the selector #btnStart and is looked for here as the
    // attribute selector [id="btnStart"], the form it takes in the joined sheet.
    const int widget = sheet.indexOf(QStringLiteral("[id=\"btnStart\"] { color: red; }"));
    // indexOf() gives -1 for a text that is absent. With the first position at least 0 and each
    // later one greater, the chain proves that all four parts are present as well as their order.
    EXPECT_TRUE(shared >= 0 && shared < a && a < b && b < widget) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("#x"))) << "a widget without id contributes nothing";
    EXPECT_EQ(m.rootLayout()->styleSheet(), sheet);
}

// The accepted names may have more letters after "default" and an ending of an underscore with two
// letters. Three letters ("default_eng"), an underscore with nothing after it and a capital D are
// refused.
TEST_F(ScreensTest, DefaultScreenNames)
{
    for (const char *n : {"default", "default_en", "defaultXY_ab"})
        EXPECT_TRUE(ScreenManager::isDefaultScreenName(QString::fromLatin1(n))) << n;
    for (const char *n : {"default_eng", "default_", "machine", "Default"})
        EXPECT_FALSE(ScreenManager::isDefaultScreenName(QString::fromLatin1(n))) << n;
}

// The handler asks for two more set-ups while the first is still running. They must be merged into
// one, and it must start only after the first has finished.
TEST_F(ScreensTest, ASetUpRequestedDuringASetUpRunsOnceAfterIt)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}}));
    ScreenManager &m = makeManager();
    QStringList steps;
    int nested = 0;
    QObject::connect(&m, &ScreenManager::setScreenStarted_SIG, [&] {
        steps << QStringLiteral("start");
        // Only the first start makes requests. Without the counter each set-up would ask for the
        // next one and the chain would not end.
        if (nested++ == 0) {
            m.reload();
            m.reload();
        }
    });
    QObject::connect(&m, &ScreenManager::setScreenFinished_SIG, [&] { steps << QStringLiteral("end"); });
    m.executeScreen(true);
    // A nested run would give start, start, end, end, and a run for each request would give six
    // entries instead of four.
    EXPECT_EQ(steps, (QStringList{"start", "end", "start", "end"}));
}

// Goes through all the replies to the question at closing: Cancel keeps the editor open, No drops
// the change, and Yes with a save that fails keeps both the editor and the change.
TEST_F(ScreensTest, ClosingEditModeAsksOnlyAfterAChangeAndAFailedSaveKeepsTheEdits)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    m.openGuiMode();
    EXPECT_EQ(warnings.size(), 1) << "the default-screen warning";
    EXPECT_TRUE(m.closeGuiMode(false));
    EXPECT_TRUE(questions.isEmpty());

    // A change answered No: the file is read again and the change is gone.
    m.openGuiMode();
    // The label goes straight into the layout, which records nothing in the history, as the size
    // of 1 checked further down shows. The next line therefore adds an entry by hand; it is a null
    // pointer, which will do because this test does not undo it.
    m.rootLayout()->appendWidgets({WidgetFactory().createWidget(QStringLiteral("Label"), nullptr, QJsonObject())});
    GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>());
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(m.closeGuiMode(false));
    EXPECT_TRUE(m.isEditMode());
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1) << "the history survives a cancelled close";
    answer = QMessageBox::No;
    EXPECT_TRUE(m.closeGuiMode(false));
    // The file has a root without children, so a count of 0 shows that the layout was built again
    // from it.
    EXPECT_EQ(dynamic_cast<LineBoxLayout *>(m.rootLayout())->qtLayout()->count(), 0);

    // A save that fails (the screen file is a folder) keeps the editor open with the edit.
    m.openGuiMode();
    m.rootLayout()->appendWidgets({WidgetFactory().createWidget(QStringLiteral("Label"), nullptr, QJsonObject())});
    // A folder of the same name takes the place of the file. Opening it for writing fails for
    // every user, whereas a file without write permission could still be opened by root.
    QFile::remove(screenGuiPRth(QStringLiteral("default")));
    QDir().mkpath(screenGuiPRth(QStringLiteral("default")));
    answer = QMessageBox::Yes;
    EXPECT_FALSE(m.closeGuiMode(false));
    EXPECT_TRUE(m.isEditMode());
    // The layout still holds the label, so the edit can be saved once the obstacle is gone.
    EXPECT_EQ(dynamic_cast<LineBoxLayout *>(m.rootLayout())->qtLayout()->count(), 1);
    EXPECT_TRUE(warnings.last().contains(QStringLiteral("Can't open screen file - default")))
            << warnings.last().toStdString();
}

// The target already exists with a different screen file and an extra style sheet. Afterwards it
// must hold only what the source has, so the folder is replaced and not merged.
TEST_F(ScreensTest, SaveAsCopiesTheFolderAndRefusesBadNames)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}}));
    QDir().mkpath(screenScriptsDir(QStringLiteral("default")));
    ASSERT_TRUE(testutil::writeFile(QDir(screenScriptsDir(QStringLiteral("default"))).filePath(QStringLiteral("s.py")),
                                    "x=1\n"));
    writeScreen(QStringLiteral("other"), "old");
    testutil::writeFile(QDir(screenDir(QStringLiteral("other"))).filePath(QStringLiteral("stale.css")), "x");
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    m.openGuiMode();
    // Counts requests to close the editor: one follows the successful save, and the refused name
    // must add none.
    int closes = 0;
    QObject::connect(&m, &ScreenManager::closeRequest_SIG, [&] { ++closes; });
    m.saveAsScreen_SLOT(QStringLiteral("other"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(screenDir(QStringLiteral("other"))).filePath(QStringLiteral("stale.css"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(screenScriptsDir(QStringLiteral("other"))).filePath(QStringLiteral("s.py"))));
    // The id tells that the screen being edited was written, in place of the text "old" that the
    // file had before.
    EXPECT_EQ(QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("other"))))
                      .object()
                      .value("id")
                      .toString(),
              QStringLiteral("root"));
    // As a path this name would lead out of the screens folder. The warning ends with the name as
    // it was typed.
    m.saveAsScreen_SLOT(QStringLiteral("../escape"));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(warnings.last().endsWith(QStringLiteral(" - ../escape")));
}

// The layout is asked for again after every step and not kept in a variable, since changing the
// kind may put another object in its place.
TEST_F(ScreensTest, TheMainLayoutKindChangesKeepingTheWidgetsAndOneUndoRestoresIt)
{
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Free Layout"},
                                 {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "l1"}},
                                                         QJsonObject{{"typeStr", "Label"}, {"id", "l2"}}}}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    m.openGuiMode();
    m.changeLayout_SLOT(VerticalLayoutKind, false);
    ASSERT_EQ(m.rootLayout()->layoutType(), VerticalLayoutKind);
    EXPECT_EQ(dynamic_cast<LineBoxLayout *>(m.rootLayout())->qtLayout()->count(), 2);
    // Moving two labels and changing the root counts as a single operation, so one undo is enough
    // to go back.
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(m.rootLayout()->layoutType(), FreeLayoutKind);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1) << "undo records nothing";
    // With a kind of 7 the call leaves the layout as it is.
    m.changeLayout_SLOT(7, false);
    EXPECT_EQ(m.rootLayout()->layoutType(), FreeLayoutKind);
}

// The properties are set on the manager before any widget exists. They have to be kept and handed
// to the widgets when the screen is built, since style sheet rules may select by them.
TEST_F(ScreensTest, PropertiesPublishedBeforeALoadReachTheNewScreen)
{
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Vertical Layout"},
                                 {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "l1"}}}}}));
    ScreenManager &m = makeManager();
    m.setProperty("darkTheme", true);
    m.setProperty("state", QStringLiteral("idle"));
    m.executeScreen(true);
    QWidget *l1 = WidgetBase::findById(QStringLiteral("l1"))->qwidget();
    EXPECT_EQ(l1->property("darkTheme").toBool(), true);
    EXPECT_EQ(l1->property("state").toString(), QStringLiteral("idle"));
    // The colour carriers are not part of the screen file, yet they need the same property: a rule
    // with [darkTheme="true"] matches a carrier only if the carrier has it.
    EXPECT_EQ(m.getColorCarriers().carrier(QStringLiteral("segment_G1"))->property("darkTheme").toBool(), true);
}

// The path runs from a rule in a sheet, through the carrier label of that type, to the colour that
// colorpalettes answers for a segment number.
TEST_F(ScreensTest, ColourCarriersTakeTheirColoursFromTheStyleSheet)
{
    ColorCarriers carriers;
    EXPECT_EQ(carriers.roleNames().size(), 24);
    carriers.applyStyleSheet(QStringLiteral("QLabel[type=\"segment_G1\"] { color: #00ff00; }\n"
                                            "QLabel[type=\"segment_synch_io\"] { color: #0000ff; }\n"
                                            "QLabel[type=\"segment_G0\"][darkTheme=\"true\"] { color: #ff0000; }\n"
                                            "QLabel[type=\"no_such_role\"] { color: #123456; }"));
    // The numbers do not follow the role names: segment_G0 is read as type 1 and segment_G1 as
    // type 2, while segment_synch_io serves both 19 and 20.
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));
    EXPECT_EQ(colorpalettes::segmentTypeColor(19), QColor(0, 0, 255));
    EXPECT_EQ(colorpalettes::segmentTypeColor(20), QColor(0, 0, 255));
    // Checks only that the colour is not red, since without a matching rule it depends on the
    // application's own palette.
    EXPECT_NE(colorpalettes::segmentTypeColor(1), QColor(255, 0, 0)) << "dark rule without the dark theme";
    // The theme is set before the sheet is applied again, so the selector finds the property when
    // the rule is evaluated.
    carriers.setDarkTheme(true);
    carriers.applyStyleSheet(QStringLiteral("QLabel[type=\"segment_G0\"][darkTheme=\"true\"] { color: #ff0000; }"));
    EXPECT_EQ(colorpalettes::segmentTypeColor(1), QColor(255, 0, 0));
    EXPECT_FALSE(carriers.carrier(QStringLiteral("axis_X"))->isVisible());
}

// ---- progress dialog

TEST_F(ScreensTest, TheProgressDialogTicksEveryStepAndGoesAway)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}}));
    ScreenManager &m = makeManager();
    // Made before executeScreen() so that it hears every step from the first. It is not deleted
    // here: the dialog removes itself, and the QPointer shows when it has.
    QPointer<SetScreenStatusDialog> dialog = new SetScreenStatusDialog(&m);
    bool allTicked = false;
    // The boxes are looked at while the finished signal is being delivered, because afterwards the
    // dialog is on its way out. The flag starts as false, so a signal that does not come also
    // fails the test.
    QObject::connect(&m, &ScreenManager::setScreenFinished_SIG, [&] {
        allTicked = true;
        for (int i = 0; i < 6; ++i)
            allTicked = allTicked && dialog && dialog->stepBox(i)->isChecked()
                        && dialog->stepBox(i)->styleSheet() == QStringLiteral("font-weight: normal;");
    });
    EXPECT_EQ(dialog->nameLabel()->text(), QStringLiteral("Screen: default"));
    m.executeScreen(true);
    EXPECT_TRUE(allTicked);
    // Lets a deletion asked for with deleteLater() take place now, without running the whole event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // The same file again without force: only rendering and the module update.
    QPointer<SetScreenStatusDialog> second = new SetScreenStatusDialog(&m);
    bool partial = false;
    // The handler connected earlier is still there and runs again in this second set-up. Its test
    // of the dialog pointer, which is null by now, stops it before any box is touched.
    QObject::connect(&m, &ScreenManager::setScreenFinished_SIG, [&] {
        if (!second)
            return;
        // A skipped step stays unticked and bold, while steps 4 and 5 are ticked. Step 0 stands
        // for the ones left out.
        partial = !second->stepBox(0)->isChecked()
                  && second->stepBox(0)->styleSheet() == QStringLiteral("font-weight: bold;")
                  && second->stepBox(4)->isChecked() && second->stepBox(5)->isChecked();
    });
    m.executeScreen(false);
    EXPECT_TRUE(partial);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

// ---- screens dialog

class ScreensDialogTest : public ScreensTest
{
protected:
    // Builds a dialog whose questions are answered by the fixture. Mode 1 gives the "Save as"
    // button that the list test checks; the tests that create, copy and delete use mode 0. The
    // hooks are set after construction, so they serve only what happens from then on.
    std::unique_ptr<ScreensDialog> open(int mode)
    {
        auto d = std::make_unique<ScreensDialog>(mode, nullptr, nullptr);
        d->warn = [this](const QString &title, const QString &text) {
            warnings << title + QLatin1Char('|') + text;
        };
        d->ask = [this](const QString &, const QString &) {
            return answer;
        };
        // The count shows that the password was really asked for, and the flag is read at each
        // call so that a test can refuse it later on.
        d->passwordCheck = [this] {
            ++passwordAsks;
            return passwordOk;
        };
        // The screen in use is fixed as "default", which is why deleting that one is refused
        // below.
        d->currentScreen = [] {
            return QStringLiteral("default");
        };
        return d;
    }
    // Names in the order shown, so an index in this list is also the row number that selectRow()
    // and deleteScreen() take. It is built anew on each call, because rows move when a screen is
    // added or removed.
    QStringList rows(ScreensDialog &d)
    {
        QStringList out;
        for (int i = 0; i < d.table()->rowCount(); ++i)
            out << d.table()->item(i, 0)->text();
        return out;
    }
    // Calls the slot directly, as if the operator had finished typing, so the result is there when
    // this returns and no key events are needed.
    void confirm(ScreensDialog &d, const QString &text)
    {
        d.nameEdit()->setText(text);
        d.edNameEditingFinished_SLOT();
    }
    int passwordAsks = 0;
    bool passwordOk = true;
};

TEST_F(ScreensDialogTest, ListsFoldersByNameIgnoringCaseAndStartsWithNothingSelected)
{
    for (const char *n : {"beta", "Alpha", "gamma"})
        QDir().mkpath(screenDir(QString::fromLatin1(n)));
    // A plain file beside the screen folders must not become a row. The "default" row comes from
    // the folder that SetUp() made.
    testutil::writeFile(QDir(screensDir()).filePath(QStringLiteral("file.css")), "x");
    auto d = open(1);
    EXPECT_EQ(rows(*d), (QStringList{"Alpha", "beta", "default", "gamma"}));
    EXPECT_FALSE(d->operButton()->isEnabled());
    EXPECT_FALSE(d->copyButton()->isEnabled());
    EXPECT_FALSE(d->deleteButton()->isEnabled());
    EXPECT_EQ(d->operButton()->text(), QStringLiteral("Save as ..."));
    d->table()->selectRow(0);
    // The button names its target only once a row is chosen; before that it reads "Save as ...".
    EXPECT_EQ(d->operButton()->text(), QStringLiteral("Save as Alpha"));
    QString chosen;
    QObject::connect(d.get(), &ScreensDialog::saveAsScreen_SIG, [&](const QString &n) { chosen = n; });
    d->cellDoubleClicked_SLOT(0, 0);
    EXPECT_EQ(chosen, QStringLiteral("Alpha"));
}

TEST_F(ScreensDialogTest, CreateAndCopyCheckTheNameAndTheEditorPassword)
{
    writeScreen(QStringLiteral("default"), "{}");
    auto d = open(0);
    d->btnCreateNewClicked_SLOT();
    EXPECT_EQ(passwordAsks, 1);
    // The spaces around the name are dropped, since the folder is then found without them.
    confirm(*d, QStringLiteral("  new_Screen-1 "));
    EXPECT_TRUE(QFileInfo(screenDir(QStringLiteral("new_Screen-1"))).isDir());
    for (const char *bad : {"a b", "a.b", "a/b", "../x"}) {
        d->btnCreateNewClicked_SLOT();
        confirm(*d, QString::fromLatin1(bad));
        EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Can't create screen|Wrong screen name."))) << bad;
    }
    d->btnCreateNewClicked_SLOT();
    confirm(*d, QStringLiteral("default"));
    EXPECT_EQ(warnings.last(), QStringLiteral("Can't create screen|Screen \"default\" exists."));

    d->table()->selectRow(rows(*d).indexOf(QStringLiteral("default")));
    d->btnCopyClicked_SLOT();
    // The dialog proposes the source's name with "_copy" added, and the next line accepts it
    // unchanged.
    EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("default_copy"));
    d->edNameEditingFinished_SLOT();
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("default_copy"))), QByteArray("{}"));

    // A refused password changes nothing.
    passwordOk = false;
    // With the password refused the name field stays hidden, so no name can be entered.
    d->btnCreateNewClicked_SLOT();
    EXPECT_TRUE(d->nameEdit()->isHidden());
}

TEST_F(ScreensDialogTest, DeleteRefusesTheScreenInUseAndRemovesOnYes)
{
    // A folder two levels down makes sure that the removal goes through the whole tree.
    QDir().mkpath(QDir(screenDir(QStringLiteral("old"))).filePath(QStringLiteral("scripts/deep")));
    auto d = open(0);
    d->deleteScreen(rows(*d).indexOf(QStringLiteral("default")));
    // The text begins with "|" because this warning has an empty title.
    EXPECT_EQ(warnings.last(), QStringLiteral("|This screen is used."));
    answer = QMessageBox::No;
    d->deleteScreen(rows(*d).indexOf(QStringLiteral("old")));
    EXPECT_TRUE(QFileInfo::exists(screenDir(QStringLiteral("old"))));
    answer = QMessageBox::Yes;
    d->deleteScreen(rows(*d).indexOf(QStringLiteral("old")));
    EXPECT_FALSE(QFileInfo::exists(screenDir(QStringLiteral("old"))));
    EXPECT_FALSE(rows(*d).contains(QStringLiteral("old")));
}

// A copy of a screen, from the screen dialog or the screen editor's Save As, that fails part way
// (here a file in the way of the copy's second file) left the half-made folder: listed among the
// screens, with some of its files. The copy takes the screen's name only once whole: a failed one
// leaves no folder (a hidden part neither), and a Save As onto a screen leaves that screen as it
// was; with nothing in the way both copy every file.
TEST_F(ScreensDialogTest, ACopyOrSaveAsThatFailsPartWayLeavesNoHalfOfAScreen)
{
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}}));
    const QDir source(screenDir(QStringLiteral("default")));
    // In name order bg.png comes before gui.hnscr. One file is thus already copied when the
    // obstacle appears, which gives a failure in the middle and not at the start.
    ASSERT_TRUE(testutil::writeFile(source.filePath(QStringLiteral("bg.png")), testutil::blackPng(2500, 2500)));
    writeScreen(QStringLiteral("other"), "old");
    // Hidden entries are listed too, so a leftover working folder with a hidden name would show up
    // in the comparisons.
    const auto entries = [] {
        return QDir(screensDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    // After the first file a copy made: a file where its next one goes (in the folder the copy
    // is made in, whatever its name).
    const auto inTheWay = [](const QString &screen) {
        // Holds its own copy of the name, since it is called later, during the copy, when the
        // argument of the outer function is gone.
        return [screen] {
            for (const QString &folder : {screenDir(screen), FilesManager::partPath(screenDir(screen))}) {
                // Acts only on a folder that exists and has no screen file yet. For the target
                // "other" the real folder already holds its "old" file and is passed over, so the
                // obstacle lands in the working folder.
                if (QFileInfo(folder).isDir() && !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("gui.hnscr"))))
                    testutil::writeFile(QDir(folder).filePath(QStringLiteral("gui.hnscr")), "in the way");
            }
        };
    };
    const QStringList before = entries();

    auto d = open(0);
    // The hook is reached through a static function and would act on later copies as well, so it
    // is cleared right after each attempt.
    FilesManager::copiedFileHoldPoint().set(inTheWay(QStringLiteral("default_copy")));
    d->table()->selectRow(rows(*d).indexOf(QStringLiteral("default")));
    d->btnCopyClicked_SLOT();
    d->edNameEditingFinished_SLOT();
    FilesManager::copiedFileHoldPoint().clear();
    // The operator reads which file could not be copied, in plain words.
    const QString notCopied = QStringLiteral("The file %1 could not be copied (a file of its name in the way, no "
                                             "permission, or the disk full).")
                                      .arg(QDir::toNativeSeparators(source.filePath(QStringLiteral("gui.hnscr"))));
    // An assertion that stops the test, since last() on an empty list is not allowed.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.last(), QStringLiteral("Can't copy screen|") + notCopied);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(rows(*d).contains(QStringLiteral("default_copy")));

    ScreenManager &m = makeManager();
    m.executeScreen(true);
    // One target exists already and one does not: a failed save must leave the first as it was and
    // must not create the second.
    for (const char *target : {"other", "fresh"}) {
        SCOPED_TRACE(target);
        warnings.clear();
        FilesManager::copiedFileHoldPoint().set(inTheWay(QLatin1String(target)));
        m.saveAsScreen_SLOT(QLatin1String(target));
        FilesManager::copiedFileHoldPoint().clear();
        EXPECT_EQ(warnings,
                  QStringList{
                          QStringLiteral("Warning|Can't copy screen. %1 - %2").arg(notCopied, QLatin1String(target))});
        EXPECT_EQ(entries(), before);
    }
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("other"))), QByteArray("old"));

    // Nothing in the way.
    warnings.clear();
    d->table()->selectRow(rows(*d).indexOf(QStringLiteral("default")));
    d->btnCopyClicked_SLOT();
    d->edNameEditingFinished_SLOT();
    m.saveAsScreen_SLOT(QStringLiteral("other"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    for (const char *copy : {"default_copy", "other"}) {
        const QDir folder(screenDir(QLatin1String(copy)));
        // Compares the bytes of the large picture, so a file that was cut short would not pass as
        // copied.
        EXPECT_EQ(testutil::readFile(folder.filePath(QStringLiteral("bg.png"))),
                  testutil::readFile(source.filePath(QStringLiteral("bg.png"))))
                << copy;
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("gui.hnscr")))) << copy;
    }
    // The full list shows that neither a working folder nor the earlier target "fresh" was left
    // behind.
    EXPECT_EQ(entries(), (QStringList{"default", "default_copy", "other"}));
}

// ---- attribute executor

TEST_F(ScreensTest, ExecutorListsIdsTypesAndAttributesAndRefusesDeletedWidgets)
{
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Vertical Layout"},
                                 {"id", "root"},
                                 {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "lbl"}},
                                                         QJsonObject{{"typeStr", "Label"}, {"id", "gone"}}}}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    OutsideManager &outside = OutsideManager::getInstance();
    // The root comes first, followed by its children in the order of the file.
    EXPECT_EQ(outside.getWidgetIds(), (QStringList{"root", "lbl", "gone"}));
    EXPECT_EQ(outside.getWidgetType(QStringLiteral("root")), QStringLiteral("Vertical Layout"));
    EXPECT_TRUE(outside.getAttributeList(QStringLiteral("Vertical Layout")).isEmpty());
    EXPECT_TRUE(outside.getAttributeList(QString()).isEmpty());
    EXPECT_EQ(outside.getWidgetType(QStringLiteral("nobody")), QString());

    // A generic write creates a dynamic property, a generic read answers it.
    Q_EMIT outside.setAttribute_SIG(QStringLiteral("root"), QStringLiteral("custom"), 5);
    EXPECT_EQ(outside.getAttribute(QStringLiteral("root"), QStringLiteral("custom")).toInt(), 5);
    // A missing property gives an empty text and not an invalid QVariant, the same answer as for
    // an unknown widget, so the caller handles only one case.
    EXPECT_EQ(outside.getAttribute(QStringLiteral("root"), QStringLiteral("noSuchProperty")), QVariant(QString()));
    // A widget deleted since the update is an unknown id.
    delete WidgetBase::findById(QStringLiteral("gone"))->qwidget();
    EXPECT_EQ(outside.getAttribute(QStringLiteral("gone"), QStringLiteral("objectName")), QVariant(QString()));
}

// Scripts' requests travel by these signatures: the write, the numbered read and its answer,
// received by the executor's write and read slots.
TEST(OutsideManagerNumbers, RequestSignalsAndTheExecutorsSlotsInDeclarationOrder)
{
    // Starts at methodOffset(), which leaves out what QObject and other base classes declare. The
    // signatures have no parameter names, so renaming a parameter changes nothing here, while a
    // default argument would add a shorter second entry.
    const auto own = [](const QMetaObject &mo, QMetaMethod::MethodType type) {
        QStringList out;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == type)
                out << QString::fromLatin1(mo.method(i).methodSignature());
        return out;
    };
    EXPECT_EQ(own(OutsideManager::staticMetaObject, QMetaMethod::Signal),
              (QStringList{"setAttribute_SIG(QString,QString,QVariant)", "getAttributeRequest_SIG(QString,QString,int)",
                           "returnAttribute_SIG(int,QVariant)"}));
    EXPECT_EQ(own(OutsideExecutor::staticMetaObject, QMetaMethod::Slot),
              (QStringList{"setAttribute_SLOT(QString,QString,QVariant)",
                           "getAttributeRequest_SLOT(QString,QString,int)"}));
}

TEST(OutsideManagerNumbers, StartAtZeroAndWrapAfterTenThousand)
{
    OutsideManager &outside = OutsideManager::getInstance();
    // Move to a known point: the counter is program-wide.
    int n = outside.nextRequestNumber();
    // Steps until the last number has just been given out, in the worst case through one whole
    // cycle. It ends only because the counter really reaches that constant.
    while (n != OutsideManager::kLastRequestNumber)
        n = outside.nextRequestNumber();
    EXPECT_EQ(outside.nextRequestNumber(), 0);
    EXPECT_EQ(outside.nextRequestNumber(), 1);
}

TEST(OutsideManagerNumbers, AReadWithoutAnAnswerEndsWithAnEmptyTextAfterItsTimeOut)
{
    OutsideManager &outside = OutsideManager::getInstance();
    OutsideExecutor none; // connected to nothing: nobody answers
    QObject blocker;
    // The third argument keeps the wait short, since an answer may not come at all.
    const QVariant v = outside.getAttribute(QStringLiteral("x"), QStringLiteral("Text"), 50);
    // Either an executor of another test answered for an unknown id, or the wait timed out:
    // both give the empty text.
    EXPECT_EQ(v, QVariant(QString()));
}

// A real python3 script run against the script link on port: the body after the modules'
// connection as c; each wait's turn calls turn (when given). False when it did not start or end.
struct ScriptRun
{
    // Stays false when the script could not be written or started, or did not finish in time.
    // Check it before the other fields, which mean little without it.
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Writes the script into a temporary folder, starts it with the port in its environment, and
// serves it from this thread until it ends. Each early return hands back a result with ended still
// false.
ScriptRun runGuiScript(const QString &python, quint16 port, const QByteArray &body,
                       const std::function<void()> &turn = {})
{
    ScriptRun run;
    // Both folders are declared before the process, so they are removed only after the process
    // object is gone and the script can read its files to the end.
    QTemporaryDir modules;
    QTemporaryDir work;
    if (!guardPythonModules(modules.path()))
        return run;
    // The modules' folder is passed as the script's first argument and put at the front of
    // sys.path, so that ___COMM is imported from there before any other place is searched.
    const QString script = work.filePath(QStringLiteral("gui.py"));
    if (!testutil::writeFile(script, "import sys\n"
                                     "sys.path.insert(0, sys.argv[1])\n"
                                     "from ___COMM import createComm\n"
                                     "c = createComm()\n"
                                             + body))
        return run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is kept as it is, because python3 may need it to start.
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(port));
    process.setProcessEnvironment(environment);
    process.start(python, {script, modules.path()});
    if (!process.waitForStarted(10000))
        return run;
    // The event loop has to keep running here, as the script's requests are answered from it. A
    // blocking waitForFinished() would leave the script waiting for this thread and this thread
    // for the script.
    run.ended = testutil::waitUntil(
            [&] {
                // Calling an empty std::function throws, and the parameter is empty by default.
                if (turn)
                    turn();
                return process.state() == QProcess::NotRunning;
            },
            60000);
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A real python3 script reads and writes a label's text through the script host while the GUI
// loop runs.
TEST_F(ScreensTest, APythonScriptReadsAndWritesALabelThroughTheScriptHost)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    writeScreen(QStringLiteral("default"),
                json(QJsonObject{{"typeStr", "Vertical Layout"},
                                 {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "lbl"}}}}}));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    QWidget *label = WidgetBase::findById(QStringLiteral("lbl"))->qwidget();
    // Asks by class name through the meta-object, so the test needs no header of that class.
    if (!label->inherits("Label"))
        GTEST_SKIP() << "the label class is not in the program yet";
    label->setProperty("text", QStringLiteral("before"));

    Engine::getInstance();
    ExtMsgController controller(0, 0);
    // The port is 0 until the controller is listening. The script is told the number once, at its
    // start, so it has to be known before then.
    ASSERT_TRUE(testutil::waitUntil([&] { return controller.tcpPort() != 0; }));
    // Every call waits for its reply, so the second read comes after the write has been carried
    // out. A value is answered with its type in front: the text "before" is read as "str:before".
    const ScriptRun run = runGuiScript(python, controller.tcpPort(),
                                       "print('ids', c.sendAndWait('gui_getWidgetsId:'))\n"
                                       "print('read', c.sendAndWait('gui_getAttribute:lbl:Text'))\n"
                                       "c.sendAndWait('gui_setAttribute:lbl:Text:str:from python')\n"
                                       "print('again', c.sendAndWait('gui_getAttribute:lbl:Text'))\n");
    ASSERT_TRUE(run.ended);
    const QString &out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("lbl"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("read str:before"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("again str:from python"))) << out.toStdString();
    // Looks at the widget itself, which shows that the text reached it and was not merely repeated
    // by the script host.
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("from python"));
}

} // namespace

// A real python3 script reaches a label's format and text at run time through the script link:
// the format first and then a text that looks plain, the text first and then a style sheet that
// makes the label rich, and a property name with a NUL ("styleSheet\0", "text\0"), which Qt reads
// up to the NUL. Each froze the window in the FIFO's open. Now the label checks its text again
// when its format changes, a name with a NUL is refused, and a size given by the attribute path
// stays within half of the display: the FIFO is never opened, the script runs to its end while
// the window's loop turns, and each picture and the bounded size are said once.
TEST_F(ScreensTest, APythonScriptsFormatsTextsAndNamesReachNoFifo)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    QJsonArray labels;
    // Each label begins with its own id as text, so a text that should stay untouched is easy to
    // recognise afterwards.
    for (const char *id : {"formatFirst", "textFirst", "named"})
        labels.append(QJsonObject{{"typeStr", "Label"}, {"id", id}, {"text", id}});
    writeScreen(QStringLiteral("default"), json(QJsonObject{{"typeStr", "Vertical Layout"}, {"children", labels}}));
    const QString fifo = QDir(screenDir(QStringLiteral("default"))).filePath(QStringLiteral("fifo.png"));
    // Opening a FIFO for reading waits until somebody opens it for writing. A label that tried to
    // load this picture would therefore stop the thread that also answers the script.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    testutil::PipeUnblocker unblocker(fifo, 30000);
    ScreenManager &m = makeManager();
    QStringList said;
    // Connected before the screen is loaded, so a message from the loading would be counted too
    // and upset the total of three checked at the end.
    QObject::connect(&m, &ScreenManager::screenLoadFailed_SIG, [&said](const QString &text) { said << text; });
    m.executeScreen(true);
    host.resize(800, 600);
    host.show();

    Engine::getInstance();
    ExtMsgController controller(0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return controller.tcpPort() != 0; }));
    // The FIFO's name stands for @PIC@.
    const QByteArray body
            = QByteArray("def put(widget, attribute, value):\n"
                         "    c.sendAndWait('gui_setAttribute:' + widget + ':' + attribute + ':str:' + value)\n"
                         "    c.sendAndWait('gui_getAttribute:' + widget + ':Text')\n"
                         "put('formatFirst', 'textFormat', 'RichText')\n"
                         "put('formatFirst', 'text', '<notatag><img src=\"@PIC@\">')\n"
                         "put('textFirst', 'text', 'Axis\\n<img src=\"@PIC@\">')\n"
                         "put('textFirst', 'styleSheet', 'QLabel { qproperty-textFormat: RichText; }')\n"
                         "put('named', 'styleSheet\\0', 'QLabel { background-image: url(@PIC@); }')\n"
                         "put('named', 'text\\0', '<img src=\"@PIC@\">')\n"
                         "c.sendAndWait('gui_setAttribute:named:minimumWidth:int:40000')\n"
                         "print('done')\n")
                      .replace("@PIC@", QFile::encodeName(fifo));
    // The window's loop turns all the while: each request is answered from it.
    const ScriptRun run = runGuiScript(python, controller.tcpPort(), body, [&] { host.grab(); });
    ASSERT_TRUE(run.ended);
    const QString &out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("done"))) << out.toStdString();
    // Paints once more after the script's last request and handles what is still queued, so that a
    // late attempt to load a picture or a late message comes before the checks.
    host.grab();
    QCoreApplication::processEvents();
    EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";

    const auto label = [](const char *id) {
        return qobject_cast<QLabel *>(WidgetBase::findById(QLatin1String(id))->qwidget());
    };
    EXPECT_EQ(label("formatFirst")->textFormat(), Qt::RichText);
    EXPECT_EQ(label("textFirst")->textFormat(), Qt::RichText);
    for (const char *id : {"formatFirst", "textFirst"}) {
        // The text is parsed as rich text and written out again, so an image is found if Qt would
        // see one, however the markup around it is spelt.
        QTextDocument shown;
        shown.setHtml(label(id)->text());
        EXPECT_FALSE(shown.toHtml().contains(QStringLiteral("<img"))) << id << qPrintable(label(id)->text());
    }
    // The names with a NUL set nothing.
    EXPECT_TRUE(label("named")->styleSheet().isEmpty());
    // In the script the attribute name ends in a backslash and a zero, which Python turns into a
    // real NUL. Read only up to the NUL, the name would be "text" and this label would have
    // changed.
    EXPECT_EQ(label("named")->text(), QStringLiteral("named"));
    // One widget takes at most half of the display from a script, said once.
    const int half = screenextent::maxSize().width() / 2;
    // The script asked for 40000. If the greatest width were 1920, for example, the widget would
    // take 960.
    EXPECT_EQ(label("named")->minimumWidth(), half);
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    QStringList sorted = said;
    // The order in which the messages arrive is not part of the test. Sorted, the one beginning
    // with "A script" comes first, then formatFirst before textFirst.
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 3) << qPrintable(said.join('\n'));
    // Only the beginning is compared, up to the colon; the explanation that follows it is left
    // open.
    EXPECT_TRUE(sorted.at(0).startsWith(
            QStringLiteral("A script set the minimumWidth of the widget named to 40000, which is taken as %1: ")
                    .arg(half)))
            << qPrintable(sorted.at(0));
    EXPECT_EQ(sorted.mid(1),
              (QStringList{QStringLiteral("The text of the widget formatFirst: the picture %1 is left out: %2")
                                   .arg(fifo, notRegular),
                           QStringLiteral("The text of the widget textFirst: the picture %1 is left out: %2")
                                   .arg(fifo, notRegular)}));
    host.hide();
}
