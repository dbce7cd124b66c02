// The start-from-line settings form, the parameter rows and the start dialog on a real engine:
// every change goes out through the engine's setters and comes back through its relays, the rows
// take back edits outside their values, and the dialog hands the engine the before-start G-code
// and the start request.
#include "engine/enginerig.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "support/holdgate.h"
#include "tester/tester.h"
#include "trajectory/startlinegcode.h"
#include "trajectory/ui/starttrajdialog.h"
#include "trajectory/ui/starttrajwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

using enginetest::EngineRig;

namespace {

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}

// What the engine's setter and request signals carried, in the order they were sent.
class EngineRequests
{
public:
    explicit EngineRequests(Engine *e)
    {
        QObject::connect(e, &Engine::setSTMMode_SIG, &m_r,
                         [this](StartTrajMode v) { log << QStringLiteral("mode %1").arg(int(v)); });
        QObject::connect(e, &Engine::setSTMAccess_SIG, &m_r,
                         [this](AccessMode v) { log << QStringLiteral("access %1").arg(int(v)); });
        QObject::connect(e, &Engine::setSTMShowWindow_SIG, &m_r,
                         [this](bool v) { log << QStringLiteral("show %1").arg(v); });
        QObject::connect(e, &Engine::setSTMSpindleOn_SIG, &m_r,
                         [this](SpindleReact v) { log << QStringLiteral("spindle %1").arg(int(v)); });
        QObject::connect(e, &Engine::setSTMFloodOn_SIG, &m_r,
                         [this](bool v) { log << QStringLiteral("flood %1").arg(v); });
        QObject::connect(e, &Engine::setSTMMistOn_SIG, &m_r,
                         [this](bool v) { log << QStringLiteral("mist %1").arg(v); });
        QObject::connect(e, &Engine::setSTMSafeZPos_SIG, &m_r,
                         [this](double v) { log << QStringLiteral("safeZ %1").arg(v); });
        QObject::connect(e, &Engine::setSTMShowPrevView_SIG, &m_r,
                         [this](bool v) { log << QStringLiteral("prev %1").arg(v); });
        QObject::connect(e, &Engine::setBeforeStartTrajGcodeList_SIG, &m_r, [this](const QStringList &l) {
            log << QStringLiteral("before [%1]").arg(l.join(QLatin1Char('|')));
        });
        QObject::connect(e, &Engine::updateView_SIG, &m_r, [this](bool recalc, const QStringList &l) {
            log << QStringLiteral("view %1 [%2]").arg(recalc).arg(l.join(QLatin1Char('|')));
        });
        QObject::connect(e, QOverload<ActId, ActSource>::of(&Engine::startAct_SIG), &m_r, [this](ActId a, ActSource s) {
            log << QStringLiteral("start %1/%2 from %3/%4").arg(int(a.type)).arg(a.index).arg(int(s.type)).arg(s.index);
        });
    }
    QStringList log;

private:
    QObject m_r;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The parameter rows

TEST(OneParamUpdateWidgetsTest, RowsByParameterAndTheirAcceptedValues)
{
    struct Edit
    {
        const char *typed;
        bool accepted;
        const char *editor; // after the edit
        const char *gcode;
    };
    const struct
    {
        int nr;
        double value;
        const char *label;
        const char *editor;
        const char *gcode;
        QList<Edit> edits;
    } cases[] = {
            {4002,
             18,
             "Plane:",
             "18",
             "G18",
             {{"20", false, "18", "G18"}, {"17", true, "17", "G17"}, {"1.5", false, "17", "G17"}}},
            {4001,
             1,
             "Current G-command:",
             "1",
             "G1",
             {{"4", false, "1", "G1"}, {"81", true, "81", "G81"}, {"84", false, "81", "G81"}}},
            {4003, 90, "Abs/inc:", "90", "G90", {{"92", false, "90", "G90"}, {"91", true, "91", "G91"}}},
            {4006, 21, "Inch/mm:", "21", "G21", {{"20", true, "20", "G20"}}},
            {4007, 98, "Canned cycle return:", "98", "G98", {{"97", false, "98", "G98"}}},
            {4008,
             2.5,
             "Canned cycle r-plane:",
             "2.5000",
             "#4008=2.5000 ;cycle r-plane",
             {{"abc", false, "2.5000", "#4008=2.5000 ;cycle r-plane"},
              {"inf", false, "2.5000", "#4008=2.5000 ;cycle r-plane"},
              {"-3.25", true, "-3.25", "#4008=-3.2500 ;cycle r-plane"}}},
            {4011, 0.5, "Canned cycle peck:", "0.5000", "#4011=0.5000 ;cycle peck", {}},
            {7001,
             0.01,
             "Precision:",
             "0.0100",
             "G64 P0.0100",
             {{"-1", false, "0.0100", "G64 P0.0100"},
              {"nan", false, "0.0100", "G64 P0.0100"},
              {"0", true, "0", "G64 P0.0000"}}},
            {7002, 600, "Feedrate:", "600.0000", "F600.0000", {{"-5", false, "600.0000", "F600.0000"}}},
            {6003, 3, "Tool offset nr:", "3", "G43H3", {{"256", false, "3", "G43H3"}, {"0", true, "0", "G43H0"}}},
            // Truncated in the line, rounded when an edit is taken back.
            {6000,
             2.7,
             "Selected tool nr:",
             "2.7",
             "T2",
             {{"300", false, "3", "T2"}, {"-1", false, "3", "T2"}, {"255", true, "255", "T255"}}},
            {5221, -10, "#5221:", "-10.0000", "#5221=-10.0000", {{"", false, "-10.0000", "#5221=-10.0000"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nr);
        OneParamUpdateWidgets row(c.nr, c.value);
        QSignalSpy changes(&row, &OneParamUpdateWidgets::change_SIG);
        EXPECT_TRUE(row.getCheckBox()->isChecked());
        EXPECT_EQ(row.getLabel()->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(row.lineEdit()->text(), QString::fromLatin1(c.editor));
        EXPECT_EQ(row.getGcode(), QString::fromLatin1(c.gcode));
        int accepted = 0;
        for (const Edit &e : c.edits) {
            SCOPED_TRACE(e.typed);
            typeInto(row.lineEdit(), QString::fromLatin1(e.typed));
            accepted += e.accepted ? 1 : 0;
            EXPECT_EQ(changes.count(), accepted);
            EXPECT_EQ(row.lineEdit()->text(), QString::fromLatin1(e.editor));
            EXPECT_EQ(row.getGcode(), QString::fromLatin1(e.gcode));
        }
        row.getCheckBox()->setChecked(false);
        EXPECT_EQ(changes.count(), accepted + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The settings form

namespace {

class StartTrajFormTest : public ::testing::Test
{
protected:
    Engine *engine() const { return rig.engine.get(); }

    // The engine's relays have come back through its thread.
    bool relayed(const std::function<bool()> &done) { return testutil::waitUntil(done, 30000); }

    EngineRig rig;
};

} // namespace

TEST_F(StartTrajFormTest, ShowsTheSettingsAndEnablesByModeOnceTheRelayArrives)
{
    StartTrajWidget w(nullptr, engine());
    EXPECT_EQ(w.modeBox()->currentIndex(), 0);
    EXPECT_EQ(w.modeBox()->itemText(0), QStringLiteral("folow the g-code exactly"));
    EXPECT_EQ(w.accessBox()->currentIndex(), 0);
    EXPECT_EQ(w.safeZEdit()->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.showWindowBox()->isChecked());
    EXPECT_EQ(w.spindleBox()->currentText(), QStringLiteral("NONE")); // NotSet
    EXPECT_FALSE(w.floodBox()->isChecked());
    EXPECT_FALSE(w.mistBox()->isChecked());
    EXPECT_EQ(w.unitsLabel()->text(), engine()->getDeviceDelegat()->getNativeUnitsText());
    EXPECT_FALSE(w.accessBox()->isEnabled());
    EXPECT_FALSE(w.safeZEdit()->isEnabled());

    EngineRequests sent(engine());
    w.modeBox()->setCurrentIndex(1);
    EXPECT_EQ(engine()->getStartTrajMode(), StartTrajMode::Access);
    ASSERT_TRUE(relayed([&] { return w.accessBox()->isEnabled(); }));
    EXPECT_FALSE(w.safeZEdit()->isEnabled());
    w.accessBox()->setCurrentIndex(1);
    ASSERT_TRUE(relayed([&] { return w.safeZEdit()->isEnabled(); }));
    w.modeBox()->setCurrentIndex(0);
    ASSERT_TRUE(relayed([&] { return !w.accessBox()->isEnabled(); }));
    EXPECT_FALSE(w.safeZEdit()->isEnabled());
    QTest::qWait(50);
    // Each choice went out once: the relays are shown without being sent back.
    EXPECT_EQ(sent.log, (QStringList{"mode 1", "access 1", "mode 0"}));
}

TEST_F(StartTrajFormTest, SafeZAcceptsOnlyAFiniteNumber)
{
    StartTrajWidget w(nullptr, engine());
    EngineRequests sent(engine());
    typeInto(w.safeZEdit(), QStringLiteral("25.5"));
    EXPECT_EQ(engine()->getStartTrajSafeZPos(), 25.5);
    ASSERT_TRUE(relayed([&] { return w.safeZEdit()->text() == QStringLiteral("25.5"); }));
    for (const char *bad : {"25,5", "", "abc", "inf", "nan"}) {
        SCOPED_TRACE(bad);
        typeInto(w.safeZEdit(), QString::fromLatin1(bad));
        EXPECT_EQ(w.safeZEdit()->text(), QStringLiteral("25.5"));
    }
    typeInto(w.safeZEdit(), QStringLiteral("-12.3456789"));
    ASSERT_TRUE(relayed([&] { return w.safeZEdit()->text() == QStringLiteral("-12.3457"); }));
    EXPECT_EQ(engine()->getStartTrajSafeZPos(), -12.3456789);
    EXPECT_EQ(sent.log, (QStringList{"safeZ 25.5", "safeZ -12.3457"}));
}

TEST_F(StartTrajFormTest, SpindleAndCoolantChoicesAndRelaysFromElsewhere)
{
    StartTrajWidget w(nullptr, engine());
    EngineRequests sent(engine());
    w.spindleBox()->setCurrentIndex(1);
    w.spindleBox()->setCurrentIndex(2);
    w.spindleBox()->setCurrentIndex(0);
    w.floodBox()->click();
    w.mistBox()->click();
    w.showWindowBox()->click();
    EXPECT_EQ(sent.log, (QStringList{"spindle 1", "spindle 2", "spindle 3", "flood 1", "mist 1", "show 0"}));
    EXPECT_EQ(engine()->getStartTrajSpindleMode(), SpindleReact::None);
    EXPECT_TRUE(engine()->getStartTrajFloodOn());
    EXPECT_TRUE(engine()->getStartTrajMistOn());
    EXPECT_FALSE(engine()->getStartTrajDirect());

    // A settings page changes them: the form follows and sends nothing.
    sent.log.clear();
    Q_EMIT engine()->setSTMSpindleOn_SIG(SpindleReact::CCW);
    Q_EMIT engine()->setSTMFloodOn_SIG(false);
    Q_EMIT engine()->setSTMMistOn_SIG(false);
    Q_EMIT engine()->setSTMShowWindow_SIG(true);
    Q_EMIT engine()->setSTMAccess_SIG(AccessMode::SafeZ);
    Q_EMIT engine()->setSTMSafeZPos_SIG(7.0);
    ASSERT_TRUE(relayed([&] {
        return w.spindleBox()->currentIndex() == 2 && !w.floodBox()->isChecked() && !w.mistBox()->isChecked()
               && w.showWindowBox()->isChecked() && w.accessBox()->currentIndex() == 1
               && w.safeZEdit()->text() == QStringLiteral("7");
    }));
    EXPECT_EQ(sent.log.size(), 6); // only the six requests above
}

// When the program cannot start exactly at the line, the mode box is locked; in exact mode the
// operator is asked: Yes switches to access moves, No (or closing the box) asks to close.
TEST_F(StartTrajFormTest, ExactStartUnavailableAsksOnlyInExactMode)
{
    const struct
    {
        StartTrajMode mode;
        bool asked;
        QMessageBox::StandardButton answer;
        StartTrajMode after;
        int closeRequests;
    } cases[] = {
            {StartTrajMode::Exact, true, QMessageBox::Yes, StartTrajMode::Access, 0},
            {StartTrajMode::Exact, true, QMessageBox::No, StartTrajMode::Exact, 1},
            {StartTrajMode::Access, false, QMessageBox::NoButton, StartTrajMode::Access, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode) * 10 + int(c.answer != QMessageBox::No));
        Q_EMIT engine()->setSTMMode_SIG(c.mode);
        StartTrajWidget w(nullptr, engine());
        QSignalSpy closes(&w, &StartTrajWidget::close_SIG);
        QString question;
        if (c.asked) {
            dialogtest::answerNextModal([&](QWidget *box) {
                question = static_cast<QMessageBox *>(box)->text();
                dialogtest::clickButton(box, c.answer);
            });
        }
        w.setExactModeAvailable(false);
        EXPECT_FALSE(w.modeBox()->isEnabled());
        EXPECT_EQ(question.isEmpty(), !c.asked);
        if (c.asked) {
            EXPECT_EQ(question, QStringLiteral("Can't start from this line with \"follow the g-code exacly\" mode.\n"
                                               "Would you like to set \"make access segments\" mode?"));
        }
        EXPECT_EQ(engine()->getStartTrajMode(), c.after);
        EXPECT_EQ(closes.count(), c.closeRequests);
        // A relay of the mode keeps the box locked.
        QTest::qWait(50);
        EXPECT_FALSE(w.modeBox()->isEnabled());
    }
    StartTrajWidget available(nullptr, engine());
    available.setExactModeAvailable(true);
    EXPECT_TRUE(available.modeBox()->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// The dialog

namespace {

// Line 3 resumes after tool 2 was selected with its length offset, a user parameter was set
// and the feed programmed.
const QByteArray kStateProgram = "G21 G90\n"
                                 "#100=5\n"
                                 "T2 G43 H2\n"
                                 "G1 X10 F600\n"
                                 "G1 X20 Y5\n";

class StartTrajDialogTest : public StartTrajFormTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.load(kStateProgram));
        Q_EMIT engine()->setGCodeLineNr_SIG(3, 1);
        ASSERT_TRUE(testutil::waitUntil([&] { return engine()->getGCodeLineNr() == 3; }, 30000));
        state = engine()->getGCodeLineMap();
        ASSERT_TRUE(state.contains(100) && state.contains(6003)) << state.keys().size();
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            lines << startLineGCode(it.key(), it.value());
    }

    // The dialog is deleted by itself (deferred); the pointer tells when.
    QPointer<StartTrajDialog> open(bool exactAvailable = true)
    {
        return new StartTrajDialog(exactAvailable, nullptr, engine());
    }

    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Sets the engine's start mode and waits until it holds it and its relay has been delivered
    // here, so that a dialog opened next starts from that mode (a loaded machine delays both).
    void setMode(StartTrajMode mode)
    {
        Q_EMIT engine()->setSTMMode_SIG(mode);
        ASSERT_TRUE(testutil::waitUntil([&] { return engine()->getStartTrajMode() == mode; }, 30000));
        QCoreApplication::processEvents();
    }

    QMap<int, double> state;
    QStringList lines;
};

} // namespace

TEST_F(StartTrajDialogTest, OneRowPerDifferingParameterAndTheirBeforeStartText)
{
    setMode(StartTrajMode::Access);
    QPointer<StartTrajDialog> d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Start trajectory configuration"));
    ASSERT_EQ(d->rows().size(), state.size());
    auto *grid = qobject_cast<QGridLayout *>(
            d->findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents_2"))->layout());
    ASSERT_TRUE(grid);
    QList<int> numbers;
    for (int i = 0; i < d->rows().size(); ++i) {
        const auto &row = d->rows().at(i);
        numbers << row->getParamNr();
        EXPECT_EQ(grid->itemAtPosition(i, 0)->widget(), row->getCheckBox().get());
        EXPECT_EQ(grid->itemAtPosition(i, 1)->widget(), row->getLabel().get());
        EXPECT_EQ(grid->itemAtPosition(i, 2)->widget(), row->getEditor().get());
    }
    EXPECT_EQ(numbers, state.keys());
    EXPECT_TRUE(lines.contains(QStringLiteral("G43H2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("#100=5.0000")));
    EXPECT_TRUE(d->gcodeEdit()->isReadOnly());
    EXPECT_EQ(d->gcodeEdit()->toPlainText(), lines.join(QLatin1Char('\n')));
    EXPECT_EQ(d->beforeStartLines(), lines);

    // An edit changes its line; unchecked rows leave the text, all unchecked empty it.
    const int toolRow = numbers.indexOf(6003);
    typeInto(d->rows().at(toolRow)->lineEdit(), QStringLiteral("7"));
    lines[toolRow] = QStringLiteral("G43H7");
    EXPECT_EQ(d->beforeStartLines(), lines);
    d->rows().at(0)->getCheckBox()->setChecked(false);
    EXPECT_EQ(d->beforeStartLines(), lines.mid(1));
    for (const auto &row : d->rows())
        row->getCheckBox()->setChecked(false);
    EXPECT_EQ(d->gcodeEdit()->toPlainText(), QString());
    EXPECT_TRUE(d->beforeStartLines().isEmpty());
    delete d;
}

// Start hands the engine the before-start lines, then asks for the run from the dialog's own
// button (which never opens the dialog again), and the dialog goes. In exact mode the lines are
// hidden and none are sent.
TEST_F(StartTrajDialogTest, StartSendsTheLinesThenTheRunRequest)
{
    for (StartTrajMode mode : {StartTrajMode::Access, StartTrajMode::Exact}) {
        SCOPED_TRACE(int(mode));
        setMode(mode);
        QPointer<StartTrajDialog> d = open();
        EXPECT_EQ(d->gcodeEdit()->isVisibleTo(d), mode == StartTrajMode::Access);
        EXPECT_EQ(d->paramsArea()->isVisibleTo(d), mode == StartTrajMode::Access);
        EXPECT_EQ(d->rows().size(), state.size()); // built in both modes
        EngineRequests sent(engine());
        d->startButton()->click();
        const QString before = mode == StartTrajMode::Access ? lines.join(QLatin1Char('|')) : QString();
        EXPECT_EQ(sent.log, (QStringList{QStringLiteral("before [%1]").arg(before), "start 1/0 from 8/0"}));
        deferredDeletes();
        EXPECT_TRUE(d.isNull());
    }
}

// The modal state at the line comes from a pre-run that gives way to a program-time calculation
// which does not end its step. No rows then do not mean that nothing differs: the dialog says it
// could not work the state out and offers no start with access moves (whose before-start G-code
// would be empty), while exact mode, which restores no state, still starts. Once the calculation
// goes on, the next dialog has its rows.
TEST_F(StartTrajDialogTest, APreRunThatGaveWayIsToldAndOffersNoStartWithAccessMoves)
{
    setMode(StartTrajMode::Access);
    Tester *tester = engine()->getTester();
    ASSERT_NE(tester, nullptr);
    testutil::HoldGate held(tester->stepHoldPoint());
    const auto release = qScopeGuard([&] { held.release(); });
    QMetaObject::invokeMethod(engine(), "recalcGCodeTime_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(held.waitHeld(60000)) << "the calculation's step";

    QPointer<StartTrajDialog> d = open();
    EXPECT_TRUE(d->rows().isEmpty());
    auto *failed = d->findChild<QLabel *>(QStringLiteral("preRunFailedL"));
    ASSERT_TRUE(failed) << "the empty parameters area reads as a line with nothing to restore";
    EXPECT_TRUE(failed->isVisibleTo(d));
    EXPECT_TRUE(failed->text().startsWith(QStringLiteral("The modal state at this line could not be worked out")));
    EXPECT_TRUE(d->gcodeEdit()->toPlainText().isEmpty());
    EXPECT_FALSE(d->startButton()->isEnabled());
    d->show();
    EXPECT_TRUE(d->grab().save(testutil::artefactPath(QStringLiteral("start-traj-dialog-pre-run-failed.png"))));
    EngineRequests sent(engine());
    d->startClicked_SLOT();
    deferredDeletes();
    ASSERT_FALSE(d.isNull()) << "the dialog went as if started";
    EXPECT_TRUE(sent.log.isEmpty()) << sent.log.join(QLatin1Char(' ')).toStdString();

    // Exact mode restores no modal state: its start is offered; back in access mode it is not.
    d->STMModeChanged_SLOT(StartTrajMode::Exact);
    EXPECT_TRUE(d->startButton()->isEnabled());
    d->STMModeChanged_SLOT(StartTrajMode::Access);
    EXPECT_FALSE(d->startButton()->isEnabled());
    delete d;

    held.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return tester->getState() == Tester::NotGenerating; }, 60000));
    QPointer<StartTrajDialog> next = open();
    EXPECT_EQ(next->rows().size(), state.size());
    EXPECT_FALSE(next->findChild<QLabel *>(QStringLiteral("preRunFailedL")));
    EXPECT_TRUE(next->startButton()->isEnabled());
    EXPECT_EQ(next->gcodeEdit()->toPlainText(), lines.join(QLatin1Char('\n')));
    delete next;
}

TEST_F(StartTrajDialogTest, ViewUpdatesAndTheModeShowingTheLines)
{
    setMode(StartTrajMode::Access);
    QPointer<StartTrajDialog> d = open();
    EXPECT_TRUE(d->showPrevViewBox()->isChecked());
    EngineRequests sent(engine());
    const QString view = QStringLiteral("view 0 [%1]").arg(lines.join(QLatin1Char('|')));
    d->updateButton()->click();
    EXPECT_EQ(sent.log, QStringList{view});

    // The setting goes out; its relay redraws once with the current lines.
    sent.log.clear();
    d->showPrevViewBox()->click();
    EXPECT_FALSE(engine()->getStartTrajShowPrevView());
    ASSERT_TRUE(testutil::waitUntil([&] { return sent.log.size() == 2; }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(sent.log, (QStringList{"prev 0", view}));
    // A change from elsewhere is shown and redraws too.
    sent.log.clear();
    Q_EMIT engine()->setSTMShowPrevView_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return d->showPrevViewBox()->isChecked(); }, 30000));
    EXPECT_EQ(sent.log, (QStringList{"prev 1", view}));

    // Exact mode hides the rows and the lines, keeping them; a redraw then carries none.
    Q_EMIT engine()->setSTMMode_SIG(StartTrajMode::Exact);
    ASSERT_TRUE(testutil::waitUntil([&] { return !d->gcodeEdit()->isVisibleTo(d); }, 30000));
    EXPECT_FALSE(d->paramsArea()->isVisibleTo(d));
    EXPECT_EQ(d->gcodeEdit()->toPlainText(), lines.join(QLatin1Char('\n')));
    sent.log.clear();
    d->updateButton()->click();
    EXPECT_EQ(sent.log, QStringList{"view 0 []"});
    Q_EMIT engine()->setSTMMode_SIG(StartTrajMode::Access);
    ASSERT_TRUE(testutil::waitUntil([&] { return d->gcodeEdit()->isVisibleTo(d); }, 30000));
    delete d;
}

TEST_F(StartTrajDialogTest, CancelSavesTheGeometryAndTheNextDialogTakesIt)
{
    QPointer<StartTrajDialog> d = open();
    d->show();
    d->resize(640, 520);
    d->cancelButton()->click();
    deferredDeletes();
    EXPECT_TRUE(d.isNull());
    EXPECT_FALSE(QSettings().value(QStringLiteral("StartTrajDialog/geometry")).toByteArray().isEmpty());
    QPointer<StartTrajDialog> next = open();
    EXPECT_EQ(next->size(), QSize(640, 520));
    // Escape ends it as well.
    next->show();
    QTest::keyClick(next, Qt::Key_Escape);
    deferredDeletes();
    EXPECT_TRUE(next.isNull());
}

// When the line cannot be started exactly and the operator keeps the exact mode, the dialog goes.
TEST_F(StartTrajDialogTest, RefusingAccessMovesClosesTheDialog)
{
    setMode(StartTrajMode::Exact);
    dialogtest::answerNextModal([](QWidget *box) { dialogtest::clickButton(box, QMessageBox::No); });
    QPointer<StartTrajDialog> d = open(false);
    ASSERT_FALSE(d.isNull());
    deferredDeletes();
    EXPECT_TRUE(d.isNull());

    dialogtest::answerNextModal([](QWidget *box) { dialogtest::clickButton(box, QMessageBox::Yes); });
    QPointer<StartTrajDialog> kept = open(false);
    deferredDeletes();
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->gcodeEdit()->isVisibleTo(kept));
    EXPECT_FALSE(kept->startTrajWidget()->modeBox()->isEnabled());
    delete kept;
}
