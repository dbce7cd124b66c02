// The shipped default screen with its real tool-path view in the whole main window at the size the
// program gives it, on a virtual display with a window manager (ctest
// ScreenSizesOnVirtualDisplay_1024x600 and _1366x768; offscreen there is no frame, no placement
// and no real screen size, so it skips there): a row of hostile font sizes and script attributes,
// each of which left one dark path view filling the window, the E-stop out of sight and the
// program at 1.55 GB; a table of the lengths of a widget's box in a style sheet and of a rich
// text's, which did the same or blacked the window; and a script's maximum sizes. After each the
// E-stop stands whole inside the window's visible area (for the lengths: its colours where it
// stands, on what the display shows), the window fits the display with its frame, what was
// bounded is said once, and the program's memory stays moderate. Pictures of each row are kept as
// artefacts.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "outside/outsidemanager.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/pathviewfactory.h"
#include "screen/boxlayout.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace screenbounds {

// A figure of the program's memory, in MiB, as the kernel gives it (VmRSS: what it holds now;
// VmHWM: the most it held since the last reset).
qint64 memoryMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

qint64 residentMiB()
{
    return memoryMiB("VmRSS");
}

// Offscreen there is no frame, no placement and no real screen size.
bool onAWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER");
}

// The screen's E-stop where the operator sees it: its place in the central area's visible part.
QRect estopInView(MainWindow &w)
{
    WidgetBase *b = WidgetBase::findById(QStringLiteral("btnEstop"));
    QWidget *estop = b ? b->qwidget() : nullptr;
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    if (!estop || !area || !estop->isVisible())
        return QRect();
    return QRect(estop->mapTo(area->viewport(), QPoint(0, 0)), estop->size());
}

bool estopInSight(MainWindow &w)
{
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    const QRect at = estopInView(w);
    return area && at.isValid() && area->viewport()->rect().contains(at);
}

struct BoundsRig
{
    BoundsRig()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        shipped = testutil::shippedPath(QStringLiteral("screens/default"));
        // As the program's start does: screens build the real tool-path view, for this engine.
        registerPathViewWidget();
        WidgetFactory::useEngine(rig.engine.get());
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
    }
    ~BoundsRig()
    {
        testutil::waitUntil([] { return !GLWidgetManager::instance()->isRebuilding(); }, 120000);
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window->deviceSelectionDialog()->hide();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WidgetFactory::useEngine(nullptr);
        GLWidgetManager::instance()->attachEngine(nullptr);
    }

    // The shipped screen again, as the program shows it, with whatever the edit does to its folder.
    void showScreen(const std::function<void()> &edit = {})
    {
        const QString folder = screenDir(QStringLiteral("default"));
        QDir(folder).removeRecursively();
        FilesManager::copyDir(shipped, folder);
        if (edit)
            edit();
        window->screenManager()->executeScreen(true);
        // The screen it replaces goes as the program's event loop would take it away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(testutil::waitUntil([&] { return estopInView(*window).isValid(); }, 30000));
    }

    // The window shown with the shipped screen, the controller selection left without a choice
    // (as at a start without one), the E-stop in sight.
    bool showWindow()
    {
        window->show();
        showScreen();
        window->deviceSelectionDialog()->reject();
        return QTest::qWaitForWindowExposed(window.get())
               && testutil::waitUntil([this] { return estopInSight(*window); }, 30000);
    }

    enginetest::EngineRig rig;
    QString shipped;
    std::unique_ptr<MainWindow> window;
};

} // namespace screenbounds

using screenbounds::BoundsRig;

TEST(ScreenSizesOnDisplay, TheEStopStaysInSightAfterEachHostileFontAndSize)
{
    if (!screenbounds::onAWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    BoundsRig r;
    MainWindow &w = *r.window;
    const QRect available = w.screen()->availableGeometry();
    const QString size = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    w.show();
    r.showScreen();
    // The operator leaves the controller selection without a choice, as at a start without one.
    w.deviceSelectionDialog()->reject();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto fits = [&] {
        return available.contains(w.frameGeometry()) && w.frameGeometry() != w.geometry();
    };
    ASSERT_TRUE(testutil::waitUntil(fits, 30000)) << qPrintable(size);
    ASSERT_TRUE(testutil::waitUntil([&] { return screenbounds::estopInSight(w); }, 30000))
            << "the shipped screen at " << qPrintable(size);
    const qint64 before = screenbounds::residentMiB();

    const QString colors = screenColorsPath(QStringLiteral("default"));
    const auto withRule = [&](const QByteArray &rule) {
        return [&colors, rule] {
            testutil::writeFile(colors, testutil::readFile(colors) + '\n' + rule + '\n');
        };
    };
    const auto script = [](const char *id, const char *attribute, const QVariant &value) {
        return [=] {
            Q_EMIT OutsideManager::getInstance().setAttribute_SIG(QLatin1String(id), QLatin1String(attribute), value);
        };
    };
    const struct
    {
        const char *name;
        std::function<void()> screenEdit; // before the screen is set up
        std::function<void()> scriptSets; // once it is up
        const char *said;                 // a piece of the message that says what was bounded
    } rows[] = {
            {"id-font-size", withRule("[id=\"posHeadAxis\"] { font-size: 100000pt; }"), {}, "the font-size 100000pt"},
            {"type-font", withRule("QLabel { font: bold 100000px; }"), {}, "the font 100000px"},
            {"widget-css",
             [] {
                 testutil::editScreenFile(screenGuiPRth(QStringLiteral("default")), [](QJsonObject &o) {
                     if (o.value(QStringLiteral("id")).toString() == QLatin1String("axisX"))
                         o.insert(QStringLiteral("css"), QStringLiteral("QLabel { font-size: 100000pt; }"));
                 });
             },
             {},
             "the font-size 100000pt"},
            {"script-font",
             {},
             script("posHeadAxis", "font", QStringLiteral("DejaVu Sans,100000,-1,5,50,0,0,0,0,0")),
             "A script set the font of the widget posHeadAxis"},
            {"script-path-view-width",
             {},
             script("pathView", "minimumWidth", 1000000),
             "A script set the minimumWidth of the widget pathView"},
            {"script-label-width",
             {},
             script("posHeadAxis", "minimumWidth", 1000000),
             "A script set the minimumWidth of the widget posHeadAxis"},
            {"script-letter-spacing",
             {},
             script("posHeadAxis", "text", QStringLiteral("<span style=\"letter-spacing: 100000px\">Axis</span>")),
             "The text of the widget posHeadAxis"},
            {"script-text-sizes",
             {},
             script("froLabel", "text",
                    QStringLiteral("<p style=\"margin-left: 100000px; word-spacing: 100000px; font-size: 100000px\">"
                                   "Feed 100 %</p>")),
             "The text of the widget froLabel"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " at " + size.toStdString());
        const int saidBefore = dialogtest::collectedMessages(w).count(QLatin1String(row.said));
        r.showScreen(row.screenEdit);
        if (row.scriptSets) {
            row.scriptSets();
            row.scriptSets(); // a script that sets it again is not told of again
        }
        // The window's layouts take the change in a turn or two of its loop.
        const bool inSight = testutil::waitUntil([&] { return screenbounds::estopInSight(w); }, 10000);
        EXPECT_TRUE(inSight) << "the E-stop at "
                             << qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(screenbounds::estopInView(w).x())
                                                   .arg(screenbounds::estopInView(w).y())
                                                   .arg(screenbounds::estopInView(w).width())
                                                   .arg(screenbounds::estopInView(w).height()))
                             << " in a view of " << w.centralWidget()->width() << "x" << w.centralWidget()->height();
        EXPECT_TRUE(fits()) << "the window's frame " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        EXPECT_TRUE(w.grab().save(
                testutil::artefactPath(QStringLiteral("screen-sizes-%1-%2.png").arg(size, QLatin1String(row.name)))));
        // Said once in the program's messages.
        const auto saidNow = [&] {
            return dialogtest::collectedMessages(w).count(QLatin1String(row.said));
        };
        ASSERT_TRUE(testutil::waitUntil([&] { return saidNow() > saidBefore; }, 30000))
                << qPrintable(dialogtest::collectedMessages(w));
        QTest::qWait(200);
        EXPECT_EQ(saidNow(), saidBefore + 1) << qPrintable(dialogtest::collectedMessages(w));
    }
    // A 4096 pixel font on a label took 1.5 GB; the bounded rows take a few MB beyond the screen.
    const qint64 grown = screenbounds::residentMiB() - before;
    EXPECT_LT(grown, 200) << grown << " MiB";
    std::printf("resident: %lld MiB with the shipped screen, %lld MiB more after the rows at %s\n",
                static_cast<long long>(before), static_cast<long long>(grown), qPrintable(size));
}

namespace screenbounds {

// The most the program has held since the last reset, in MiB (the kernel's high-water mark).
qint64 peakMiB()
{
    return memoryMiB("VmHWM");
}

// The high-water mark starts again from what the program holds now.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// What the display shows of the window's central area, as the X server has it (the tool-path
// view's drawing among it).
QImage shownCentralArea(MainWindow &w)
{
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    if (!area)
        return QImage();
    const QPoint at = area->viewport()->mapTo(&w, QPoint(0, 0));
    const QSize size = area->viewport()->size();
    return w.screen()
            ->grabWindow(w.winId(), at.x(), at.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
}

// The pixels of the picture in one of the colours (each channel within a few steps of it), and the
// rectangle that holds them.
int pixelsOf(const QImage &shot, const QVector<QRgb> &colours, QRect *where = nullptr)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            for (const QRgb colour : colours) {
                if (qAbs(qRed(line[x]) - qRed(colour)) <= 8 && qAbs(qGreen(line[x]) - qGreen(colour)) <= 8
                    && qAbs(qBlue(line[x]) - qBlue(colour)) <= 8) {
                    ++count;
                    box |= QRect(x, y, 1, 1);
                    break;
                }
            }
        }
    }
    if (where)
        *where = box;
    return count;
}

// The shipped screen's E-stop (its face and its border) and its panel, as colors.css paints them.
const QVector<QRgb> kEstopColours{qRgb(0x8e, 0x1b, 0x1b), qRgb(0x5e, 0x10, 0x10)};
const QVector<QRgb> kPanelColours{qRgb(0xe9, 0xec, 0xf1), qRgb(0xf7, 0xf8, 0xfa)};

// What the operator sees of the E-stop: its colours where the E-stop stands, inside the visible
// part of the central area, and how much of the area shows the screen's panel.
struct Look
{
    QRect estop;     // where it stands in the visible area
    int estopPixels; // of its colours there
    QRect estopColours;
    double panelShare;
    bool operator==(const Look &o) const { return estop == o.estop && estopPixels == o.estopPixels; }
};

Look look(MainWindow &w)
{
    const QImage shot = shownCentralArea(w);
    Look l;
    l.estop = estopInView(w);
    l.estopPixels = pixelsOf(shot, kEstopColours, &l.estopColours);
    l.panelShare = shot.isNull() ? 0.0 : double(pixelsOf(shot, kPanelColours)) / (double(shot.width()) * shot.height());
    return l;
}

// Delivers the layout requests the window's widgets post, storey by storey up to the window, and
// what they ask to draw.
void settleLayouts()
{
    for (int storey = 0; storey < 64; ++storey)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace screenbounds

using screenbounds::Look;

// Each length of a widget's box that colors.css gives every tool button or every label (a border's
// width, a padding, a margin, the border shorthand, the space between letters, a label's margin and
// indent from qproperty-, all three of a button's box together), a padding in a widget's own css,
// and the lengths of a table in a label's rich text, at 100, 400, 4096 and 1000000 pixels. Bounded
// one by one to a display's width or to 4096 pixels, they made the screen up to forty thousand
// pixels a side: the E-stop far out of sight, the tool-path view's drawing buffers taking a
// gigabyte and, past the largest texture it can draw, the window showing black; at 100 pixels the
// E-stop was already out of sight. After each, the display shows the E-stop's colours where the
// E-stop stands, whole inside the visible area, the screen's panel around it, the program's
// highest memory since the row began stays far under a gigabyte, and the bound is said once.
TEST(ScreenSizesOnDisplay, EachLengthOfASheetOrATextLeavesTheScreenDrawnWithItsEStopInSight)
{
    if (!screenbounds::onAWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    BoundsRig r;
    MainWindow &w = *r.window;
    const QRect available = w.screen()->availableGeometry();
    const QString size = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    ASSERT_TRUE(r.showWindow());
    Look shipped;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                shipped = screenbounds::look(w);
                return shipped.estopPixels > 0;
            },
            30000));
    // The shipped E-stop is 82 x 44 pixels at 1024 x 600.
    ASSERT_GT(shipped.estopPixels, 2000);
    // What the screen says, as the message window receives it (which holds 51 messages at most).
    QStringList said;
    QObject receiver;
    QObject::connect(w.screenManager(), &ScreenManager::screenLoadFailed_SIG, &receiver,
                     [&said](const QString &text) { said << text; });
    const auto saidCount = [&said](const QString &piece) {
        return int(std::count_if(said.cbegin(), said.cend(), [&](const QString &m) { return m.contains(piece); }));
    };

    const QString colors = screenColorsPath(QStringLiteral("default"));
    const auto withRule = [&colors](const QString &rule) -> std::function<void()> {
        return [&colors, rule] {
            testutil::writeFile(colors, testutil::readFile(colors) + '\n' + rule.toUtf8() + '\n');
        };
    };
    struct Row
    {
        QString name;
        std::function<void()> screenEdit; // before the screen is set up
        std::function<void()> scriptSets; // once it is up
        QString said;                     // a piece of the message that says what was bounded
    };
    QList<Row> rows;
    for (const int n : {100, 400, 4096, 1000000}) {
        const QString v = QString::number(n);
        rows << Row{QStringLiteral("border-width-") + v,
                    withRule(QStringLiteral("QToolButton { border-width: %1px; }").arg(v)),
                    {},
                    QStringLiteral("the border-width %1px is taken as").arg(v)}
             << Row{QStringLiteral("padding-") + v,
                    withRule(QStringLiteral("QToolButton { padding: %1px; }").arg(v)),
                    {},
                    QStringLiteral("the padding %1px is taken as").arg(v)}
             << Row{QStringLiteral("margin-") + v,
                    withRule(QStringLiteral("QToolButton { margin: %1px; }").arg(v)),
                    {},
                    QStringLiteral("the margin %1px is taken as").arg(v)}
             << Row{QStringLiteral("border-") + v,
                    withRule(QStringLiteral("QToolButton { border: %1px solid #b7bfcc; }").arg(v)),
                    {},
                    QStringLiteral("the border %1px is taken as").arg(v)}
             << Row{QStringLiteral("button-box-") + v,
                    withRule(QStringLiteral("QToolButton { margin: %1px; border: %1px solid #b7bfcc; padding: %1px; }")
                                     .arg(v)),
                    {},
                    QStringLiteral("the padding %1px is taken as").arg(v)}
             << Row{QStringLiteral("letter-spacing-") + v,
                    withRule(QStringLiteral("QLabel { letter-spacing: %1px; }").arg(v)),
                    {},
                    QStringLiteral("the letter-spacing %1px is taken as").arg(v)}
             << Row{QStringLiteral("qproperty-margin-") + v,
                    withRule(QStringLiteral("QLabel { qproperty-margin: %1; }").arg(v)),
                    {},
                    QStringLiteral("the qproperty-margin %1 is taken as").arg(v)}
             << Row{QStringLiteral("qproperty-indent-") + v,
                    withRule(QStringLiteral("QLabel { qproperty-indent: %1; }").arg(v)),
                    {},
                    QStringLiteral("the qproperty-indent %1 is taken as").arg(v)}
             << Row{QStringLiteral("widget-css-padding-") + v,
                    [v] {
                        testutil::editScreenFile(screenGuiPRth(QStringLiteral("default")), [&](QJsonObject &o) {
                            if (o.value(QStringLiteral("id")).toString() == QLatin1String("axisX"))
                                o.insert(QStringLiteral("css"), QStringLiteral("QLabel { padding: %1px; }").arg(v));
                        });
                    },
                    {},
                    QStringLiteral("the padding %1px is taken as").arg(v)}
             << Row{QStringLiteral("rich-table-") + v,
                    {},
                    [v] {
                        Q_EMIT OutsideManager::getInstance().setAttribute_SIG(
                                QStringLiteral("posHeadAxis"), QStringLiteral("text"),
                                QStringLiteral("<table width=\"%1\" cellpadding=\"%1\" border=\"%1\"><tr><td>Axis</td>"
                                               "</tr></table>")
                                        .arg(v));
                    },
                    QStringLiteral("The text of the widget posHeadAxis holds sizes past what the display shows")};
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString() + " at " + size.toStdString());
        said.clear();
        ASSERT_TRUE(screenbounds::resetPeak());
        r.showScreen(row.screenEdit);
        if (row.scriptSets)
            row.scriptSets();
        // The message window may stand over the screen; the operator moves it aside.
        const auto lookAtScreen = [&] {
            if (MultiMessageBox *box = w.messageCollector())
                box->hide();
            screenbounds::settleLayouts();
            return screenbounds::look(w);
        };
        // The screen's layouts and the view's drawing take a few turns of the loop: seen twice
        // alike, the screen has settled.
        Look seen = lookAtScreen();
        const bool settled = testutil::waitUntil(
                [&] {
                    const Look again = lookAtScreen();
                    const bool same = again == seen && screenbounds::estopInSight(w) && again.estopPixels > 0;
                    seen = again;
                    return same;
                },
                15000);
        const qint64 peak = screenbounds::peakMiB();
        std::printf("%s at %s: the E-stop at %d,%d %dx%d, %d pixels of its colours, %.0f %% of the area the "
                    "panel, the program at %lld MiB at most\n",
                    qPrintable(row.name), qPrintable(size), seen.estop.x(), seen.estop.y(), seen.estop.width(),
                    seen.estop.height(), seen.estopPixels, 100 * seen.panelShare, static_cast<long long>(peak));
        EXPECT_TRUE(settled && screenbounds::estopInSight(w))
                << "the E-stop at " << seen.estop.x() << "," << seen.estop.y() << " in a view of "
                << w.centralWidget()->width() << "x" << w.centralWidget()->height();
        // Its colours, where it stands, over a good part of the shipped E-stop's area (the screen
        // gives its buttons a minimum width of their own, so a margin takes from its face).
        EXPECT_GE(seen.estopPixels, shipped.estopPixels / 3);
        EXPECT_TRUE(seen.estop.contains(seen.estopColours))
                << seen.estopColours.x() << "," << seen.estopColours.y() << " " << seen.estopColours.width() << "x"
                << seen.estopColours.height();
        // The screen is drawn: its panel shows around its widgets, as around the shipped screen's.
        EXPECT_GT(seen.panelShare, shipped.panelShare / 4) << shipped.panelShare;
        // A border of 1024 pixels took 961 MiB here (3 GB in the whole program with its simulator).
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 512) << peak << " MiB";
        EXPECT_TRUE(screenbounds::shownCentralArea(w).save(
                testutil::artefactPath(QStringLiteral("screen-lengths-%1-%2.png").arg(size, row.name))));
        // Said once.
        EXPECT_TRUE(testutil::waitUntil([&] { return saidCount(row.said) > 0; }, 30000)) << qPrintable(said.join('\n'));
        QTest::qWait(200);
        EXPECT_EQ(saidCount(row.said), 1) << qPrintable(said.join('\n'));
    }
}

// A script that sets the tool-path view's maximum width to Qt's "no maximum" (16777215, the
// value it had) narrowed the view to half of the display and said so; one that folds the view
// away (a maximum of 0) and back got it back narrower. A maximum is set as given: the view keeps
// its width, a fold away and back, by the width, the height or the size, gives the view back as it
// was, and nothing is said.
TEST(ScreenSizesOnDisplay, AScriptsMaximumSizesAreSetAsGivenAndAFoldedViewComesBackAsItWas)
{
    if (!screenbounds::onAWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    BoundsRig r;
    MainWindow &w = *r.window;
    ASSERT_TRUE(r.showWindow());
    QWidget *view = WidgetBase::findById(QStringLiteral("pathView"))->qwidget();
    ASSERT_NE(view, nullptr);
    const auto settledSize = [&] {
        screenbounds::settleLayouts();
        return view->size();
    };
    const QSize shown = settledSize();
    // Wider than half of the display, as the default screen gives it.
    ASSERT_GT(shown.width(), w.screen()->size().width() / 2);
    const auto script = [](const char *attribute, const QVariant &value) {
        Q_EMIT OutsideManager::getInstance().setAttribute_SIG(QStringLiteral("pathView"), QLatin1String(attribute),
                                                              value);
    };
    const QString messagesBefore = dialogtest::collectedMessages(w);

    script("maximumWidth", QWIDGETSIZE_MAX);
    EXPECT_EQ(view->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(settledSize(), shown);

    const struct
    {
        const char *attribute;
        QVariant away;
        QVariant back;
    } folds[] = {
            {"maximumWidth", 0, QWIDGETSIZE_MAX},
            {"maximumHeight", 0, QWIDGETSIZE_MAX},
            {"maximumSize", QSize(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)},
    };
    for (const auto &fold : folds) {
        SCOPED_TRACE(fold.attribute);
        // Away: as narrow or as low as the view may be (the screen gives it a minimum of its own).
        script(fold.attribute, fold.away);
        const QSize away = fold.away.userType() == QMetaType::QSize                         ? QSize(0, 0)
                           : QLatin1String(fold.attribute) == QLatin1String("maximumWidth") ? QSize(0, shown.height())
                                                                                            : QSize(shown.width(), 0);
        EXPECT_TRUE(testutil::waitUntil([&] { return view->size() == away.expandedTo(view->minimumSize()); }, 10000))
                << view->width() << "x" << view->height();
        script(fold.attribute, fold.back);
        EXPECT_TRUE(testutil::waitUntil([&] { return view->size() == shown; }, 10000))
                << view->width() << "x" << view->height() << " for " << shown.width() << "x" << shown.height();
        EXPECT_EQ(view->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        EXPECT_TRUE(screenbounds::estopInSight(w));
    }
    dialogtest::saveScreenshot(&w, QStringLiteral("screen-maximum-sizes-%1x%2")
                                           .arg(w.screen()->size().width())
                                           .arg(w.screen()->size().height()));
    // Nothing said of a maximum.
    QTest::qWait(200);
    EXPECT_FALSE(dialogtest::collectedMessages(w).mid(messagesBefore.size()).contains(QLatin1String("maximum")))
            << qPrintable(dialogtest::collectedMessages(w));
}
