// The screen manager's own files as bad input, on real files in a temporary data root: ranges at
// the ends of int that Qt's arithmetic would overflow while painting, screen files that do not
// load (each said to the operator with the file and the reason, the default screen shown in its
// place), files the reader refuses unread (too large, a pipe, a folder), style sheets over the
// limit, and a large screen that keeps the event loop turning while it is built.
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "screen/boxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutorganizer.h"
#include "screen/screenmanager.h"
#include "screen/setscreenstatusdialog.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "support/testutil.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray screenJson(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

QJsonObject verticalWith(const QJsonArray &children, const QString &id = QStringLiteral("root"))
{
    return QJsonObject{{"typeStr", "Vertical Layout"}, {"id", id}, {"children", children}};
}

// Should a reader open the pipe after all, a writer comes after the bound so that it returns and
// the test fails instead of hanging; a reader that refused the pipe never meets this writer.
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QString &fifo) : m_path(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this] {
            QDeadlineTimer bound(20000);
            while (!m_stop) {
                if (bound.hasExpired()) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        m_unblocked = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~PipeUnblocker()
    {
        m_stop = true;
        m_thread.join();
    }
    bool unblocked() const { return m_unblocked; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};

class ScreenFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
        writeScreen(QStringLiteral("default"),
                    screenJson(verticalWith(
                            QJsonArray{QJsonObject{{"typeStr", "ToolButton"}, {"id", "btnEstop"}, {"text", "E-STOP"}}},
                            QStringLiteral("defaultRoot"))));
        testutil::writeFile(screenColorsPath(QStringLiteral("default")), "QLabel { color: black; }\n");
        setCurrentScreenName(QStringLiteral("default"));
    }
    void TearDown() override
    {
        manager.reset();
        LayoutOrganizer::setMainLayout(nullptr);
        setCurrentScreenName(QStringLiteral("default"));
        WidgetBase::clearIdMap();
    }

    ScreenManager &makeManager()
    {
        manager = std::make_unique<ScreenManager>(&host, nullptr);
        manager->warn = [this](const QString &title, const QString &text) {
            boxes << title + '|' + text;
        };
        QObject::connect(manager.get(), &ScreenManager::screenLoadFailed_SIG,
                         [this](const QString &text) { messages << text; });
        return *manager;
    }

    void writeScreen(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(screenDir(name));
        testutil::writeFile(screenGuiPRth(name), text);
    }

    QString rootId() const { return manager && manager->rootLayout() ? manager->rootLayout()->getId() : QString(); }

    testutil::TempDataRoot root;
    QWidget host;
    std::unique_ptr<ScreenManager> manager;
    QStringList messages;
    QStringList boxes;
};

} // namespace

// The file of the report: a slider whose minimum is the smallest int, without a maximum, stopped
// the program with a division fault while it painted. Every range end and step taken from a
// screen file stays within the bound, so the screen loads, paints and saves what it shows.
TEST_F(ScreenFilesTest, RangesAtTheEndsOfIntLoadPaintAndSaveWithinTheBound)
{
    const QJsonArray widgets{
            QJsonObject{{"typeStr", "HorizontalSlider"}, {"id", "s1"}, {"minimum", -2147483648.0}},
            QJsonObject{{"typeStr", "VerticalSlider"}, {"id", "s2"}, {"minimum", -1e308}, {"page step", 1e308}},
            QJsonObject{{"typeStr", "HorizontalSlider"},
                        {"id", "s3"},
                        {"maximum", 2147483647.0},
                        {"minimum", -2147483648.0},
                        {"single step", -2147483648.0},
                        {"value", 5}},
            QJsonObject{{"typeStr", "Dial"},
                        {"id", "d1"},
                        {"minimum", -2147483648.0},
                        {"maximum", 2147483647.0},
                        {"page step", 2147483647.0},
                        {"single step", 2147483647.0},
                        {"notches visible", true}},
            QJsonObject{{"typeStr", "ProgressBar"},
                        {"id", "p1"},
                        {"minimum", -2147483648.0},
                        {"maximum", 2147483647.0},
                        {"value", 7}},
            QJsonObject{{"typeStr", "ToolButtonWithProgress"}, {"id", "t1"}, {"minimum", 2147483647.0}},
            QJsonObject{{"typeStr", "ToolButtonWithProgress"}, {"id", "t2"}, {"maximum", -2147483648.0}},
    };
    writeScreen(QStringLiteral("default"), screenJson(verticalWith(widgets)));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    EXPECT_TRUE(messages.isEmpty());
    host.resize(900, 700);
    host.show();
    const QImage shot = m.screenWidget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(testutil::artefactPath(QStringLiteral("screen-ranges-at-int-ends.png")));

    auto *slider = dynamic_cast<QAbstractSlider *>(WidgetBase::findById(QStringLiteral("s1"))->qwidget());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), -kMaxRangeMagnitude);
    EXPECT_EQ(slider->maximum(), 0);
    auto *bar = dynamic_cast<QProgressBar *>(WidgetBase::findById(QStringLiteral("p1"))->qwidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), -kMaxRangeMagnitude);
    EXPECT_EQ(bar->maximum(), kMaxRangeMagnitude);

    // What is saved is what is shown, and it loads to the same screen again.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    const QByteArray saved = testutil::readFile(screenGuiPRth(QStringLiteral("default")));
    for (const char *key : {"minimum", "maximum", "single step", "page step"}) {
        const QJsonArray children = QJsonDocument::fromJson(saved).object().value("children").toArray();
        for (const QJsonValue &c : children) {
            const QJsonValue v = c.toObject().value(QLatin1String(key));
            if (!v.isUndefined()) {
                EXPECT_LE(std::fabs(v.toDouble()), double(kMaxRangeMagnitude))
                        << key << " of " << qPrintable(c.toObject().value("id").toString());
            }
        }
    }
    m.reload();
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("default"))), saved);
    m.screenWidget()->grab();
}

// A screen file that does not load is said to the operator in one message naming the file and the
// reason, and the default screen (with its E-stop) takes its place.
TEST_F(ScreenFilesTest, AScreenThatDoesNotLoadIsSaidAndTheDefaultScreenShown)
{
    const QByteArray good = screenJson(verticalWith(QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "l1"}}}));
    const QString machine = QStringLiteral("machine1");
    const QString file = QDir::toNativeSeparators(screenGuiPRth(machine));
    const auto sparse = [&] {
        QFile f(screenGuiPRth(machine));
        return f.open(QIODevice::WriteOnly) && f.resize(16 * 1024 * 1024 + 1);
    };
    const auto fifo = [&] {
        QFile::remove(screenGuiPRth(machine));
        return ::mkfifo(QFile::encodeName(screenGuiPRth(machine)).constData(), 0600) == 0;
    };
    const auto folder = [&] {
        QFile::remove(screenGuiPRth(machine));
        return QDir().mkpath(screenGuiPRth(machine));
    };
    const struct
    {
        const char *what;
        QByteArray bytes;
        std::function<bool()> make; // instead of the bytes
        QString reason;             // a part of the message
    } cases[] = {
            {"not JSON", "{ this is not json", {}, QStringLiteral("(at byte")},
            {"empty", "", {}, QStringLiteral("(at byte 0)")},
            {"cut short", good.left(good.size() / 2), {}, QStringLiteral("(at byte")},
            {"nested too deep", QByteArray(2000, '[') + QByteArray(2000, ']'), {}, QStringLiteral("(at byte")},
            {"unknown type inside",
             screenJson(verticalWith(QJsonArray{QJsonObject{{"typeStr", "Slider"}, {"id", "x"}}})),
             {},
             QStringLiteral("the widget type \"Slider\" is unknown.")},
            {"root no layout",
             screenJson(QJsonObject{{"typeStr", "Label"}, {"id", "x"}}),
             {},
             QStringLiteral("its outermost widget \"Label\" is no layout.")},
            {"larger than the limit", {}, sparse, QStringLiteral("It is larger than the limit of 16 MB.")},
            {"a pipe", {}, fifo, QStringLiteral("It is not a regular file")},
            {"a folder", {}, folder, QStringLiteral("It is not a regular file")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(screenDir(machine)).removeRecursively();
        writeScreen(machine, c.bytes);
        if (c.make) {
            ASSERT_TRUE(c.make());
        }
        setCurrentScreenName(machine);
        messages.clear();
        ScreenManager &m = makeManager();
        PipeUnblocker unblocker(screenGuiPRth(machine));
        m.executeScreen(false);
        EXPECT_FALSE(unblocker.unblocked()) << "the reader waited on the pipe";
        ASSERT_TRUE(testutil::waitUntil([&] { return rootId() == QStringLiteral("defaultRoot"); }, 20000))
                << qPrintable(rootId());
        EXPECT_EQ(currentScreenName(), QStringLiteral("default"));
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
        EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("The screen file %1 could not be loaded: ").arg(file)))
                << qPrintable(messages.at(0));
        EXPECT_TRUE(messages.at(0).contains(c.reason)) << qPrintable(messages.at(0));
        EXPECT_TRUE(messages.at(0).endsWith(QStringLiteral("\nThe default screen is shown instead.")))
                << qPrintable(messages.at(0));
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_NE(WidgetBase::findById(QStringLiteral("btnEstop")), nullptr);
        manager.reset();
    }
}

// The default screen itself damaged: the message, and the empty screen of the fall-back; a screen
// that breaks while another one of its own is shown keeps that one.
TEST_F(ScreenFilesTest, TheDefaultScreenDamagedAndAReloadThatFails)
{
    writeScreen(QStringLiteral("default"), "{ broken");
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).endsWith(QStringLiteral("\nAn empty screen is shown instead.")))
            << qPrintable(messages.at(0));
    ASSERT_NE(m.rootLayout(), nullptr);
    EXPECT_EQ(m.rootLayout()->layoutType(), FreeLayoutKind);

    const QString machine = QStringLiteral("machine2");
    writeScreen(machine, screenJson(verticalWith(QJsonArray{}, QStringLiteral("machineRoot"))));
    setCurrentScreenName(machine);
    m.executeScreen(false);
    ASSERT_EQ(rootId(), QStringLiteral("machineRoot"));
    messages.clear();
    writeScreen(machine, screenJson(verticalWith(QJsonArray{QJsonObject{{"typeStr", "Nope"}}})));
    m.reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(rootId(), QStringLiteral("machineRoot"));
    EXPECT_EQ(currentScreenName(), machine);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0),
              QStringLiteral("The screen file %1 could not be loaded: the widget type \"Nope\" is unknown.")
                      .arg(QDir::toNativeSeparators(screenGuiPRth(machine))));
}

// A style sheet over the limit is not used and is said; the screen and the other sheets are.
TEST_F(ScreenFilesTest, AStyleSheetOverTheLimitIsLeftOutAndSaid)
{
    const QString huge = QDir(screenDir(QStringLiteral("default"))).filePath(QStringLiteral("huge.css"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16 * 1024 * 1024 + 1));
    }
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n");
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    EXPECT_EQ(rootId(), QStringLiteral("defaultRoot"));
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
    EXPECT_EQ(messages.at(0), QStringLiteral("The style sheet %1 is not used: It is larger than the limit of 16 MB.")
                                      .arg(QDir::toNativeSeparators(huge)));
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("segment_G1")));
}

// A large screen: the widgets built so far are announced, the event loop turns while they are
// built (a timer fires in the middle of the step), and the progress dialog shows the count.
TEST_F(ScreenFilesTest, ALargeScreenKeepsTheEventLoopTurningWhileItIsBuilt)
{
    QJsonArray groups;
    for (int g = 0; g < 40; ++g) {
        QJsonArray labels;
        for (int l = 0; l < 30; ++l)
            labels.append(QJsonObject{{"typeStr", "Label"}, {"id", QStringLiteral("l%1_%2").arg(g).arg(l)}});
        groups.append(QJsonObject{{"typeStr", "GroupBox"},
                                  {"id", QStringLiteral("g%1").arg(g)},
                                  {"layout type", 2},
                                  {"layout", QJsonObject{{"typeStr", "Vertical Layout"}, {"children", labels}}}});
    }
    const QJsonObject screen = verticalWith(groups);
    const int total = ScreenManager::countWidgets(screen);
    EXPECT_EQ(total, 1 + 40 * (1 + 1 + 30));
    writeScreen(QStringLiteral("default"), screenJson(screen));
    ScreenManager &m = makeManager();
    auto *dialog = new SetScreenStatusDialog(&m);
    QSignalSpy progress(&m, &ScreenManager::creatingGuiWidgetsProgress_SIG);
    bool creating = false;
    int ticksWhileCreating = 0;
    QStringList dialogTexts;
    QObject::connect(&m, &ScreenManager::setGuiColorsFinished_SIG, [&] { creating = true; });
    QObject::connect(&m, &ScreenManager::creatingGuiWidgetsAndLayoutsFinished_SIG, [&] { creating = false; });
    QObject::connect(&m, &ScreenManager::creatingGuiWidgetsProgress_SIG,
                     [&] { dialogTexts << dialog->stepBox(2)->text(); });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileCreating += creating ? 1 : 0; });
    tick.start();
    m.executeScreen(true);
    tick.stop();
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    EXPECT_GE(ticksWhileCreating, total / ScreenManager::kWidgetsBetweenEvents - 1);
    ASSERT_GE(progress.size(), total / ScreenManager::kWidgetsBetweenEvents);
    int previous = 0;
    for (const QList<QVariant> &p : progress) {
        EXPECT_GT(p.at(0).toInt(), previous);
        EXPECT_EQ(p.at(1).toInt(), total);
        previous = p.at(0).toInt();
    }
    EXPECT_EQ(previous, total);
    ASSERT_FALSE(dialogTexts.isEmpty());
    EXPECT_EQ(dialogTexts.first(), QStringLiteral("Creating widgets and layouts (%1 of %2)")
                                           .arg(ScreenManager::kWidgetsBetweenEvents)
                                           .arg(total));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
