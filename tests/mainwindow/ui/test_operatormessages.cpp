// The message collector and the operator message boxes, as real widgets under the offscreen
// platform.
#include "mainwindow/multimessagebox.h"
#include "mainwindow/operatormessages.h"
#include "mainwindow/ui/dialogtestutil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Returns the widgets in layout order. Rows and separators alternate, starting and ending with a
// row, so n messages give 2n - 1 entries: rows at the even indexes, separators at the odd ones.
QList<QWidget *> entries(const MultiMessageBox &box)
{
    QList<QWidget *> list;
    QVBoxLayout *layout = box.messageList();
    for (int i = 0; i < layout->count(); ++i)
        list.append(layout->itemAt(i)->widget());
    return list;
}

// QLabel derives from QFrame, so labels are ruled out explicitly before the frame's shape and
// shadow are compared.
bool isSeparator(QWidget *w)
{
    auto *frame = qobject_cast<QFrame *>(w);
    return frame && !qobject_cast<QLabel *>(w) && frame->frameShape() == QFrame::HLine
           && frame->frameShadow() == QFrame::Sunken;
}

// The text label of a message row.
QLabel *textOf(QWidget *row)
{
    // A row holds exactly two direct labels, the icon first and the text second. Anything else,
    // such as a separator, gives null, which lets callers use this to skip separators.
    const QList<QLabel *> labels = row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return labels.size() == 2 ? labels.at(1) : nullptr;
}

QImage iconOf(QWidget *row)
{
    const QList<QLabel *> labels = row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // Converted to QImage because its comparison goes by pixel content, which is how the tests
    // tell one icon from another.
    return labels.isEmpty() ? QImage() : labels.at(0)->pixmap(Qt::ReturnByValue).toImage();
}

TEST(MessageCollector, RowsSeparatorsTitleAndGrowth)
{
    MultiMessageBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrin messages"));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box.isModal());
    // Made tiny first, so the size measured after the first message comes from the growth and not
    // from the size the window started with.
    box.resize(10, 10);

    box.information(QStringLiteral("Info"), QStringLiteral("first"));
    QList<QWidget *> list = entries(box);
    ASSERT_EQ(list.size(), 1);
    EXPECT_FALSE(isSeparator(list.at(0)));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrin messages (1):"));
    QSize hint = list.at(0)->sizeHint();
    // As wide as the message needs with the margins around the list, no wider; half as high again.
    const QMargins window = box.layout()->contentsMargins(), around = box.messageList()->contentsMargins();
    // Everything that lies horizontally between the window's edge and the row: the window layout's
    // margins, the list's margins and the scroll area's frame, counted on both sides.
    const int margins = window.left() + window.right() + around.left() + around.right()
                        + 2 * box.findChild<QScrollArea *>()->frameWidth();
    EXPECT_EQ(box.width(), hint.width() + margins);
    EXPECT_GE(box.height(), int(1.5 * hint.height()));

    box.warning(QStringLiteral("Warning"), QStringLiteral("second"));
    list = entries(box);
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(isSeparator(list.at(1)));
    EXPECT_FALSE(isSeparator(list.at(2)));
    hint = list.at(2)->sizeHint();
    // The lower bound rises with the number of messages: for two it is 1.5 + 0.5 * 2 = 2.5 times
    // the row's hint, so a hint of 80 asks for at least 200.
    EXPECT_GE(box.height(), int(1.5 * hint.height() + 0.5 * hint.height() * 2));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrin messages (2):"));

    // The icon follows the kind: information and warning pixmaps differ.
    EXPECT_NE(iconOf(list.at(0)), iconOf(list.at(2)));
    EXPECT_EQ(iconOf(list.at(0)).size(), QSize(64, 64));

    // A window made larger by the operator is never shrunk by a small row.
    const QSize larger = box.screen()->availableGeometry().size() - QSize(40, 40);
    // Stays 40 pixels short of the available screen in both directions, so the long message below
    // still has room to widen the window and the limit is really put to the test.
    box.resize(larger);
    box.information(QStringLiteral("i"), QStringLiteral("x"));
    EXPECT_EQ(box.size(), larger);
    // Nor grown past the screen by a long one: it scrolls inside the window.
    box.information(QStringLiteral("long"), QString(2000, QLatin1Char('w')));
    EXPECT_LE(box.width(), box.screen()->availableGeometry().width());
}

// A long message breaks into lines of at most 80 characters, each as wide as the text needs, and
// shows whole: it made the window as wide as the whole screen, over the window it spoke of.
TEST(MessageCollector, ALongMessageBreaksIntoLinesOfAReadableLength)
{
    const QString sentence = QStringLiteral("Settings changed while no controller was connected are not saved. ");
    // Each case gets a box of its own, so no width is left over from an earlier message. Five
    // sentences of 66 characters make 330, more than four lines of 80 can hold, hence at least
    // five lines.
    const struct
    {
        const char *what;
        QString text;
        int lines; // at least
    } cases[] = {{"one short line", QStringLiteral("done"), 1},
                 {"a sentence of 67 characters", sentence, 1},
                 {"five sentences", sentence.repeated(5), 5},
                 {"lines of their own", QStringLiteral("first\nsecond\nthird"), 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MultiMessageBox box;
        box.warning(QStringLiteral("Warning"), c.text);
        box.show();
        QLabel *label = textOf(entries(box).at(0));
        ASSERT_NE(label, nullptr);
        // Delivers the pending layout requests at once, so the label has its final geometry when
        // it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_LE(label->width(), 80 * metrics.averageCharWidth() + 2 * label->margin());
        // Time stamp and title above the text's own lines, all of them shown.
        EXPECT_GE(label->height(), (2 + c.lines) * metrics.lineSpacing());
        auto *scroll = box.findChild<QScrollArea *>();
        // A scroll bar whose maximum is 0 has nowhere to scroll, meaning the content fits the
        // viewport in that direction.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(box.width(), box.screen()->availableGeometry().width());
    }
}

// A window on the screen widens for every message that needs it, to what its widest message
// needs: each message whole, no horizontal scroll bar; a shorter one narrows nothing. Opened by a
// short message, it grew only in height for a longer one and cut it.
TEST(MessageCollector, AShownWindowWidensForEveryLongerMessage)
{
    const QString sentence = QStringLiteral("The program file is not a regular file ");
    const struct
    {
        const char *what;
        QString text;
    } messages[] = {{"a short one", QStringLiteral("Objects Debugget is off.")},
                    {"a longer one", sentence + QStringLiteral("/dev/null")},
                    {"one of two lines, longer still", sentence.repeated(2) + QStringLiteral("\nanother line")},
                    {"a short one again", QStringLiteral("Backup ready")}};
    // One box takes all the messages and is shown while still empty, so every growth happens to a
    // window already on screen.
    MultiMessageBox box;
    box.show();
    auto *scroll = box.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Carries the width reached so far from one message to the next; the final short message then
    // shows that the window does not narrow again.
    int widest = 0;
    for (const auto &m : messages) {
        SCOPED_TRACE(m.what);
        box.information(QStringLiteral("Info"), m.text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "in a window " << box.width() << " wide";
        // All rows are measured again after each message, not just the newest, since a later
        // layout could cut an earlier one. Separators yield no text label and are passed over.
        for (QWidget *row : entries(box)) {
            if (QLabel *text = textOf(row)) {
                EXPECT_GE(text->width(), text->sizeHint().width());
            }
        }
        EXPECT_GE(box.width(), widest);
        widest = box.width();
        EXPECT_LE(box.width(), box.screen()->availableGeometry().width());
    }
}

TEST(MessageCollector, BodyIsEscapedTitleIsMarkup)
{
    const QString rich = MultiMessageBox::messageText(QStringLiteral("<i>T</i>"),
                                                      QStringLiteral("a<b>bold</b> & >\nline2\r\nline3"));
    // hh:mm:ss, then the title as markup, then the body with "<" escaped and line feeds as breaks.
    const QString expectedTail
            = QStringLiteral("<br/><b><i>T</i></b><br/>a&lt;b>bold&lt;/b> & ><br/>line2\r<br/>line3");
    EXPECT_TRUE(rich.endsWith(expectedTail)) << rich.toStdString();
    // The tail check alone would accept extra text in front. The exact length leaves room for the
    // eight characters of the time stamp and nothing else.
    EXPECT_EQ(rich.size(), 8 + expectedTail.size());
    EXPECT_TRUE(QTime::fromString(rich.left(8), QStringLiteral("hh:mm:ss")).isValid());

    // As shown: the body's tags are visible text, the title's take effect.
    MultiMessageBox box;
    box.information(QStringLiteral("<i>T</i>"), QStringLiteral("<b>bold</b>"));
    QLabel *label = textOf(entries(box).at(0));
    ASSERT_NE(label, nullptr);
    QTextDocument doc;
    // Rendering the label's markup to plain text gives what the operator reads: the title loses
    // its tags, while the escaped tags of the body come out as characters.
    doc.setHtml(label->text());
    const QString plain = doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("T\n<b>bold</b>"))) << plain.toStdString();
}

// The limit counts messages, not list entries: 51 rows with 50 separators between them make 101
// entries. Later messages of either kind must leave count, list, title and size as they were.
TEST(MessageCollector, FiftyOneMessagesThenDropped)
{
    MultiMessageBox box;
    for (int i = 1; i <= 51; ++i)
        box.information(QStringLiteral("t"), QString::number(i));
    EXPECT_EQ(box.messageCount(), 51);
    EXPECT_EQ(box.messageList()->count(), 101);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrin messages (51):"));
    // Taken at the limit, to show that a dropped message does not resize the window either.
    const QSize size = box.size();
    box.warning(QStringLiteral("t"), QStringLiteral("52"));
    box.information(QStringLiteral("t"), QStringLiteral("53"));
    EXPECT_EQ(box.messageCount(), 51);
    EXPECT_EQ(box.messageList()->count(), 101);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrin messages (51):"));
    EXPECT_EQ(box.size(), size);
}

TEST(MessageCollector, ScrollsToTheNewRowAndSurvivesItsOwnDeletion)
{
    // Allocated on the heap because the test destroys the collector itself while a scroll may
    // still be waiting.
    auto *box = new MultiMessageBox;
    box->show();
    for (int i = 0; i < 20; ++i)
        box->information(QStringLiteral("t"), QStringLiteral("line %1").arg(i));
    auto *scroll = box->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The wait runs the event loop, which a scroll that is put off until after the layout needs.
    // Any value above 0 shows that the view left the top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->value() > 0; }, 30000));
    dialogtest::saveScreenshot(box, QStringLiteral("message_collector_scrolled"));
    // A scroll still pending when the collector goes does nothing.
    box->information(QStringLiteral("t"), QStringLiteral("last"));
    delete box;
    // Keeps the event loop running after the deletion, giving a leftover scroll the chance to
    // fire. There is nothing to compare: the test passes if the process survives.
    QTest::qWait(100);
}

// The window is declared before the messages object that receives its address, so it is
// constructed first and destroyed last.
class OperatorMessagesTest : public ::testing::Test
{
protected:
    QWidget window;
    OperatorMessages messages{&window};

    // Closes the collector and checks that it is really destroyed, and that the owner has
    // forgotten it. An ASSERT failing in here leaves only this helper; the calling test carries
    // on.
    void closeCollector()
    {
        MultiMessageBox *c = messages.messageCollector();
        ASSERT_NE(c, nullptr);
        // The guarded pointer turns null when the object is destroyed, so it can be tested without
        // touching freed memory.
        QPointer<MultiMessageBox> guard(c);
        c->close();
        // Deferred deletions normally wait for the event loop. Sending them explicitly makes the
        // deletion happen before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(messages.messageCollector(), nullptr);
    }
};

TEST_F(OperatorMessagesTest, OneCollectorUntilClosedThenAFreshOne)
{
    EXPECT_EQ(messages.messageCollector(), nullptr);
    messages.warningMB(QStringLiteral("W"), QStringLiteral("one"));
    MultiMessageBox *first = messages.messageCollector();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The collector is a window of its own: the widget handed to the messages object does not
    // become its parent.
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_FALSE(first->isModal());
    messages.infoMB(QStringLiteral("I"), QStringLiteral("two"));
    EXPECT_EQ(messages.messageCollector(), first);
    EXPECT_EQ(first->messageCount(), 2);

    closeCollector();
    // The count starts over at 1, so neither the two earlier messages nor their number pass to the
    // new collector.
    messages.infoMB(QStringLiteral("I"), QStringLiteral("three"));
    ASSERT_NE(messages.messageCollector(), nullptr);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 1);
    EXPECT_EQ(messages.messageCollector()->windowTitle(), QStringLiteral("Kestrin messages (1):"));
}

TEST_F(OperatorMessagesTest, ErrorEntriesCarryTheInformationIcon)
{
    messages.infoMB(QStringLiteral("Info"), QStringLiteral("File created: /tmp/objects.txt"));
    messages.errorMB(QStringLiteral("Homing Error on axis: 2"),
                     QStringLiteral("Homing Error on axis: 2\r\nIndex not found.\r\nAxis State: axHoming"));
    messages.warningMB(QStringLiteral("Warning"), QStringLiteral("Device is not in estop state."));
    const QList<QWidget *> list = entries(*messages.messageCollector());
    // Three messages and two separators: information at index 0, error at 2, warning at 4.
    ASSERT_EQ(list.size(), 5);
    // Lets the window lay out and paint before the picture is taken.
    QTest::qWait(100);
    dialogtest::saveScreenshot(messages.messageCollector(), QStringLiteral("message_collector"));
    EXPECT_EQ(iconOf(list.at(0)), iconOf(list.at(2)));
    EXPECT_NE(iconOf(list.at(2)), iconOf(list.at(4)));
}

// These slots take the text alone and supply the title themselves. The time stamp stands in front
// of it, so the check looks for title and body inside the label's text.
TEST_F(OperatorMessagesTest, EngineSlotsUseInfoAndWarningTitles)
{
    messages.info_SLOT(QStringLiteral("a"));
    messages.warning_SLOT(QStringLiteral("b"));
    const QList<QWidget *> list = entries(*messages.messageCollector());
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(textOf(list.at(0))->text().contains(QStringLiteral("<b>Info</b><br/>a")));
    EXPECT_TRUE(textOf(list.at(2))->text().contains(QStringLiteral("<b>Warning</b><br/>b")));
}

TEST_F(OperatorMessagesTest, SettingsWindowSilencesMessagesAndLogsThem)
{
    // A plain widget that is never shown is enough: the settings window counts as open from the
    // moment it is registered, whether visible or not.
    auto *settings = new QWidget;
    messages.setConfigWindow(settings);
    EXPECT_TRUE(messages.isConfigWindowOpen());
    messages.warningMB(QStringLiteral("W"), QStringLiteral("dropped"));
    messages.infoMB(QStringLiteral("I"), QStringLiteral("dropped"));
    messages.errorMB(QStringLiteral("E"), QStringLiteral("dropped"));
    messages.warning_SLOT(QStringLiteral("dropped"));
    // Silenced messages do not even create a collector, whichever of the four entry points they
    // come through.
    EXPECT_EQ(messages.messageCollector(), nullptr);

    // The widget still exists at this point, so the closing report alone must end the silence.
    messages.configWindowClosed_SLOT();
    messages.infoMB(QStringLiteral("I"), QStringLiteral("shown"));
    ASSERT_NE(messages.messageCollector(), nullptr);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 1); // nothing replayed

    // A settings window that is destroyed without its closing report no longer silences.
    messages.setConfigWindow(settings);
    delete settings;
    EXPECT_FALSE(messages.isConfigWindowOpen());
    messages.infoMB(QStringLiteral("I"), QStringLiteral("shown too"));
    // The collector from before is still open and takes the new message as its second.
    EXPECT_EQ(messages.messageCollector()->messageCount(), 2);
}

// Escape and the close control are tried with Yes as the default button, so their false answer
// cannot come from the default. The clicks likewise go against the default in each case.
TEST_F(OperatorMessagesTest, QuestionAnswersYesOnlyOnYes)
{
    const struct
    {
        bool defaultYes;
        std::function<void(QWidget *)> answer;
        bool expected;
        const char *what;
    } cases[] = {
            {false, [](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Return); }, false, "Enter, default No"},
            {true, [](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Return); }, true, "Enter, default Yes"},
            {true, [](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Escape); }, false, "Escape"},
            {true, [](QWidget *w) { w->close(); }, false, "close control"},
            {false, [](QWidget *w) { dialogtest::clickButton(w, QMessageBox::Yes); }, true, "Yes clicked"},
            {true, [](QWidget *w) { dialogtest::clickButton(w, QMessageBox::No); }, false, "No clicked"},
    };
    for (const auto &c : cases) {
        QString title;
        // Starts with a value other than the expected one, so the check for plain text also proves
        // that the callback ran.
        Qt::TextFormat format = Qt::AutoText;
        // The answer has to be set up before the question is asked, because questionMB returns
        // only once the box has been answered. Title and format are copied out while the box
        // exists and compared afterwards.
        dialogtest::answerNextModal([&, answer = c.answer](QWidget *w) {
            title = w->windowTitle();
            format = static_cast<QMessageBox *>(w)->textFormat();
            EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
            answer(w);
        });
        // The default is part of each case: Enter gives false with No preselected and true with
        // Yes preselected.
        EXPECT_EQ(messages.questionMB(QStringLiteral("Close"), QStringLiteral("Close Kestrin ?"), c.defaultYes),
                  c.expected)
                << c.what;
        EXPECT_EQ(title, QStringLiteral("Close")) << c.what;
        EXPECT_EQ(format, Qt::PlainText) << c.what;
    }
}

// Enter stands for Retry, so Retry is the default button; Escape and the close control both count
// as Abort.
TEST_F(OperatorMessagesTest, ConnectionPromptRetriesOnlyOnRetry)
{
    // The prompt is modal to this window only, not to the whole application, so its parent is on
    // screen before it opens.
    window.show();
    const struct
    {
        std::function<void(QWidget *)> answer;
        QMessageBox::StandardButton expected;
        const char *what;
    } cases[] = {
            {[](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Return); }, QMessageBox::Retry, "Enter"},
            {[](QWidget *w) { dialogtest::clickButton(w, QMessageBox::Abort); }, QMessageBox::Abort, "Abort"},
            {[](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Escape); }, QMessageBox::Abort, "Escape"},
            {[](QWidget *w) { w->close(); }, QMessageBox::Abort, "close control"},
    };
    for (const auto &c : cases) {
        // Null until the callback has seen the box, so the comparison with the window fails if no
        // prompt appeared.
        QWidget *parent = nullptr;
        QString title;
        dialogtest::answerNextModal([&, answer = c.answer](QWidget *w) {
            parent = w->parentWidget();
            title = w->windowTitle();
            EXPECT_EQ(w->windowModality(), Qt::WindowModal);
            EXPECT_EQ(static_cast<QMessageBox *>(w)->icon(), QMessageBox::Critical);
            answer(w);
        });
        EXPECT_EQ(messages.connectionErrorMsgBox(QStringLiteral("lost")), c.expected) << c.what;
        EXPECT_EQ(parent, &window) << c.what;
        EXPECT_EQ(title, QStringLiteral("Error!")) << c.what;
    }
    // The boxes are gone once the deferred deletions have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The search covers all descendants. The boxes are children of the window, so any that were
    // not deleted would pile up there with every prompt until the window itself went.
    EXPECT_TRUE(window.findChildren<QMessageBox *>().isEmpty());
}

} // namespace
