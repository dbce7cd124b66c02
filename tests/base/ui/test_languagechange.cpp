// A window that makes its contents again at a change of language (base/ui/languagechange.h): it
// stands as it stood (tab, scroll, focus, a typed edit) and sends nothing as the old contents go,
// and the rebuild waits while work of the window waits in a nested event loop, a question or a
// window of its own (its child or one a part opened), whose parts it would delete.
#include "base/ui/languagechange.h"
#include "base/ui/windowfit.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A window of two tabs: the first scrolls a tall column with a field "speed" (on the last page of
// an inner tab widget) and, while `withLimit`, a field "limit"; the second holds a button whose work
// the test gives. Each rebuild counts.
struct RebuiltWindow
{
    RebuiltWindow()
    {
        window.resize(400, 300);
        layout = new QVBoxLayout(&window);
        rebuild = new languagechange::ContentsRebuild(&window, [this] {
            delete tabs;
            make();
        });
        rebuild->notCarried = [this](const QStringList &edits) {
            notTaken << edits;
        };
        make();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void make()
    {
        ++made;
        tabs = new QTabWidget;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        for (int i = 0; i < 40; ++i)
            columnLayout->addWidget(new QLabel(QStringLiteral("row %1 of %2").arg(i).arg(made)));
        // The field on the last of three like pages: the page shown is raised among its siblings.
        inner = new QTabWidget;
        for (int i = 0; i < 3; ++i)
            inner->addTab(new QWidget, QStringLiteral("axis %1").arg(i));
        speed = new QLineEdit(QStringLiteral("10"), inner->widget(2));
        speed->setObjectName(QStringLiteral("speed"));
        columnLayout->addWidget(inner);
        QObject::connect(speed, &QLineEdit::editingFinished, [this] { ++sent; });
        if (withLimit) {
            auto *limit = new QLineEdit(QStringLiteral("250"));
            limit->setObjectName(QStringLiteral("limit"));
            columnLayout->addWidget(limit);
            QObject::connect(limit, &QLineEdit::editingFinished, [this] { ++sent; });
        }
        scroll->setWidget(column);
        tabs->addTab(scroll, QStringLiteral("Values"));
        auto *second = new QWidget;
        button = new QPushButton(QStringLiteral("Ask"), second);
        QObject::connect(button, &QPushButton::clicked, [this] {
            if (work)
                work();
        });
        tabs->addTab(second, QStringLiteral("Work"));
        layout->addWidget(tabs);
    }
    QScrollArea *scroll() const { return qobject_cast<QScrollArea *>(tabs->widget(0)); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    languagechange::ContentsRebuild *rebuild = nullptr;
    QTabWidget *tabs = nullptr;
    QTabWidget *inner = nullptr;
    QLineEdit *speed = nullptr;
    QPushButton *button = nullptr;
    std::function<void()> work;
    bool withLimit = true;
    int made = 0;
    int sent = 0;
    QStringList notTaken;
};

// A change of language as the application hands it to every window.
void changeLanguage()
{
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
}

} // namespace

// The contents are made again once for any number of changes, where they stood: the scroll, the
// focus and a typed edit, still unconfirmed, go over; the old field's end of editing does not run
// (it would send the value). An edit whose field the new contents lack is handed on as not taken.
TEST(ContentsRebuild, TheNewContentsStandWhereTheOldStoodAndNothingIsSent)
{
    RebuiltWindow w;
    w.inner->setCurrentIndex(1);
    w.inner->setCurrentIndex(2);
    QScrollBar *bar = w.scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    w.speed->setFocus();
    w.speed->selectAll();
    QTest::keyClicks(w.speed, QStringLiteral("12"));
    auto *limit = w.window.findChild<QLineEdit *>(QStringLiteral("limit"));
    limit->setText(QStringLiteral("300"));
    limit->setModified(true);
    ASSERT_TRUE(w.speed->hasFocus());
    QPointer<QLineEdit> oldSpeed = w.speed;

    w.withLimit = false;
    changeLanguage();
    changeLanguage();
    changeLanguage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldSpeed.isNull() && !w.rebuild->isPending(); }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(w.made, 2);
    EXPECT_EQ(w.sent, 0);
    EXPECT_EQ(w.inner->currentIndex(), 2);
    EXPECT_EQ(w.speed->text(), QStringLiteral("12"));
    EXPECT_TRUE(w.speed->isModified());
    EXPECT_EQ(w.window.focusWidget(), w.speed);
    EXPECT_EQ(w.window.size(), QSize(400, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.scroll()->verticalScrollBar()->value() == scrolled; }, 30000))
            << w.scroll()->verticalScrollBar()->value() << " of " << scrolled;
    EXPECT_EQ(w.notTaken, QStringList{QStringLiteral("300")});

    // The edit carried over is confirmed as before.
    QTest::keyClick(w.speed, Qt::Key_Return);
    EXPECT_EQ(w.sent, 1);
}

// Work of the window waiting in an event loop of its own when the language changes (a question's
// exec, a wait's loop, a window of the window's own): the contents it stands in stay until it has
// ended; the rebuild then runs once, on the tab it stood on.
TEST(ContentsRebuild, WaitsUntilTheWindowsWorkInANestedLoopHasEnded)
{
    const struct
    {
        const char *name;
        // Runs inside the button's work, until `end` is called.
        std::function<void(QWidget *page, std::function<void()> &end)> wait;
    } cases[] = {
            {"a question",
             [](QWidget *page, std::function<void()> &end) {
                 QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Overwrite?"),
                                 QMessageBox::Yes | QMessageBox::No, page);
                 end = [&box] {
                     box.button(QMessageBox::Yes)->click();
                 };
                 box.exec();
             }},
            {"an event loop",
             [](QWidget *, std::function<void()> &end) {
                 QEventLoop loop;
                 end = [&loop] {
                     loop.quit();
                 };
                 loop.exec();
             }},
            {"a window of its own",
             [](QWidget *page, std::function<void()> &end) {
                 auto *dialog = new QDialog(page);
                 dialog->setAttribute(Qt::WA_DeleteOnClose);
                 end = [dialog] {
                     dialog->close();
                 };
                 dialog->show();
             }},
            {"a window a part opened without being its parent",
             [](QWidget *page, std::function<void()> &end) {
                 auto *dialog = new QDialog;
                 dialog->setAttribute(Qt::WA_DeleteOnClose);
                 languagechange::openedBy(dialog, page);
                 end = [dialog] {
                     dialog->close();
                 };
                 dialog->show();
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RebuiltWindow w;
        w.tabs->setCurrentIndex(1);
        std::function<void()> end;
        QPointer<QPushButton> asked = w.button;
        bool pageLivedThrough = false;
        w.work = [&] {
            QWidget *page = w.tabs->widget(1);
            QTimer::singleShot(0, [&] {
                changeLanguage();
                // The change has reached the window; the rebuild waits for the work.
                QTest::qWait(300);
                EXPECT_TRUE(w.rebuild->isPending());
                EXPECT_FALSE(w.rebuild->waitReason().isEmpty());
                EXPECT_EQ(w.made, 1);
                end();
            });
            c.wait(page, end);
            pageLivedThrough = !asked.isNull();
        };
        w.button->click();
        EXPECT_TRUE(pageLivedThrough);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.made == 2 && !w.rebuild->isPending(); }, 30000)) << w.made;
        EXPECT_TRUE(asked.isNull());
        EXPECT_EQ(w.tabs->currentIndex(), 1);
    }
}

// A window that had the room its contents needed gets the room the new contents need (longer
// texts), where it stands; it never shrinks for shorter ones, and one made smaller than its
// contents by the operator keeps its size. The settings window kept its width, its German pages
// cut and scrolling sideways.
TEST(ContentsRebuild, TheWindowTakesTheRoomItsNewContentsNeed)
{
    const struct
    {
        const char *what;
        QSize size, before, after, expected;
    } cases[] = {
            {"longer texts", {400, 300}, {400, 300}, {460, 300}, {460, 300}},
            {"longer and taller", {420, 320}, {400, 300}, {470, 340}, {470, 340}},
            {"shorter texts", {460, 300}, {460, 300}, {400, 280}, {460, 300}},
            {"made narrower by the operator", {300, 300}, {400, 300}, {460, 300}, {300, 300}},
            {"made lower, not narrower", {400, 200}, {400, 300}, {460, 340}, {460, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RebuiltWindow w;
        w.window.resize(c.size);
        w.window.move(40, 50);
        QCoreApplication::processEvents();
        const QPoint at = w.window.pos();
        // The old contents need `before`, the ones the change makes `after`.
        const int made = w.made;
        w.rebuild->neededSize = [&w, &c, made] {
            return w.made > made ? c.after : c.before;
        };
        w.rebuild->notCarried = [](const QStringList &) {
        };
        changeLanguage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.made > made && !w.rebuild->isPending(); }, 30000));
        EXPECT_EQ(w.window.size(), c.expected);
        EXPECT_EQ(w.window.pos(), at);
    }
}

// Grown, the window stays where it stood: moved back only as far as its growth took it past the
// screen's edge, and not at all where the operator had put it partly past an edge it did not grow
// towards.
TEST(ContentsRebuild, AGrownWindowMovesOnlyAsFarAsItsGrowthPassesTheScreen)
{
    RebuiltWindow w;
    const QRect area = windowfit::clientArea(&w.window);
    ASSERT_TRUE(area.isValid());
    // Its right edge 10 pixels inside the screen, its bottom 40 pixels past it.
    w.window.setGeometry(QRect(QPoint(area.right() - 400 - 9, area.bottom() - 260 + 1), QSize(400, 300)));
    QCoreApplication::processEvents();
    const QRect before = w.window.geometry();
    const int made = w.made;
    w.rebuild->neededSize = [&w, made] {
        return w.made > made ? QSize(460, 300) : QSize(400, 300);
    };
    w.rebuild->notCarried = [](const QStringList &) {
    };
    changeLanguage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.made > made && !w.rebuild->isPending(); }, 30000));
    EXPECT_EQ(w.window.size(), QSize(460, 300));
    EXPECT_EQ(w.window.geometry().right(), area.right());
    EXPECT_EQ(w.window.geometry().left(), before.left() - 50);
    EXPECT_EQ(w.window.geometry().top(), before.top());
}
