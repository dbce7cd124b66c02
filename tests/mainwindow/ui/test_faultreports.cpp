// The controller's assert and hard-fault boxes and its homing errors, as the operator sees them.
#include "mainwindow/controllerfaultreports.h"
#include "mainwindow/controllerreporttexts.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/operatormessages.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Calls the report slots of ControllerFaultReports directly and checks what the operator gets.
// Assert and hard-fault records become message boxes, announced by reportShown_SIG and gathered in
// `boxes` in the order shown, so tests address them by index. Homing errors take the other path,
// through `messages` into its collector. Whatever boxes a test leaves open are deleted in
// TearDown.
class FaultReportsTest : public ::testing::Test
{
protected:
    QWidget window;
    OperatorMessages messages{&window};
    // Takes the address of `messages`, which takes that of `window`: the declaration order makes
    // each exist before its user and outlive it.
    ControllerFaultReports reports{nullptr, &messages};
    // QPointer, because a closed box deletes itself: its entry turns null but keeps its index.
    QList<QPointer<QMessageBox>> boxes;

    void SetUp() override
    {
        // The tests read `boxes` right after a slot call, without running the event loop, so the
        // signal has to arrive within that call.
        QObject::connect(&reports, &ControllerFaultReports::reportShown_SIG, &window,
                         [this](QMessageBox *b) { boxes.append(b); });
    }
    void TearDown() override
    {
        // Deleting null does nothing, so a box that is already gone needs no check.
        for (const QPointer<QMessageBox> &b : qAsConst(boxes))
            delete b.data();
    }

    static QLabel *informativeLabel(QMessageBox *box)
    {
        // QMessageBox has no accessor for this label, so it is found by Qt's internal object name;
        // null while no informative text was set.
        return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    }
};

TEST_F(FaultReportsTest, AssertRecordOnlyWithIdOneAsPlainText)
{
    AssertInfo ignored;
    // The neighbours of the accepted 1 and the top of the range.
    for (uint32_t id : {0u, 2u, 0xFFFFFFFFu}) {
        ignored.id = id;
        reports.assertInfoReceived_SLOT(ignored);
    }
    EXPECT_TRUE(boxes.isEmpty());

    AssertInfo a;
    a.id = 1;
    std::strncpy(a.exp, "<b>x</b>", sizeof(a.exp)); // markup from the controller stays text
    std::strncpy(a.file, "main.c", sizeof(a.file));
    a.line = 120;
    reports.assertInfoReceived_SLOT(a);
    reports.assertInfoReceived_SLOT(a); // each record its own box; the first stays
    ASSERT_EQ(boxes.size(), 2);
    QMessageBox *box = boxes.at(0);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Assert Info"));
    EXPECT_EQ(box->text(), QStringLiteral("Zerbin/IP motion controller Warning:"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_NE(informativeLabel(box), nullptr);
    // The informative label has a text format of its own; with automatic detection "<b>x</b>"
    // would show as a bold x.
    EXPECT_EQ(informativeLabel(box)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("exp:  '<b>x</b>'\nfile: 'main.c'\nline:  120")));
    EXPECT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_TRUE(boxes.at(1)->isVisible());

    // Closing a box deletes it.
    box->button(QMessageBox::Ok)->click();
    // No event loop runs here, so the deferred deletion has to be delivered by hand before the
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.at(0).isNull());
}

TEST_F(FaultReportsTest, HardFaultOnlyWithTheMarker)
{
    HFInfoData hf;
    // One above the accepted marker, so a near match is refused too.
    hf.marker = 0xAA551235;
    reports.hfInfoReceived_SLOT(hf);
    EXPECT_TRUE(boxes.isEmpty());
    hf.marker = 0xAA551234;
    hf.r0 = 0x1F;
    reports.hfInfoReceived_SLOT(hf);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0)->windowTitle(), QStringLiteral("HF Exception information"));
    EXPECT_EQ(boxes.at(0)->text(), QStringLiteral("Zerbin/IP 3.406 HF exception warning:"));
    EXPECT_EQ(boxes.at(0)->informativeText(), ControllerReportTexts::hardFaultInformativeText(hf));
    EXPECT_EQ(informativeLabel(boxes.at(0))->textFormat(), Qt::PlainText);
}

TEST_F(FaultReportsTest, HomingErrorsBecomeCollectorEntries)
{
    // Error 0 adds no entry, and the collector is not even made: it stays null until the first
    // real one.
    reports.emcyHomingError_SLOT(1, HomingError(0), axHoming);
    EXPECT_EQ(messages.messageCollector(), nullptr);
    reports.emcyHomingError_SLOT(2, heIndexNotFound, axHoming);
    // Values without a name still make an entry: error 9 leaves its line empty, axis state 42
    // reads "unknown".
    reports.emcyHomingError_SLOT(0, HomingError(9), AxisState(42));
    ASSERT_NE(messages.messageCollector(), nullptr);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 2);
    QStringList texts;
    for (QLabel *l : messages.messageCollector()->findChildren<QLabel *>()) {
        // Labels without text are no messages and would upset the count of two.
        if (!l->text().isEmpty())
            texts << l->text();
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).endsWith(QStringLiteral("<b>Homing Error on axis: 2</b><br/>Homing Error on axis: "
                                                    "2\r<br/>Index not found.\r<br/>Axis State: axHoming")));
    EXPECT_TRUE(texts.at(1).endsWith(QStringLiteral(
            "<b>Homing Error on axis: 0</b><br/>Homing Error on axis: 0\r<br/>\r<br/>Axis State: unknown")));

    // Dropped while the settings window is open, as every collector entry is.
    QWidget settings;
    messages.setConfigWindow(&settings);
    reports.emcyHomingError_SLOT(1, heNoMotionKit, axFault);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 2);
}

} // namespace
