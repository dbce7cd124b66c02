// The template's tool change box on a display with a window manager (ctest
// ToolChangeBoxOnVirtualDisplay runs this under tests/support/run-with-window-manager.sh): a real
// python3 with Tk shows it while the program waits at "T1 M6"; it stands in front of the main
// window, also after a click on the main window, and its OK is the one confirmation that resumes
// the program with the new tool; a Stop instead ends the change and the box. A picture of the
// screen with the box is kept as an artefact.
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "scripting/toolchangerig.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

bool toolChangeBoxUnderWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER");
}

QString runX11Tool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The X window of the visible box titled "Tool change", 0 when there is none.
WId toolChangeBoxWindow()
{
    const QStringList ids
            = runX11Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"), QStringLiteral("^Tool change$")})
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return ids.isEmpty() ? 0 : WId(ids.last().toULongLong());
}

// The managed windows from the bottom of the stack to its top.
QList<WId> stackingOrder()
{
    const QString text = runX11Tool(QStringLiteral("xprop"),
                                    {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> order;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(text);
    while (it.hasNext())
        order << WId(it.next().captured(0).toULongLong(nullptr, 16));
    return order;
}

bool pythonHasTk()
{
    QProcess p;
    p.start(scripttest::python3Interpreter(), {QStringLiteral("-c"), QStringLiteral("import tkinter; tkinter.Tk()")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(ToolChangeBox, TheBoxStandsInFrontOfTheMainWindowAndItsOkResumesTheProgram)
{
    if (!toolChangeBoxUnderWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    ASSERT_FALSE(scripttest::python3Interpreter().isEmpty()) << "python3 is needed";
    if (!pythonHasTk())
        GTEST_SKIP() << "python3 has no Tk here: the box cannot show (TemplateToolChange covers that way)";

    toolchange::TemplateProfileRig rig;
    ASSERT_TRUE(rig.installed);
    Engine *engine = rig.engine;
    toolchange::TemplateMachine m(engine);
    qRegisterMetaType<QList<QString>>("QList<QString>");
    auto window = std::make_unique<MainWindow>(nullptr, engine);
    window->screenManager()->warn = [](const QString &, const QString &) {
    };
    window->screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    window->passwordCheck = [](PasswordType) {
        return true;
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(m.connectAndEnable()) << m.warnings.join(QStringLiteral(" | ")).toStdString();

    ASSERT_TRUE(m.startToolChange(1)) << m.warnings.join(QStringLiteral(" | ")).toStdString();
    WId box = 0;
    ASSERT_TRUE(testutil::waitUntil([&] { return (box = toolChangeBoxWindow()) != 0; }, 60000))
            << m.consoleText().toStdString() << m.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(engine->isPauseOn());
    // The script's console text travels apart from its box: it may come after the box.
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return m.consoleText().contains(QStringLiteral("Tool change: put tool 1 in the spindle.")); }, 30000))
            << m.consoleText().toStdString();
    // The console does not send the operator to Pause: the box is the way on.
    EXPECT_FALSE(m.consoleText().contains(QStringLiteral("press Pause"))) << m.consoleText().toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(5.0, 0.0, 20.0); }, 30000));
    // Marked to stay in front once Tk has made the box, which may be after it shows.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return runX11Tool(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), QString::number(box), QStringLiteral("_NET_WM_STATE")})
                        .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
            },
            30000));

    // The operator clicks the main window (its status bar): it comes forward, the box stays in
    // front of it.
    const WId main = window->winId();
    runX11Tool(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(main), QStringLiteral("12"),
                QString::number(window->height() - 8), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(testutil::waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 30000));
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const QList<WId> order = stackingOrder();
                return order.contains(main) && order.contains(box);
            },
            30000));
    QTest::qWait(500); // the picture only: the stacking has been read above
    const QList<WId> order = stackingOrder();
    EXPECT_GT(order.indexOf(box), order.indexOf(main)) << "the box went behind the main window";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            testutil::artefactPath(QStringLiteral("toolchange-box.png"))));
    // Nothing goes on before the box's OK.
    EXPECT_EQ(engine->getState(), Trajectory) << [&] {
        QStringList s;
        for (int v : m.states)
            s << engineStateName(EngineState(v));
        return s.join(QStringLiteral(" ")).toStdString() + "\n" + m.consoleText().toStdString();
    }();
    EXPECT_TRUE(m.standsAt(5.0, 0.0, 20.0));

    // OK (Return on the box, its default button) resumes the program: no Pause is needed.
    runX11Tool(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(box)});
    runX11Tool(QStringLiteral("xdotool"),
               {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    ASSERT_TRUE(m.waitIdle()) << m.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(10.0, 5.0, 20.0); }, 30000));
    EXPECT_EQ(m.spindleTool(), 1);
    EXPECT_TRUE(testutil::waitUntil([&] { return toolChangeBoxWindow() == 0; }, 30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return m.consoleText().contains(
                        QStringLiteral("Tool change: tool 1 is in the spindle, the program goes on."));
            },
            30000))
            << m.consoleText().toStdString();

    // A Stop instead of the OK ends the change: the box goes with the macro and the spindle
    // keeps the tool it had.
    ASSERT_TRUE(m.startToolChange(2));
    ASSERT_TRUE(testutil::waitUntil([&] { return (box = toolChangeBoxWindow()) != 0; }, 60000))
            << m.consoleText().toStdString();
    QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(m.waitIdle());
    EXPECT_TRUE(testutil::waitUntil([&] { return toolChangeBoxWindow() == 0; }, 30000));
    EXPECT_EQ(m.spindleTool(), 1);

    if (MultiMessageBox *messages = window->messageCollector())
        messages->close();
}
