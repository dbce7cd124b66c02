/*
 * Runs Python scripts for screen events through GuiPythonActions and follows them by files on
 * disk. Each script appends a line to its marker file when it starts; a waiting one then loops
 * until a shared release file appears, so a test decides how long it stays alive. The registry
 * creates its actions through a factory that holds the controller, and the tests watch its count,
 * acts and signals. Profile, screen, interpreter and controller have to be set up before the first
 * event.
 */
#include "config/datapaths.h"
#include "engine/engine.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/guipythonactions.h"
#include "scripting/pythonaction.h"
#include "scripting/pythonmodules.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

// Screen-event actions running real scripts in a real python3.

namespace {

class GuiActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        QDir().mkpath(root.filePath(QStringLiteral("python")));
        // The interpreter is found through this file, which lies below the temporary root, so its
        // folder is created first and a user's own setting is not touched.
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        // The script folders used below belong to the current profile and screen, so both names
        // are set before the folders are asked for.
        setCurrentProfileName(QStringLiteral("Events"));
        setCurrentScreenName(QStringLiteral("Panel"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        QDir().mkpath(currentScreenScriptsDir());
        ASSERT_TRUE(guardPythonModules(currentScreenScriptsDir()));
        scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        registry = std::make_unique<GuiPythonActions>(QSharedPointer<PythonActionFactory>::create(controller.get()));
    }
    void TearDown() override
    {
        // The registry goes first because its factory was given a plain pointer to the controller.
        registry.reset();
        controller.reset();
        // The profile name is global and would otherwise carry over into the next test.
        setCurrentProfileName(QString());
    }

    // A script that marks its run, then waits until the release file exists (or ends at once).
    QString writeScript(const QString &folder, const QString &name, bool waits)
    {
        // Append mode gives one line per run, which runs() counts. The with block closes the file
        // before any waiting starts, so the mark is visible while the script is still running.
        QByteArray text = "with open(r'" + marker(name).toUtf8() + "', 'a') as m:\n    m.write('run\\n')\n";
        if (waits)
            text += "import os, time\nwhile not os.path.exists(r'" + release().toUtf8() + "'):\n    time.sleep(0.02)\n";
        const QString path = QDir(folder).filePath(name + QStringLiteral(".py"));
        EXPECT_TRUE(testutil::writeFile(path, text));
        return path;
    }
    QString marker(const QString &name) const { return root.filePath(name + QStringLiteral(".runs")); }
    QString release() const { return root.filePath(QStringLiteral("release")); }
    int runs(const QString &name) const { return int(testutil::readFile(marker(name)).count("run\n")); }
    static GuiEventScript event(const QString &key, const QString &path, bool stopButtons = false)
    {
        GuiEventScript e;
        e.eventKey = key;
        e.scriptPath = path;
        e.stoppedByStopBtn = stopButtons;
        return e;
    }

    testutil::TempDataRoot root;
    std::unique_ptr<ExtMsgController> controller;
    std::unique_ptr<GuiPythonActions> registry;
};

} // namespace

TEST_F(GuiActionsTest, EventRunsItsScriptOnceWhileRunningAndIsReleasedWhenItEnds)
{
    writeScript(profileScriptsDir(), QStringLiteral("press"), true);
    QSignalSpy finished(registry.get(), &GuiPythonActions::scriptFinished_SIG);
    QSignalSpy states(registry.get(), &GuiPythonActions::actStateChanged_SIG);

    registry->runGuiEventScript(event(QStringLiteral("1:btn"), QStringLiteral("press.py"), true));
    // The action is counted as soon as the call returns, before the interpreter has written its
    // mark; that is why no wait is needed here.
    ASSERT_EQ(registry->count(), 1);
    const QList<QSharedPointer<Act>> acts = registry->getActs();
    ASSERT_EQ(acts.size(), 1);
    EXPECT_EQ(acts.at(0)->getActId(), ActId(ActType::pythonAction, GuiPythonActions::kFirstNumber));
    // This reason comes from the third argument of event(), which sets stoppedByStopBtn.
    EXPECT_TRUE(acts.at(0)->hasStopReason(ActStopReason::stopButtonFromScript));
    ASSERT_TRUE(testutil::waitUntil([&] { return runs(QStringLiteral("press")) == 1; }, 30000));

    // The same event of the same widget waits; another event of that widget runs beside it
    // with the next number.
    registry->runGuiEventScript(event(QStringLiteral("1:btn"), QStringLiteral("press.py")));
    EXPECT_EQ(registry->count(), 1);
    registry->runGuiEventScript(event(QStringLiteral("2:btn"), QStringLiteral("press.py")));
    ASSERT_EQ(registry->count(), 2);
    EXPECT_EQ(registry->getActs().at(1)->getActId().index, GuiPythonActions::kFirstNumber + 1);
    ASSERT_TRUE(testutil::waitUntil([&] { return runs(QStringLiteral("press")) == 2; }, 30000));

    ASSERT_TRUE(testutil::writeFile(release(), "go"));
    // Three events were sent but two scripts finish: the repeated "1:btn" was dropped while the
    // first one ran, not queued for later.
    ASSERT_TRUE(testutil::waitUntil([&] { return registry->count() == 0 && finished.size() == 2; }, 30000));
    QList<int> numbers = {finished.at(0).at(0).toInt(), finished.at(1).at(0).toInt()};
    // The two processes may end in either order, so the numbers are sorted before comparing.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{3000, 3001}));
    EXPECT_FALSE(states.isEmpty());

    // Finished numbers are used again.
    QFile::remove(release());
    // The release file is gone again, so this script stays alive while its number is checked. It
    // gets 3000 and not 3002.
    registry->runGuiEventScript(event(QStringLiteral("1:btn"), QStringLiteral("press.py")));
    ASSERT_EQ(registry->getActs().size(), 1);
    EXPECT_EQ(registry->getActs().at(0)->getActId().index, GuiPythonActions::kFirstNumber);
    ASSERT_TRUE(testutil::writeFile(release(), "go"));
    ASSERT_TRUE(testutil::waitUntil([&] { return registry->count() == 0; }, 30000));
}

TEST_F(GuiActionsTest, ScreenFolderScriptsRunAndAStopEndsARunningOne)
{
    // Here the event carries the full path, while the test above passed a bare file name from the
    // profile's folder.
    const QString path = writeScript(currentScreenScriptsDir(), QStringLiteral("panel"), true);
    QSignalSpy finished(registry.get(), &GuiPythonActions::scriptFinished_SIG);
    registry->runGuiEventScript(event(QStringLiteral("3:knob"), path));
    ASSERT_TRUE(testutil::waitUntil([&] { return runs(QStringLiteral("panel")) == 1; }, 30000));
    ASSERT_EQ(registry->count(), 1);
    // A stop for another number leaves it running.
    const StopActSource stop(ActSource(ActSourceType::stopAllScriptsButton, 0), ActSource(), ActStopReason::none);
    registry->stopPyAction(stop, 4711);
    // Gives a wrongly accepted stop time to take effect before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(registry->count(), 1);
    registry->stopPyAction(stop, GuiPythonActions::kFirstNumber);
    // No release file is written in this test, so the script would loop on; the count can drop to
    // zero only through the stop.
    ASSERT_TRUE(testutil::waitUntil([&] { return registry->count() == 0; }, 30000));
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(GuiActionsTest, ScriptsOutsideTheScriptsFoldersAreRefused)
{
    QDir().mkpath(root.filePath(QStringLiteral("elsewhere")));
    // This script does not wait, so if it were started it would leave its mark and end by itself.
    const QString outside = writeScript(root.filePath(QStringLiteral("elsewhere")), QStringLiteral("evil"), false);
    // A link inside the scripts folder that leads outside does not count as inside.
    const QString link = QDir(profileScriptsDir()).filePath(QStringLiteral("link.py"));
    // The marker path is written into the script text, so a run through the link would also show
    // up under "evil".
    ASSERT_TRUE(QFile::link(outside, link));
    for (const QString &path : {outside, link, QStringLiteral("../evil.py"), QStringLiteral("missing.py"), QString()}) {
        registry->runGuiEventScript(event(QStringLiteral("1:") + path, path));
        EXPECT_EQ(registry->count(), 0) << path.toStdString();
    }
    // A refusal already shows in the count; the pause lets a process started by mistake write its
    // mark before runs() looks.
    QTest::qWait(300);
    EXPECT_EQ(runs(QStringLiteral("evil")), 0);
}
