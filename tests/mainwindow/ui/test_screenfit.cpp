// The shipped default screen in the real main window at small window sizes: where the window is
// smaller than the screen needs, the screen scrolls inside the window instead of squeezing its
// buttons and labels until their texts are cut. Pictures of each size are kept as artefacts.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/engine.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/screenminimum.h"
#include "screen/boxlayout.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Why a widget's text is not shown whole inside the screen: smaller than it needs, or reaching
// past the edge of a widget it lies in. Empty when it is whole. Only the screen itself is looked
// at: what the scroll area's viewport hides is reached by scrolling.
QString cut(QWidget *w, QWidget *screen)
{
    // The room the text needs: a button's or label's text in its font, on one line.
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->text();
    else if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    const QFontMetrics metrics(w->font());
    const QSize needed(metrics.horizontalAdvance(text), metrics.height());
    const QSize room = w->contentsRect().size();
    if (room.width() < needed.width() || room.height() < needed.height())
        return QStringLiteral("%1x%2 for a text of %3x%4")
                .arg(room.width())
                .arg(room.height())
                .arg(needed.width())
                .arg(needed.height());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect inParent(w->mapTo(p, QPoint(0, 0)), w->size());
        if (!p->rect().contains(inParent))
            return QStringLiteral("past the edge of %1").arg(p->objectName());
        if (p == screen)
            break;
    }
    return QString();
}

struct FitRig
{
    FitRig()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        const QDir shipped(testutil::shippedPath(QString()));
        FilesManager::copyDir(shipped.filePath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        window->show();
    }
    ~FitRig()
    {
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    enginetest::EngineRig rig;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Up to 1366x768 the shipped screen does not fit: every button and label of it shows its text
// whole, the work-offset table shows its header and three whole rows, and the window scrolls; at
// 1600x1000 it fits without a scroll bar, whole as well.
TEST(ScreenFit, TheDefaultScreenScrollsRatherThanCutItsTexts)
{
    FitRig r;
    MainWindow &w = *r.window;
    const QString shippedRoot = [] {
        const QJsonDocument doc = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("default"))));
        return doc.object().value(QStringLiteral("id")).toString();
    }();
    ASSERT_FALSE(shippedRoot.isEmpty());
    // The profile names no screen: the window shows the default one, as at the program's start.
    w.screenManager()->executeScreen(false);
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                BoxLayout *root = w.screenManager()->rootLayout();
                return root && root->getId() == shippedRoot;
            },
            30000));
    QWidget *screen = w.screenManager()->screenWidget();
    ASSERT_NE(screen, nullptr);
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->isAncestorOf(screen));

    const struct
    {
        QSize size;
        bool fits;
    } sizes[] = {
            {{1024, 600}, false}, {{1100, 600}, false}, {{1100, 650}, false},
            {{1280, 720}, false}, {{1366, 768}, false}, {{1600, 1000}, true},
    };
    for (const auto &s : sizes) {
        const QString name = QStringLiteral("%1x%2").arg(s.size.width()).arg(s.size.height());
        w.resize(s.size);
        QTest::qWait(50);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), s.size) << qPrintable(name);
        EXPECT_TRUE(w.grab().save(testutil::artefactPath(QStringLiteral("default-screen-%1.png").arg(name))));

        QStringList cuts;
        int checked = 0;
        for (QWidget *child : screen->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            const bool button = qobject_cast<QAbstractButton *>(child) != nullptr;
            const auto *label = qobject_cast<QLabel *>(child);
            if (!button && !(label && !label->text().isEmpty()))
                continue;
            ++checked;
            const QString why = cut(child, screen);
            if (!why.isEmpty()) {
                auto *wb = dynamic_cast<WidgetBase *>(child);
                cuts << QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ')
                                + (wb ? wb->getId() : QString()) + QStringLiteral(": ") + why;
            }
        }
        EXPECT_GT(checked, 20) << qPrintable(name);
        EXPECT_TRUE(cuts.isEmpty()) << qPrintable(name) << "\n" << qPrintable(cuts.join(QLatin1Char('\n')));
        // Every table shows rows, not its header alone: scrolled to its top, its first three rows
        // lie whole in its viewport, above its horizontal scroll bar.
        int tables = 0;
        for (QTableView *table : screen->findChildren<QTableView *>()) {
            if (!table->isVisible())
                continue;
            ++tables;
            EXPECT_EQ(cut(table, screen), QString()) << qPrintable(name);
            table->scrollToTop();
            ASSERT_GE(table->model()->rowCount(), 3) << qPrintable(name);
            for (int row = 0; row < 3; ++row) {
                const QRect at = table->visualRect(table->model()->index(row, 0));
                EXPECT_TRUE(at.top() >= 0 && at.bottom() < table->viewport()->height())
                        << qPrintable(name) << " row " << row << " at " << at.top() << ".." << at.bottom()
                        << " of a viewport " << table->viewport()->height() << " high";
            }
        }
        EXPECT_EQ(tables, 1) << qPrintable(name) << ": the work-offset table";
        const bool scrolls = area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible();
        EXPECT_EQ(scrolls, !s.fits) << qPrintable(name) << " screen " << screen->width() << "x" << screen->height()
                                    << " viewport " << area->viewport()->width() << "x" << area->viewport()->height();
        // What does not fit can be reached: the scroll bars run over the whole screen.
        EXPECT_GE(area->viewport()->width() + area->horizontalScrollBar()->maximum(), screen->width())
                << qPrintable(name);
        EXPECT_GE(area->viewport()->height() + area->verticalScrollBar()->maximum(), screen->height())
                << qPrintable(name);
        if (scrolls) {
            // The screen scrolled to its end, where the work-offset table stands.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.grab().save(testutil::artefactPath(QStringLiteral("default-screen-%1-end.png").arg(name))));
            area->verticalScrollBar()->setValue(0);
        }
    }

    // The widgets keep their own minimums (the screen file's, which the editor shows): the room the
    // screen needs is the host's minimum only.
    WidgetBase *start = WidgetBase::findById(QStringLiteral("btnStart"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->qwidget()->minimumSize(), QSize(16, 44));
    EXPECT_EQ(start->toJson().value(QStringLiteral("minimum width")).toInt(), 16);
    EXPECT_EQ(start->toJson().value(QStringLiteral("minimum height")).toInt(), 44);
    EXPECT_GT(w.screenHost()->minimumHeight(), 600);
}

// Reckoning the screen's need raises and sets back its widgets' minimums, which stirs their layouts
// up to the host: that is no change of the screen. Once the shipped screen stands in the window,
// connected to the simulator, with nothing loaded and nobody at it, the need is reckoned no more
// (it was reckoned thousands of times a second, a core kept busy by an idle program); a new size
// of the window and a longer text are still followed.
TEST(ScreenFit, AScreenStandingStillIsReckonedNoMore)
{
    FitRig r;
    MainWindow &w = *r.window;
    ASSERT_TRUE(r.rig.connect());
    w.screenManager()->executeScreen(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return w.screenManager()->rootLayout() != nullptr; }, 30000));
    auto *host = static_cast<ScreenHost *>(w.screenHost());
    ASSERT_TRUE(testutil::waitUntil([&] { return host->fitCount() > 0; }, 30000));
    w.resize(1366, 768);

    // Settled: a whole second without a reckoning (bounded far above what the start takes).
    int seen = host->fitCount();
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = testutil::waitUntil(
            [&] {
                if (host->fitCount() != seen) {
                    seen = host->fitCount();
                    quiet.restart();
                }
                return quiet.elapsed() >= 1000;
            },
            60000);
    ASSERT_TRUE(settled) << "still reckoning: " << host->fitCount() << " times";
    const int before = host->fitCount();
    QTest::qWait(2000);
    EXPECT_LE(host->fitCount() - before, 3);

    // What the reckoning is for still follows the screen: a longer text on a button asks for more.
    WidgetBase *start = WidgetBase::findById(QStringLiteral("btnStart"));
    ASSERT_NE(start, nullptr);
    auto *button = qobject_cast<QAbstractButton *>(start->qwidget());
    ASSERT_NE(button, nullptr);
    const int fitsBefore = host->fitCount();
    const int widthBefore = host->minimumWidth();
    button->setText(button->text() + QString(60, QLatin1Char('W')));
    ASSERT_TRUE(testutil::waitUntil([&] { return host->minimumWidth() > widthBefore; }, 30000));
    EXPECT_GT(host->fitCount(), fitsBefore);
}
