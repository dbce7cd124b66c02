// A run from a chosen line as the operator makes it, on the built-in simulator: the run button
// asks for the start dialog, the main window opens it, the operator chooses access moves over a
// safe height with the spindle and the flood coolant, and starts. The machine climbs to the safe
// height, crosses, descends to the line's start and runs to the program's end, with the tool
// offset, spindle and coolant the program has at that line (the profile's macros are real python3
// scripts that leave a mark).
#include "engine/actmanager.h"
#include "engine/enginerig.h"
#include "mainwindow/mainwindow.h"
#include "params/params.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"
#include "trajectory/ui/starttrajdialog.h"
#include "trajectory/ui/starttrajwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using enginetest::EngineRig;

namespace {

// The program selects tool 2 with its length offset and turns the spindle and the flood coolant
// on before line 4, which resumes at the end of line 3.
const QByteArray kProgram = "G21 G90\n"
                            "T2 G43 H2\n"
                            "S1000 M3 M8\n"
                            "G1 X10 Y0 Z-1 F600\n"
                            "G1 X20 Y5\n"
                            "G1 X25 Y5\n";
constexpr int kLine = 4;
constexpr double kToolLength = 2.0;
constexpr double kSafeZ = 6.0;
// Where line 4 starts and where the program ends, with tool 2's length added to Z.
const Vector6 kStart(10, 0, -1 + kToolLength, 0, 0, 0);
const Vector6 kEnd(25, 5, -1 + kToolLength, 0, 0, 0);

class StartFromLineRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        marker = out.filePath(QStringLiteral("macros.txt"));
        for (int m : {3, 4, 5, 7, 8, 9}) {
            ASSERT_TRUE(testutil::writeFile(
                    macroScriptPath(m),
                    QStringLiteral("open(r'%1', 'a').write('M%2 ')\n").arg(marker).arg(m).toUtf8()));
        }
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        ASSERT_TRUE(rig.waitState(Idle));
        ASSERT_TRUE(params()->setToolAxisOffset(2, 2, kToolLength));
    }

    Params *params() const { return rig.engine->getParams(); }

    QString marks() const
    {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // The marks are there and no macro act is left running.
    bool marked(const QString &expected)
    {
        return testutil::waitUntil(
                [&] {
                    return marks() == expected
                           && rig.engine->getActManager()->getActState(ActId(ActType::runScript)) == ActState::Idle;
                },
                30000);
    }

    // Records the simulated position from now until the run has ended.
    QList<Vector6> sampleRun()
    {
        QList<Vector6> samples;
        if (!rig.waitState(Trajectory, 60000))
            return samples;
        QElapsedTimer t;
        t.start();
        while (rig.engine->getState() == Trajectory && t.elapsed() < 60000) {
            samples << rig.simulatedPosition();
            QTest::qWait(5);
        }
        samples << rig.simulatedPosition();
        return samples;
    }

    EngineRig rig;
    QTemporaryDir out;
    QString marker;
};

} // namespace

TEST_F(StartFromLineRunTest, DialogStartReachesTheEndWithTheLinesToolSpindleAndCoolant)
{
    ASSERT_TRUE(rig.load(kProgram));
    ASSERT_EQ(params()->getToolNrOffset(), 0);
    Q_EMIT rig.engine->setGCodeLineNr_SIG(kLine, 1);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == kLine; }, 30000));
    ASSERT_TRUE(rig.standsAt(Vector6()));

    // The run button: the engine asks the main window for the dialog instead of starting.
    MainWindow window(nullptr, rig.engine.get());
    QObject::connect(rig.engine.get(), &Engine::showSTMDialog_SIG, &window, &MainWindow::showSTMDialog_SLOT,
                     Qt::UniqueConnection);
    Q_EMIT rig.engine->startAct_SIG(ActId(ActType::startTrajectory),
                                    ActSource(ActSourceType::mainWindowRunTrajButton, 0));
    QPointer<StartTrajDialog> dialog;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                dialog = window.findChild<StartTrajDialog *>();
                return dialog && dialog->isVisible();
            },
            30000));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(rig.engine->getState(), Idle);

    // The operator's choices.
    StartTrajWidget *form = dialog->startTrajWidget();
    form->modeBox()->setCurrentIndex(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return form->accessBox()->isEnabled(); }, 30000));
    form->accessBox()->setCurrentIndex(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return form->safeZEdit()->isEnabled(); }, 30000));
    form->safeZEdit()->setText(QString::number(kSafeZ));
    Q_EMIT form->safeZEdit()->editingFinished();
    form->spindleBox()->setCurrentIndex(1);
    form->floodBox()->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gcodeEdit()->isVisibleTo(dialog); }, 30000));
    EXPECT_TRUE(dialog->beforeStartLines().contains(QStringLiteral("G43H2")))
            << dialog->beforeStartLines().join(QLatin1Char('|')).toStdString();

    dialog->startButton()->click();
    const QList<Vector6> samples = sampleRun();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();

    // The program's end, with the line's tool offset in force, the spindle and the flood coolant
    // switched on before the start and off after it.
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kEnd, 1e-4); }, 30000))
            << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
            << rig.simulatedPosition().value(2);
    EXPECT_EQ(params()->getToolNrOffset(), 2);
    EXPECT_TRUE(marked(QStringLiteral("M3 M8 M5 M9"))) << marks().toStdString();

    // Up from the origin to the safe height, across at it, down at the line's start; then the
    // rest of the program at the offset depth.
    ASSERT_GT(samples.size(), 20);
    double top = -HUGE_VAL;
    bool climbed = false;
    for (const Vector6 &p : samples)
        top = std::max(top, p.value(2));
    EXPECT_NEAR(top, kSafeZ, 1e-4);
    for (const Vector6 &p : samples) {
        climbed = climbed || p.value(2) > kSafeZ - 1e-4;
        if (p.value(0) > 1e-3 && p.value(0) < kStart.value(0) - 1e-3) {
            EXPECT_TRUE(climbed) << p.value(0);
            EXPECT_NEAR(p.value(2), kSafeZ, 1e-4) << p.value(0);
        }
        if (p.value(0) > kStart.value(0) + 0.5) {
            EXPECT_NEAR(p.value(2), kEnd.value(2), 1e-4) << p.value(0);
        }
    }
    EXPECT_TRUE(climbed);
}
