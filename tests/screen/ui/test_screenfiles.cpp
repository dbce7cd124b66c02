// The screen manager's own files as bad input, on real files in a temporary data root: ranges at
// the ends of int that Qt's arithmetic would overflow while painting, screen files that do not
// load (each said to the operator with the file and the reason, the default screen shown in its
// place), files the reader refuses unread (too large, a pipe, a folder), style sheets over the
// limit alone or together, a large screen that keeps the event loop turning while it is built,
// screens of more widgets than the limit, stored pictures larger than their limit (refused before
// they are decoded, kept as stored) and saves that write only what a load accepts.
#include "base/boundedfile.h"
#include "base/sanitizerbuild.h"
#include "base/ui/application.h"
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "outside/outsidemanager.h"
#include "protocol/crc32.h"
#include "screen/boxlayout.h"
#include "screen/buttonwidgetcore.h"
#include "screen/copybudget.h"
#include "screen/guioperationshistory.h"
#include "screen/label.h"
#include "screen/layoutorganizer.h"
#include "screen/screenextent.h"
#include "screen/screenmanager.h"
#include "screen/screenopenguard.h"
#include "screen/setscreenstatusdialog.h"
#include "screen/sheetpictures.h"
#include "screen/storedpicture.h"
#include "screen/toolbutton.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#ifdef KESTRIN_SANITIZER_BUILD
#include <sanitizer/allocator_interface.h>
#endif

#include <QAbstractSlider>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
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

// A label's stored "pixmap" as Qt's data stream writes a pixmap: a marker and the picture.
QString storedPixmap(const QByteArray &picture)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(1);
    out.writeRawData(picture.constData(), picture.size());
    return QString::fromLatin1(bytes.toBase64());
}

// A button's stored "icon" as Qt's data stream writes an icon of pictures: one entry, holding
// the picture or, without one, naming a file.
QString storedIcon(const QByteArray &picture, const QString &fileName = QString(), quint32 mode = QIcon::Normal)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QStringLiteral("QPixmapIconEngine") << qint32(1) << qint32(picture.isEmpty() ? 0 : 1);
    out.writeRawData(picture.constData(), picture.size());
    out << fileName << QSize(16, 16) << mode << quint32(QIcon::Off);
    return QString::fromLatin1(bytes.toBase64());
}

QJsonObject labels(int count)
{
    QJsonArray children;
    for (int i = 0; i < count; ++i)
        children.append(QJsonObject{{"typeStr", "Label"}, {"id", QStringLiteral("l%1").arg(i)}, {"text", "x"}});
    return verticalWith(children);
}

// A style sheet of about the given size: rules for widgets by id, the given rule at its end.
QByteArray sheetOf(int bytes, const QByteArray &last)
{
    QByteArray sheet;
    for (int n = 0; sheet.size() < bytes - last.size(); ++n)
        sheet += QByteArray("[id=\"w") + QByteArray::number(n) + "\"] { color: #123456; padding: 1px; }\n";
    return sheet + last;
}

using testutil::PipeUnblocker;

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
            {"more widgets than the limit",
             screenJson(labels(ScreenManager::kMaxScreenWidgets)),
             {},
             QStringLiteral("it describes 5001 widgets, more than the limit of 5000.")},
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
        ASSERT_TRUE(testutil::waitUntil([&] { return rootId() == QStringLiteral("defaultRoot"); }, 30000))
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

// A screen of as many widgets as the limit builds; one more is refused before any widget is built
// (the file of the report held 290,599 labels), and the default screen is shown. A save of a
// screen that has grown past the limit in the editor leaves the file as it was.
TEST_F(ScreenFilesTest, AScreenAtTheWidgetLimitBuildsAndOnePastItIsNeitherBuiltNorSaved)
{
    const QString machine = QStringLiteral("machine3");
    const QByteArray atLimit = screenJson(labels(ScreenManager::kMaxScreenWidgets - 1));
    writeScreen(machine, atLimit);
    setCurrentScreenName(machine);
    ScreenManager &m = makeManager();
    m.executeScreen(false);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    EXPECT_EQ(ScreenManager::countWidgets(m.rootLayout()->toJson()), ScreenManager::kMaxScreenWidgets);

    // One more widget than the limit: the save says so and writes nothing.
    m.rootLayout()->appendWidgets({new Label});
    ASSERT_EQ(ScreenManager::countWidgets(m.rootLayout()->toJson()), ScreenManager::kMaxScreenWidgets + 1);
    EXPECT_FALSE(m.saveScreen(machine));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0), QStringLiteral("Warning|Can't write screen file %1: the screen has 5001 widgets, more than "
                                          "the limit of 5000 - %2")
                                   .arg(QDir::toNativeSeparators(screenGuiPRth(machine)), machine));
    EXPECT_EQ(testutil::readFile(screenGuiPRth(machine)), atLimit);

    // The same screen in a file: refused unbuilt, the default screen shown in its place.
    manager.reset();
    writeScreen(machine, screenJson(labels(ScreenManager::kMaxScreenWidgets)));
    setCurrentScreenName(machine);
    ScreenManager &again = makeManager();
    QSignalSpy progress(&again, &ScreenManager::creatingGuiWidgetsProgress_SIG);
    again.executeScreen(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return rootId() == QStringLiteral("defaultRoot"); }, 30000));
    // Only the default screen's two widgets were built.
    for (const QList<QVariant> &p : progress)
        EXPECT_EQ(p.at(1).toInt(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0), QStringLiteral("The screen file %1 could not be loaded: it describes 5001 widgets, more "
                                             "than the limit of 5000.\nThe default screen is shown instead.")
                                      .arg(QDir::toNativeSeparators(screenGuiPRth(machine))));
    EXPECT_NE(WidgetBase::findById(QStringLiteral("btnEstop")), nullptr);
}

// Stored pictures are measured by their image header before they are decoded: a 16000 x 16000
// picture of a few kilobytes (the report's took 70-100 s and 1 GB at every start) is refused,
// the pictures of a screen share one limit, and every picture that is refused or does not decode
// is not shown but saved again exactly as it was stored. A button's icon that names a file
// instead of holding its picture does not make the screen read that file (here a pipe, which
// would keep the start waiting), and one whose picture has a mode no icon has (Qt's icon looked
// for its picture until the stack ran out when the button was painted) is not read either.
TEST_F(ScreenFilesTest, PicturesPastTheLimitAreNotDecodedAndSavedAsTheyWereStored)
{
    const QString huge = storedPixmap(testutil::blackPng(16000, 16000));
    const QString atLimit = storedPixmap(testutil::blackPng(4096, 2048));
    const QString tiny = storedPixmap(testutil::blackPng(1, 1));
    const QByteArray png = testutil::blackPng(64, 64);
    const QString damaged = storedPixmap(png.left(png.size() - 20));
    const QString hugeIcon = storedIcon(testutil::blackPng(16000, 16000));
    const QString fifo = root.filePath(QStringLiteral("icon.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString iconOfFile = storedIcon(QByteArray(), fifo);
    const QString iconOfNoMode = storedIcon(testutil::blackPng(2, 2), QString(), 12);
    const QJsonArray widgets{
            QJsonObject{{"typeStr", "Label"}, {"id", "huge"}, {"text", "h"}, {"pixmap", huge}},
            QJsonObject{{"typeStr", "ToolButton"}, {"id", "hugeIcon"}, {"icon", hugeIcon}},
            QJsonObject{{"typeStr", "Label"}, {"id", "atLimit"}, {"pixmap", atLimit}},
            QJsonObject{{"typeStr", "Label"}, {"id", "tiny"}, {"pixmap", tiny}},
            QJsonObject{{"typeStr", "PushButton"}, {"id", "iconOfFile"}, {"icon", iconOfFile}},
    };
    const QByteArray file = screenJson(verticalWith(widgets));
    EXPECT_LT(file.size(), 200 * 1024);
    writeScreen(QStringLiteral("default"), file);
    ScreenManager &m = makeManager();
    PipeUnblocker unblocker(fifo);
    m.executeScreen(true);
    EXPECT_FALSE(unblocker.unblocked()) << "the icon's file was opened";
    ASSERT_EQ(rootId(), QStringLiteral("root"));

    const QString expected = QStringLiteral("The screen file %1: the pictures of huge, hugeIcon, tiny are not shown; "
                                            "together with the screen's other pictures they have more than the "
                                            "limit of 8388608 pixels (4096 x 2048). They stay in the file as they "
                                            "are.")
                                     .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default"))));
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
    EXPECT_EQ(messages.at(0), expected);

    const auto label = [](const char *id) {
        return dynamic_cast<Label *>(WidgetBase::findById(QLatin1String(id))->qwidget());
    };
    const auto button = [](const char *id) {
        return dynamic_cast<QAbstractButton *>(WidgetBase::findById(QLatin1String(id))->qwidget());
    };
    ASSERT_TRUE(label("atLimit")->shownPixmap());
    EXPECT_EQ(label("atLimit")->shownPixmap()->size(), QSize(4096, 2048));
    for (const char *id : {"huge", "tiny"}) {
        const QPixmap *shown = label(id)->shownPixmap();
        EXPECT_TRUE(!shown || shown->isNull()) << id;
    }
    EXPECT_TRUE(button("hugeIcon")->icon().isNull());
    EXPECT_TRUE(button("iconOfFile")->icon().isNull());

    // Saved, the refused and damaged pictures come back as they were stored.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    QHash<QString, QJsonObject> saved;
    for (const QJsonValue &c : QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("default"))))
                                       .object()
                                       .value("children")
                                       .toArray())
        saved.insert(c.toObject().value("id").toString(), c.toObject());
    EXPECT_EQ(saved.value("huge").value("pixmap").toString(), huge);
    EXPECT_EQ(saved.value("tiny").value("pixmap").toString(), tiny);
    EXPECT_EQ(saved.value("hugeIcon").value("icon").toString(), hugeIcon);
    EXPECT_EQ(saved.value("iconOfFile").value("icon").toString(), iconOfFile);
    QPixmap back;
    EXPECT_EQ(storedpicture::readPixmap(saved.value("atLimit").value("pixmap").toString(), back, QString()),
              storedpicture::Status::Ok);
    EXPECT_EQ(back.size(), QSize(4096, 2048));

    // An icon of several pictures, as the editor stores it, is read past each of them.
    QPixmap small(16, 16);
    small.fill(Qt::red);
    QPixmap large(48, 32);
    large.fill(Qt::blue);
    QIcon twoSizes(small);
    twoSizes.addPixmap(large);
    QIcon readBack;
    ASSERT_EQ(storedpicture::readIcon(ButtonWidgetCore::encodeIcon(twoSizes), readBack, QString()),
              storedpicture::Status::Ok);
    EXPECT_EQ(readBack.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(48, 32)}));

    // Outside a screen's build a picture alone is held to the limit.
    Label alone;
    alone.initJson();
    alone.fromJson(QJsonObject{{"typeStr", "Label"}, {"id", "alone"}, {"pixmap", huge}});
    EXPECT_TRUE(!alone.shownPixmap() || alone.shownPixmap()->isNull());
    EXPECT_EQ(alone.toJson().value("pixmap").toString(), huge);
    alone.fromJson(QJsonObject{{"typeStr", "Label"}, {"id", "alone"}, {"pixmap", tiny}});
    ASSERT_TRUE(alone.shownPixmap());
    EXPECT_EQ(alone.shownPixmap()->size(), QSize(1, 1));
    // A picture that does not decode (cut short here; short of memory in the report) is kept too.
    alone.fromJson(QJsonObject{{"typeStr", "Label"}, {"id", "alone"}, {"pixmap", damaged}});
    EXPECT_TRUE(!alone.shownPixmap() || alone.shownPixmap()->isNull());
    EXPECT_EQ(alone.toJson().value("pixmap").toString(), damaged);
    std::unique_ptr<QWidget> noMode(WidgetFactory().createWidget(
            QStringLiteral("PushButton"), nullptr,
            QJsonObject{{"typeStr", "PushButton"}, {"id", "noMode"}, {"icon", iconOfNoMode}}));
    auto *noModeButton = dynamic_cast<QAbstractButton *>(noMode.get());
    ASSERT_NE(noModeButton, nullptr);
    EXPECT_TRUE(noModeButton->icon().isNull());
    // What painting the button asks of its icon.
    EXPECT_TRUE(noModeButton->icon().pixmap(QSize(16, 16)).isNull());
    EXPECT_EQ(dynamic_cast<WidgetBase *>(noMode.get())->toJson().value("icon").toString(), iconOfNoMode);
}

// Copies the screen editor builds land in a screen whose pictures already use the budget: the
// copies of the pictures the load kept undecoded (and of decoded ones) get only what the screen's
// pictures leave, by a copy-drag, a paste and an undo or redo alike; a picture removed gives its
// share back.
TEST_F(ScreenFilesTest, CopiesAreHeldToTheBudgetOfTheScreenTheyLandIn)
{
    // Four pictures of a quarter budget each fill it; the two after them are kept undecoded.
    const QString quarter = storedPixmap(testutil::blackPng(4096, 512));
    const QString half = storedPixmap(testutil::blackPng(4096, 1024));
    QPixmap halfPicture(4096, 1024);
    halfPicture.fill(Qt::black);
    // As the editor stores an icon: each picture with its own size.
    const QString halfIcon = ButtonWidgetCore::encodeIcon(QIcon(halfPicture));
    QJsonArray widgets;
    for (const char *id : {"d1", "d2", "d3", "d4"})
        widgets.append(QJsonObject{{"typeStr", "Label"}, {"id", id}, {"pixmap", quarter}});
    widgets.append(QJsonObject{{"typeStr", "Label"}, {"id", "kept1"}, {"pixmap", half}});
    widgets.append(QJsonObject{{"typeStr", "ToolButton"}, {"id", "kept2"}, {"icon", halfIcon}});
    writeScreen(QStringLiteral("default"), screenJson(verticalWith(widgets)));
    ScreenManager &m = makeManager();
    m.ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    BoxLayout *screen = m.rootLayout();
    ASSERT_EQ(LayoutOrganizer::mainLayout(), screen);
    const auto shown = [](const QString &id) -> qint64 {
        WidgetBase *wb = WidgetBase::findById(id);
        if (!wb)
            return -1;
        if (auto *label = dynamic_cast<Label *>(wb->qwidget()))
            return label->storedPixmap().isNull()
                           ? 0
                           : qint64(label->storedPixmap().width()) * label->storedPixmap().height();
        return ScreenCopyBudget::iconPixels(dynamic_cast<QAbstractButton *>(wb->qwidget())->icon());
    };
    ASSERT_EQ(shown("d4"), 4096 * 512);
    ASSERT_EQ(shown("kept1"), 0);
    ASSERT_EQ(shown("kept2"), 0);
    EXPECT_EQ(ScreenCopyBudget::shownPicturePixels(screen), storedpicture::kMaxScreenPixels);
    const QStringList before = [&] {
        QStringList ids;
        for (QWidget *w : screen->treeChildren())
            ids << dynamic_cast<WidgetBase *>(w)->getId();
        return ids;
    }();
    const auto added = [&] {
        QStringList ids;
        for (QWidget *w : screen->treeChildren()) {
            const QString id = dynamic_cast<WidgetBase *>(w)->getId();
            if (!before.contains(id))
                ids << id;
        }
        return ids;
    };

    m.openGuiMode();
    ASSERT_TRUE(screen->isEditMode());
    host.resize(400, 900);
    screen->QWidget::setGeometry(0, 0, 400, 900);
    // A copy-drag of a decoded picture and of the two kept undecoded: none of the copies decodes,
    // and each keeps its stored picture.
    for (const char *id : {"d1", "kept1", "kept2"})
        LayoutOrganizer::addToSelection(screen, WidgetBase::findById(QLatin1String(id))->qwidget());
    BoxLayout::setCopyDragKeyHeld(true);
    QTest::mousePress(screen, Qt::LeftButton, Qt::ControlModifier, QPoint(399, 899));
    QTest::mouseRelease(screen, Qt::LeftButton, Qt::ControlModifier, QPoint(399, 899));
    BoxLayout::setCopyDragKeyHeld(false);
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out << false;
        QMimeData mime;
        mime.setData(LayoutOrganizer::mimeType(), data);
        const QPoint at(200, 890);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &enter);
        QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &move);
        QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &drop);
    }
    QStringList copies = added();
    ASSERT_EQ(copies.size(), 3);
    for (const QString &id : copies)
        EXPECT_EQ(shown(id), 0) << qPrintable(id);
    const auto stored = [](const QString &id, const char *key) {
        return WidgetBase::findById(id)->toJson().value(QLatin1String(key)).toString();
    };
    QStringList pictures;
    for (const QString &id : copies)
        pictures << stored(id, "pixmap") + stored(id, "icon");
    pictures.sort();
    // Each copy holds the picture its original holds (a decoded one as the label stored it again).
    QStringList expected{stored(QStringLiteral("d1"), "pixmap"), half, halfIcon};
    expected.sort();
    EXPECT_EQ(pictures, expected);
    EXPECT_EQ(ScreenCopyBudget::shownPicturePixels(screen), storedpicture::kMaxScreenPixels);

    // Undone and redone, the copies come back within the budget too.
    GuiOperationsHistory::instance().undo();
    EXPECT_TRUE(added().isEmpty());
    GuiOperationsHistory::instance().redo();
    copies = added();
    ASSERT_EQ(copies.size(), 3);
    for (const QString &id : copies)
        EXPECT_EQ(shown(id), 0) << qPrintable(id);
    GuiOperationsHistory::instance().undo();

    // Two decoded quarters removed: a paste of the two undecoded halves decodes exactly one.
    LayoutOrganizer::clearSelection();
    for (const char *id : {"kept1", "kept2"})
        LayoutOrganizer::addToSelection(screen, WidgetBase::findById(QLatin1String(id))->qwidget());
    screen->copy();
    LayoutOrganizer::clearSelection();
    for (const char *id : {"d1", "d2"})
        LayoutOrganizer::addToSelection(screen, WidgetBase::findById(QLatin1String(id))->qwidget());
    LayoutOrganizer::deleteSelected();
    EXPECT_EQ(ScreenCopyBudget::shownPicturePixels(screen), storedpicture::kMaxScreenPixels / 2);
    LayoutOrganizer::clearSelection();
    screen->paste();
    copies = added();
    ASSERT_EQ(copies.size(), 2);
    qint64 decoded = 0;
    int undecoded = 0;
    for (const QString &id : copies) {
        decoded += shown(id);
        undecoded += shown(id) == 0 ? 1 : 0;
    }
    EXPECT_EQ(decoded, 4096 * 1024);
    EXPECT_EQ(undecoded, 1);
    EXPECT_EQ(ScreenCopyBudget::shownPicturePixels(screen), storedpicture::kMaxScreenPixels);
    m.closeGuiMode(true);
}

// The style sheets of a set-up together are bounded (the report's twelve files of 15 MB each, every
// one under the limit of a file, kept the program in "Setting colors" for minutes): a file that
// would pass the sum is left out and named, and so are the widgets' own style sheets; the files
// before it are used.
TEST_F(ScreenFilesTest, StyleSheetsTogetherPastTheLimitAreLeftOutAndSaid)
{
    const qint64 mib = 1 << 20;
    testutil::writeFile(QDir(screensDir()).filePath(QStringLiteral("shared.css")),
                        sheetOf(3 * mib, "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n"));
    const QString over = QDir(screenDir(QStringLiteral("default"))).filePath(QStringLiteral("zz.css"));
    testutil::writeFile(over, sheetOf(int(1.5 * mib), "QLabel[type=\"segment_G0\"] { color: #ff0000; }\n"));
    const QString widgetCss = QString::fromLatin1(sheetOf(int(1.1 * mib), "#l1 { color: #0000ff; }"));
    writeScreen(
            QStringLiteral("default"),
            screenJson(verticalWith(QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "l1"}, {"css", widgetCss}}})));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    ASSERT_EQ(messages.size(), 2) << qPrintable(messages.join('\n'));
    EXPECT_EQ(messages.at(0), QStringLiteral("The style sheet %1 is not used: With the style sheets before it, it is "
                                             "larger than the limit of 4 MB for the style sheets of a screen together.")
                                      .arg(QDir::toNativeSeparators(over)));
    EXPECT_EQ(messages.at(1), QStringLiteral("The style sheets of the widgets in the screen file %1 are not used: "
                                             "with the style sheet files, they are larger than the limit of 4 MB for "
                                             "the style sheets of a screen together.")
                                      .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default")))));
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));
    EXPECT_NE(colorpalettes::segmentTypeColor(1), QColor(255, 0, 0));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("segment_G1")));
    EXPECT_FALSE(m.getStyleSheet().contains(QStringLiteral("segment_G0")));
    EXPECT_FALSE(m.getStyleSheet().contains(QStringLiteral("#0000ff")));
    EXPECT_LE(m.getStyleSheet().size(), ScreenManager::kMaxStyleSheetsBytes);

    // Within the limit the same widget's sheet is used.
    messages.clear();
    QFile::remove(QDir(screensDir()).filePath(QStringLiteral("shared.css")));
    m.reload();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("segment_G0")));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("[id=\"l1\"] { color: #0000ff; }")));
}

// Deep nesting: a small screen of 330 group boxes inside each other (the report's saved as
// 22-26 MB of indentation, which the next load refused) is saved as a file the load accepts, and
// loads again to the same screen. A screen too large even without the indentation is not written.
TEST_F(ScreenFilesTest, ADeeplyNestedScreenSavesAsAFileTheLoadAccepts)
{
    QJsonObject inner = QJsonObject{{"typeStr", "Label"}, {"id", "deepest"}, {"text", "in"}};
    for (int depth = 330; depth > 0; --depth)
        inner = QJsonObject{{"typeStr", "GroupBox"},
                            {"id", QStringLiteral("g%1").arg(depth)},
                            {"layout type", 2},
                            {"layout", QJsonObject{{"typeStr", "Vertical Layout"}, {"children", QJsonArray{inner}}}}};
    const QByteArray file = QJsonDocument(verticalWith(QJsonArray{inner})).toJson(QJsonDocument::Compact);
    EXPECT_LT(file.size(), 64 * 1024);
    writeScreen(QStringLiteral("default"), file);
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    ASSERT_NE(WidgetBase::findById(QStringLiteral("deepest")), nullptr);
    const QJsonObject shown = m.rootLayout()->toJson();
    EXPECT_GT(QJsonDocument(shown).toJson(QJsonDocument::Indented).size(), boundedfile::kMaxUiFileBytes);

    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    const QByteArray saved = testutil::readFile(screenGuiPRth(QStringLiteral("default")));
    EXPECT_LE(saved.size(), boundedfile::kMaxUiFileBytes);
    EXPECT_EQ(QJsonDocument::fromJson(saved).object(), shown);
    m.reload();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    ASSERT_NE(WidgetBase::findById(QStringLiteral("deepest")), nullptr);
    EXPECT_EQ(m.rootLayout()->toJson(), shown);

    // A shallow screen is still written indented, for a person to read.
    writeScreen(QStringLiteral("default"), screenJson(labels(3)));
    m.reload();
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    EXPECT_TRUE(testutil::readFile(screenGuiPRth(QStringLiteral("default"))).contains("\n    \"children\": ["));

    // Past the limit in any form: refused, the file left as it was.
    const QByteArray before = testutil::readFile(screenGuiPRth(QStringLiteral("default")));
    auto *l0 = dynamic_cast<Label *>(WidgetBase::findById(QStringLiteral("l0"))->qwidget());
    ASSERT_NE(l0, nullptr);
    l0->setText(QString(int(boundedfile::kMaxUiFileBytes), QLatin1Char('x')), true);
    EXPECT_FALSE(m.saveScreen(QStringLiteral("default")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0), QStringLiteral("Warning|Can't write screen file %1: the screen takes 17 MB, more than the "
                                          "limit of 16 MB - default")
                                   .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default")))));
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("default"))), before);
}

namespace {

// A style sheet of exactly `bytes` bytes: the rule, then a comment that fills it up.
QByteArray sheetOfExactly(qint64 bytes, const QByteArray &rule)
{
    QByteArray sheet = rule + "/*";
    sheet += QByteArray(int(bytes - sheet.size() - 2), 'x');
    return sheet + "*/";
}

// What the program holds, in KiB: a decoded picture is a heap block, so this grows by its size.
// The normal build reads the process's resident size. Under a sanitizer that size also holds the
// runtime's shadow of every page the program touches (several times the program's own memory, so
// starting an engine alone passes a bound meant for one picture), and the runtime's allocator
// says instead how much the program's live blocks take.
qint64 heldKiB()
{
#ifdef KESTRIN_SANITIZER_BUILD
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
#endif
}

// A PNG of the size, small in its file as a photo of one colour is.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header says the size, with image data after it that do not decode to it: only a
// decoder would find out.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    const auto chunk = [](const QByteArray &type, const QByteArray &body) {
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((body.size() >> shift) & 0xff);
        const quint32 sum = crc32(type + body);
        out += type + body;
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((sum >> shift) & 0xff);
        return out;
    };
    QByteArray ihdr;
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char((v >> shift) & 0xff);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0'))
           + chunk("IEND", QByteArray());
}

// An ICO whose directory says 1 x 1 around a PNG of another size.
QByteArray icoAround(const QByteArray &png)
{
    QByteArray ico("\0\0\1\0\1\0", 6);
    QByteArray entry("\1\1\0\0\1\0\x20\0", 8);
    const quint32 size = quint32(png.size());
    const quint32 offset = 6 + 16;
    for (quint32 v : {size, offset})
        for (int shift = 0; shift < 32; shift += 8)
            entry += char((v >> shift) & 0xff);
    return ico + entry + png;
}

} // namespace

// The report's start that never ended: a style sheet (the screen's colors.css, or a widget's own
// "css") naming a FIFO in url(). A name that is no regular file (a FIFO, a link to /dev/zero, a
// folder, nothing at all) is never opened: the rule is left out, said once naming the sheet and the
// name, and the rest of the sheet is used.
TEST_F(ScreenFilesTest, StyleSheetPicturesThatAreNoRegularFilesAreNeverOpened)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString fifo = folder.filePath(QStringLiteral("pic.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    const QString zero = folder.filePath(QStringLiteral("zero.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString sub = folder.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString none = folder.filePath(QStringLiteral("none.png"));
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QLabel { background-image: url(%1); }\n"
                                       "QPushButton { color: blue; border-image: url(\"%2\") 0 0 0 0; }\n"
                                       "QToolButton { image: url('%3'); }\n"
                                       "QLabel#nothing { background-image: url(%4); }\n"
                                       "QLabel { background-image: url(%1); }\n"
                                       "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n")
                                .arg(fifo, zero, sub, none)
                                .toUtf8());
    writeScreen(QStringLiteral("default"),
                screenJson(verticalWith(
                        QJsonArray{QJsonObject{{"typeStr", "Label"},
                                               {"id", "l1"},
                                               {"text", "one"},
                                               {"css", QStringLiteral("#l1 { background-image: url(%1); }").arg(fifo)}},
                                   QJsonObject{{"typeStr", "PushButton"}, {"id", "b1"}, {"text", "two"}},
                                   QJsonObject{{"typeStr", "ToolButton"}, {"id", "t1"}, {"text", "three"}}})));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    host.resize(400, 300);
    host.show();
    host.grab();
    EXPECT_FALSE(unblocker.unblocked());

    const QString sheet = QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default")));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QStringList expected = {
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: %3")
                    .arg(sheet, fifo, notRegular),
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: %3")
                    .arg(sheet, zero, notRegular),
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: %3")
                    .arg(sheet, sub, notRegular),
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: The file does not exist.")
                    .arg(sheet, none),
            QStringLiteral("The style sheets of the widgets in the screen file %1: the rule naming the picture %2 is "
                           "left out: %3")
                    .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default"))), fifo, notRegular)};
    EXPECT_EQ(messages, expected);
    // Nothing of the rules left out reaches Qt; the rest of the sheet does.
    for (const QString &name : {fifo, zero, sub, none})
        EXPECT_FALSE(m.getStyleSheet().contains(name)) << qPrintable(name);
    EXPECT_FALSE(m.getStyleSheet().contains(QStringLiteral("color: blue")));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("segment_G1")));
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));

    // A save applies the sheets again: nothing opened, nothing said again.
    messages.clear();
    m.openGuiMode();
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    m.closeGuiMode(true);
    EXPECT_FALSE(unblocker.unblocked());
    EXPECT_EQ(messages.size(), expected.size()) << "the set-up after editing says them once more";
    host.hide();
}

// Pictures a style sheet names share the screen's picture budget with the stored ones, measured
// by their header before anything is decoded: one of exactly the budget, named by a broad selector
// for every label and button of a screen of 60, is decoded once and keeps the screen well under
// the report's gigabytes; a second picture is then past the budget, and so is one larger than the
// budget alone; a picture whose header cannot be trusted (an ICO whose directory says 1 x 1 around
// a PNG of 16000 x 16000) is never decoded. Each rule left out is said once with the sheet and the
// picture.
TEST_F(ScreenFilesTest, StyleSheetPicturesShareTheScreensBudgetAndAreDecodedOnce)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString atBudget = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(testutil::writeFile(
            atBudget, pngOf(storedpicture::kMaxScreenPixelsWidth, storedpicture::kMaxScreenPixelsHeight)));
    const QString small = folder.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(testutil::writeFile(small, pngOf(2, 2)));
    const QString past = folder.filePath(QStringLiteral("past.png"));
    ASSERT_TRUE(testutil::writeFile(past, pngHeaderOnly(16000, 16000)));
    const QString lying = folder.filePath(QStringLiteral("lying.ico"));
    ASSERT_TRUE(testutil::writeFile(lying, icoAround(pngHeaderOnly(16000, 16000))));
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QLabel, QPushButton { background-image: url(%1); image: url(%1); }\n"
                                       "QToolButton { background-image: url(%2); }\n"
                                       "QCheckBox { background-image: url(%3); }\n"
                                       "QGroupBox { background-image: url(%4); }\n"
                                       "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n")
                                .arg(atBudget, small, past, lying)
                                .toUtf8());
    QJsonArray children;
    // Enough widgets to see a copy each (about 70 MB a widget without the shared picture), few
    // enough that a machine survives that.
    for (int i = 0; i < 30; ++i) {
        children.append(QJsonObject{{"typeStr", "Label"}, {"id", QStringLiteral("l%1").arg(i)}, {"text", "label"}});
        children.append(
                QJsonObject{{"typeStr", "PushButton"}, {"id", QStringLiteral("b%1").arg(i)}, {"text", "button"}});
    }
    children.append(QJsonObject{{"typeStr", "ToolButton"}, {"id", "t1"}, {"text", "tool"}});
    writeScreen(QStringLiteral("default"), screenJson(verticalWith(children)));
    const qint64 before = heldKiB();
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    host.resize(1200, 900);
    host.show();
    host.grab();
    const qint64 grown = heldKiB() - before;
    // One decoded copy is 32 MiB; without the shared picture each widget held its own.
    EXPECT_LT(grown, 400 * 1024) << grown << " KiB";

    const QString sheet = QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default")));
    const QString overBudget = QStringLiteral("Together with the screen's other pictures it has more than the limit "
                                              "of 8388608 pixels (4096 x 2048).");
    const QStringList expected = {
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: %3")
                    .arg(sheet, atBudget, overBudget),
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: %3")
                    .arg(sheet, past, overBudget),
            QStringLiteral("The style sheet %1: the rule naming the picture %2 is left out: It is no PNG, JPEG or BMP "
                           "picture, whose size can be read before it is decoded.")
                    .arg(sheet, lying)};
    // The broad rule names the picture twice (background and image), which counts twice: Qt makes
    // an icon of it for image: apart from the background's picture. The rule left out gives its
    // pixels back, so the small picture after it is used.
    EXPECT_EQ(messages, expected);
    EXPECT_FALSE(m.getStyleSheet().contains(QStringLiteral("QPushButton")));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("QToolButton { background-image: url(\"")));

    // Alone, the picture at the budget is used, by every label and button from one decoded copy.
    messages.clear();
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QLabel, QPushButton { background-image: url(%1); }\n"
                                       "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n")
                                .arg(atBudget)
                                .toUtf8());
    m.reload();
    host.grab();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    EXPECT_FALSE(m.getStyleSheet().contains(atBudget));
    EXPECT_TRUE(m.getStyleSheet().contains(QStringLiteral("kestrin-sheet-")));
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));
    EXPECT_LT(heldKiB() - before, 400 * 1024);
    host.hide();
}

// The style sheets' limit counts what the files and the widgets' own sheets hold: files of exactly
// 4 MiB together (one, or 65) and no widget sheet say nothing, at the set-up and after a save;
// widget sheets that fill the rest exactly are used; one byte past the limit leaves them out.
TEST_F(ScreenFilesTest, StyleSheetsAtTheLimitAreUsedAndNothingIsSaid)
{
    const qint64 limit = ScreenManager::kMaxStyleSheetsBytes;
    const QByteArray g1 = "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n";
    const QString widgetRule = QStringLiteral("#l1 { color: #0000ff; }");
    const qint64 widgetBytes = widgetRule.toUtf8().size();
    const struct
    {
        const char *what;
        int files;
        qint64 fileBytes; // together
        bool widgetSheet;
        bool widgetsSaid;
    } cases[] = {
            {"one file at the limit", 1, limit, false, false},
            {"65 files at the limit", 65, limit, false, false},
            {"files and widget sheets at the limit", 1, limit - widgetBytes, true, false},
            {"files and widget sheets one byte past it", 1, limit - widgetBytes + 1, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QDir(screenDir(QStringLiteral("default"))).removeRecursively();
        const QDir folder(screenDir(QStringLiteral("default")));
        QDir().mkpath(folder.path());
        const qint64 each = c.fileBytes / c.files;
        for (int f = 0; f < c.files; ++f) {
            const qint64 bytes = f == 0 ? c.fileBytes - each * (c.files - 1) : each;
            // The first is the screen's colors.css, which a save keeps.
            const QString name
                    = f == 0 ? QStringLiteral("colors.css") : QStringLiteral("s%1.css").arg(f, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(testutil::writeFile(folder.filePath(name),
                                            sheetOfExactly(bytes, f == 0 ? g1 : QByteArray("QLabel { }\n"))));
        }
        QJsonObject label{{"typeStr", "Label"}, {"id", "l1"}, {"text", "one"}};
        if (c.widgetSheet)
            label.insert(QStringLiteral("css"), widgetRule);
        writeScreen(QStringLiteral("default"), screenJson(verticalWith(QJsonArray{label})));
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_EQ(rootId(), QStringLiteral("root"));
        const QString widgetsSaid
                = QStringLiteral("The style sheets of the widgets in the screen file %1 are not used: "
                                 "with the style sheet files, they are larger than the limit of 4 MB "
                                 "for the style sheets of a screen together.")
                          .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default"))));
        EXPECT_EQ(messages, c.widgetsSaid ? QStringList{widgetsSaid} : QStringList());
        EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));
        EXPECT_EQ(m.getStyleSheet().contains(QStringLiteral("#0000ff")), c.widgetSheet && !c.widgetsSaid);
        // A save applies the sheets again and says what the set-up said, no more.
        messages.clear();
        ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
        EXPECT_EQ(messages, c.widgetsSaid ? QStringList{widgetsSaid} : QStringList());
        manager.reset();
    }
}

// How a sheet's url() are found as Qt 5.15's parser finds them (escapes replaced first, a hex
// escape taking no space after it; names in any case, quoted or not; not in comments or strings,
// which a backslash continues over a line end) and what is left out: the whole rule of a url()
// that is refused (or not written as one), nothing else; each name said once per sheet. A value
// Qt sets as a widget's style sheet (qproperty-styleSheet) is read as a sheet of its own, where
// only a background or border image may name a picture (Qt decodes every other anew for each
// widget that takes the sheet), and which may neither nest another such value nor be chosen by
// what sheets can change (Qt 5 then gives sheets over and over until the stack runs out).
TEST(SheetPictures, FindsEveryUrlAndLeavesOutOnlyTheRulesOfThoseRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    // The name Qt reads from "fi\66 fo": the escape takes no space after it.
    const QString spaced = dir.filePath(QStringLiteral("fif o"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(spaced).constData(), 0600), 0);
    PipeUnblocker spacedUnblocker(spaced);
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(testutil::writeFile(small, pngOf(3, 2)));
    const QString none = dir.filePath(QStringLiteral("none.png"));
    const QString d = dir.path();
    // The text as one name: every character but letters, digits, "-" and "_" escaped.
    const auto asName = [](const QString &text) {
        QString name;
        for (const QChar c : text) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                name += QLatin1Char('\\');
            name += c;
        }
        return name;
    };
    const struct
    {
        QString sheet;
        QString kept;     // the sheet Qt sees, with "<copy>" for the checked copy's url()
        QStringList said; // the names refused ("" for a rule left out for what it nests)
    } cases[] = {
            {QStringLiteral("QLabel { background-image: u\\rl(%1); } QDial { color: red; }").arg(fifo),
             QStringLiteral(" QDial { color: red; }"),
             {fifo}},
            {QStringLiteral("QLabel { image: URL( \"%1/fi\\66 o\" ); } QDial { color: red; }").arg(d),
             QStringLiteral(" QDial { color: red; }"),
             {spaced + QLatin1Char('"')}},
            {QStringLiteral("QLabel { image: url(%1/fi\\66 o); }").arg(d), QString(), {spaced}},
            {QStringLiteral("QLabel { image: u\\\\72l(%1); }").arg(fifo), QString(), {fifo}},
            {QStringLiteral("QLabel { image: url(/* a comment */%1); }").arg(fifo), QString(), {fifo}},
            {QStringLiteral("/* url(%1) */ QLabel { qproperty-text: \"url(%1)\"; }").arg(fifo),
             QStringLiteral("/* url(%1) */ QLabel { qproperty-text: \"url(%1)\"; }").arg(fifo),
             {}},
            {QStringLiteral("QLabel { qproperty-text: \"abc\\\r\ndef\"; image: url(%1); } QDial { color: red }")
                     .arg(fifo),
             QStringLiteral(" QDial { color: red }"),
             {fifo}},
            {QStringLiteral("QLabel { color: red } QSlider { image: url(%1").arg(fifo),
             QStringLiteral("QLabel { color: red }"),
             {QStringLiteral("url(%1").arg(fifo)}},
            {QStringLiteral("QLabel { color: blue; background: url(%1) }").arg(small),
             QStringLiteral("QLabel { color: blue; background: <copy> }"),
             {}},
            {QStringLiteral("QLabel { border-image: url('%1') } QPushButton { color: green }\nQLabel{image:url(%1)}")
                     .arg(none),
             QStringLiteral(" QPushButton { color: green }"),
             {none}},
            {QStringLiteral("@import url(%1); QLabel { color: red }").arg(fifo),
             QStringLiteral(" QLabel { color: red }"),
             {fifo}},
            {QStringLiteral("QLabel { image: url() }"), QStringLiteral("QLabel { image: url() }"), {}},
            {QStringLiteral("QLabel { image: url(\"%1\\\".png\") }").arg(small),
             QString(),
             {small + QStringLiteral("\".png")}},
            // Sheets that qproperty-styleSheet gives.
            {QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { background-image: url(%1); }\"; } "
                            "QDial { color: red }")
                     .arg(fifo),
             QStringLiteral(" QDial { color: red }"),
             {fifo}},
            {QStringLiteral("[id=\"a\"] { qproperty-styleSheet: 'QLabel { color: red; background: url(\"%1\") }' }")
                     .arg(small),
             QStringLiteral("[id=\"a\"] { qproperty-styleSheet: \"QLabel { color: red; background: <copy> }\" }"),
             {}},
            {QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { image: url(%1) } QDial { color: red }\" }")
                     .arg(small),
             QStringLiteral("QLabel { qproperty-styleSheet: \" QDial { color: red }\" }"),
             {small}},
            {QStringLiteral("QLabel { qproperty-styleSheet: %1; }")
                     .arg(asName(QStringLiteral("Q{background:url(%1)}").arg(fifo))),
             QString(),
             {fifo}},
            {QStringLiteral(
                     "QLabel { qproperty-styleSheet: 'QLabel { qproperty-styleSheet: \"QLabel { color: red }\" }' }"),
             QString(),
             {QString()}},
            {QStringLiteral(
                     "QLabel[text=\"a\"] { qproperty-styleSheet: \"QLabel { color: red }\" } QDial { color: red }"),
             QStringLiteral(" QDial { color: red }"),
             {QString()}},
            {QStringLiteral("* { qproperty-styleSheet: \"\" }"), QString(), {QString()}},
            {QStringLiteral("QLabel { qproperty-objectName: \"a\" }"), QString(), {QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet.toStdString());
        storedpicture::ScreenBudget budget;
        SheetPictures pictures;
        QList<SheetPictures::Refusal> refusals;
        QString seen = pictures.rewrite(c.sheet, &refusals);
        // The copy's url(), also as a string inside a string.
        static const QRegularExpression copy(
                QStringLiteral("url\\((\\\\?)\"[^\"\\\\]*kestrin-sheet-[^\"\\\\]*\\1\"\\)"));
        seen.replace(copy, QStringLiteral("<copy>"));
        EXPECT_EQ(seen, c.kept);
        QStringList said;
        for (const SheetPictures::Refusal &r : qAsConst(refusals))
            said << r.picture;
        EXPECT_EQ(said, c.said);
        // The same sheet again takes nothing more and says nothing.
        const qint64 used = budget.pixelsUsed();
        QList<SheetPictures::Refusal> again;
        pictures.rewrite(c.sheet, &again);
        EXPECT_TRUE(again.isEmpty());
        EXPECT_EQ(budget.pixelsUsed(), used);
    }
    EXPECT_FALSE(unblocker.unblocked());
    EXPECT_FALSE(spacedUnblocker.unblocked());
}

namespace {

// What a script's "gui_setAttribute" hands the screen: the outside manager's request.
void scriptSets(const QString &id, const QString &attribute, const QVariant &value)
{
    Q_EMIT OutsideManager::getInstance().setAttribute_SIG(id, attribute, value);
}

QJsonObject labelWith(const QString &id, const QString &css = QString())
{
    QJsonObject label{{"typeStr", "Label"}, {"id", id}, {"text", id}};
    if (!css.isEmpty())
        label.insert(QStringLiteral("css"), css);
    return label;
}

} // namespace

// The report's start that never ended, by another road: a string that Qt sets as a widget's own
// style sheet (qproperty-styleSheet) is a style sheet, however it reaches Qt: in the screen's
// colors.css (the report's rule), in a widget's own "css", in a sheet a script gives a widget. The
// FIFO it names is never opened, the rule naming it is left out and said, the rest is used, and a
// picture it may name reaches the widget as the checked copy. The forms Qt 5 gives over and over
// until the stack runs out (a sheet so given that gives one itself, a rule chosen by what the
// sheets change, an empty sheet for a widget that has its own) are left out and said too.
TEST_F(ScreenFilesTest, AStyleSheetThatQtSetsFromAPropertyValueIsCheckedAsOne)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString fifo = folder.filePath(QStringLiteral("pic_fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    const QString small = folder.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(testutil::writeFile(small, pngOf(3, 2)));
    testutil::writeFile(
            screenColorsPath(QStringLiteral("default")),
            QStringLiteral("QLabel[id=\"posHeadAxis\"] { qproperty-styleSheet: \"QLabel { background-image: "
                           "url(%1); }\"; }\n"
                           "QLabel[id=\"shown\"] { qproperty-styleSheet: 'QLabel { color: #010203; "
                           "background-image: url(\"%2\"); }'; }\n"
                           "QLabel[id=\"again\"] { qproperty-styleSheet: 'QLabel { qproperty-styleSheet: \"QLabel { "
                           "color: red; }\"; }'; }\n"
                           "QLabel[styleSheet=\"x\"] { qproperty-styleSheet: \"QLabel { color: red; }\"; }\n"
                           "[id=\"root\"] { qproperty-styleSheet: \"\"; }\n"
                           "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n")
                    .arg(fifo, small)
                    .toUtf8());
    writeScreen(QStringLiteral("default"),
                screenJson(verticalWith(QJsonArray{
                        labelWith(QStringLiteral("posHeadAxis")), labelWith(QStringLiteral("shown")),
                        labelWith(QStringLiteral("again")),
                        labelWith(QStringLiteral("own"),
                                  QStringLiteral("#own { qproperty-styleSheet: \"QLabel { border-image: url(%1) 0 0 0 "
                                                 "0; }\"; }")
                                          .arg(fifo)),
                        labelWith(QStringLiteral("icon"),
                                  QStringLiteral("#icon { qproperty-styleSheet: \"QLabel { image: url(%1); }\"; }")
                                          .arg(small)),
                        labelWith(QStringLiteral("script"))})));
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    host.resize(400, 400);
    host.show();
    host.grab();

    const QString colors = QStringLiteral("The style sheet %1")
                                   .arg(QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default"))));
    const QString widgets = QStringLiteral("The style sheets of the widgets in the screen file %1")
                                    .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default"))));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QStringList expected = {
            QStringLiteral("%1: the rule naming the picture %2 is left out: %3").arg(colors, fifo, notRegular),
            QStringLiteral("%1: a rule is left out: It gives a style sheet through qproperty-styleSheet inside a "
                           "style sheet given that way, which Qt 5 gives over and over until the program fails.")
                    .arg(colors),
            QStringLiteral("%1: a rule is left out: It gives a style sheet through qproperty-styleSheet to widgets "
                           "chosen by a pseudo-state or by a property a style sheet can change (only the screen's own "
                           "such as id and type may choose them), which Qt 5 can give over and over until the "
                           "program fails.")
                    .arg(colors),
            QStringLiteral("%1: a rule is left out: It gives through qproperty-styleSheet no style sheet as text, or "
                           "an empty one, which Qt 5 fails on for a widget styled by a sheet of its own.")
                    .arg(colors),
            QStringLiteral("%1: the rule naming the picture %2 is left out: %3").arg(widgets, fifo, notRegular),
            QStringLiteral("%1: the rule naming the picture %2 is left out: It is named in a style sheet that "
                           "qproperty-styleSheet gives, which Qt reads for every widget that takes it; there only "
                           "background, background-image and border-image, whose picture all those widgets share, "
                           "may name one.")
                    .arg(widgets, small)};
    EXPECT_EQ(messages, expected);
    EXPECT_FALSE(unblocker.unblocked());
    const auto sheetOf = [](const QString &id) {
        return WidgetBase::findById(id)->qwidget()->styleSheet();
    };
    // The rules left out reach no widget; the one that passed gives its label the checked copy.
    for (const char *id : {"posHeadAxis", "again", "own", "icon", "script"})
        EXPECT_EQ(sheetOf(QLatin1String(id)), QString()) << id;
    const QString shown = sheetOf(QStringLiteral("shown"));
    EXPECT_TRUE(shown.contains(QStringLiteral("kestrin-sheet-"))) << qPrintable(shown);
    EXPECT_FALSE(shown.contains(small));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("shown"))->qwidget()->palette().color(QPalette::WindowText),
              QColor(1, 2, 3));
    EXPECT_EQ(m.rootLayout()->styleSheet(), m.getStyleSheet());
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));

    // A script's sheet for a widget: the same check, said with the widget.
    messages.clear();
    scriptSets(QStringLiteral("script"), QStringLiteral("styleSheet"),
               QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { background: url(%1); }\"; }").arg(fifo));
    host.grab();
    EXPECT_FALSE(unblocker.unblocked());
    EXPECT_EQ(messages, QStringList{QStringLiteral("The style sheet a script gave the widget script: the rule naming "
                                                   "the picture %1 is left out: %2")
                                            .arg(fifo, notRegular)});
    EXPECT_EQ(sheetOf(QStringLiteral("script")), QString());
    scriptSets(QStringLiteral("script"), QStringLiteral("styleSheet"),
               QStringLiteral("QLabel { background: url(%1); color: #040506; }").arg(small));
    host.grab();
    EXPECT_TRUE(sheetOf(QStringLiteral("script")).contains(QStringLiteral("kestrin-sheet-")));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("script"))->qwidget()->palette().color(QPalette::WindowText),
              QColor(4, 5, 6));
    host.hide();
}

// The report's second hang: a string that a backslash continues over a line end (CR LF, CR, LF or
// FF) goes on past it in Qt's parser, so the url() after it stands outside the string, and the
// check reads it there too: the FIFO is never opened, the rule is said and left out, the rules
// after it are used.
TEST_F(ScreenFilesTest, AStringContinuedOverALineEndEndsWhereQtsParserEndsIt)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString fifo = folder.filePath(QStringLiteral("pic_fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    writeScreen(QStringLiteral("default"), screenJson(verticalWith(QJsonArray{labelWith(QStringLiteral("posHeadAxis")),
                                                                              labelWith(QStringLiteral("after"))})));
    const QString sheet = QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default")));
    for (const char *lineEnd : {"\r\n", "\r", "\n", "\f"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        messages.clear();
        testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                            QByteArray("[id=\"posHeadAxis\"] { qproperty-text: \"abc\\") + lineEnd
                                    + QStringLiteral("def\"; background-image: url(%1); }\n"
                                                     "[id=\"after\"] { qproperty-text: \"used\"; }\n")
                                              .arg(fifo)
                                              .toUtf8());
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_EQ(rootId(), QStringLiteral("root"));
        host.show();
        host.grab();
        EXPECT_FALSE(unblocker.unblocked());
        EXPECT_EQ(messages, QStringList{QStringLiteral("The style sheet %1: the rule naming the picture %2 is left "
                                                       "out: It is not a regular file (a folder, a device or a pipe).")
                                                .arg(sheet, fifo)});
        const auto textOf = [](const char *id) {
            return dynamic_cast<QLabel *>(WidgetBase::findById(QLatin1String(id))->qwidget())->text();
        };
        EXPECT_EQ(textOf("posHeadAxis"), QStringLiteral("posHeadAxis"));
        EXPECT_EQ(textOf("after"), QStringLiteral("used"));
        host.hide();
        manager.reset();
    }
}

// The report's third case: a large picture named by sheets that qproperty-styleSheet gives was
// decoded for every widget that took them (2.38 GB, nothing said). Such a picture takes its pixels
// from the screen's budget like any other, once: 6000 x 6000 is past it and never decoded; one
// within it, named by such a sheet for every label and button of the screen, is decoded once, and
// leaves the stored pictures what remains of the budget.
TEST_F(ScreenFilesTest, APictureThatAPropertyValuesSheetNamesTakesFromTheBudgetOnce)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString big = folder.filePath(QStringLiteral("big6000.png"));
    ASSERT_TRUE(testutil::writeFile(big, pngOf(6000, 6000)));
    const QString threeQuarters = folder.filePath(QStringLiteral("threequarters.png"));
    ASSERT_TRUE(testutil::writeFile(threeQuarters, pngOf(4096, 1536)));
    QJsonArray children;
    for (int i = 0; i < 30; ++i) {
        children.append(labelWith(QStringLiteral("l%1").arg(i)));
        children.append(QJsonObject{{"typeStr", "ToolButton"}, {"id", QStringLiteral("t%1").arg(i)}, {"text", "t"}});
    }
    // A stored picture of a half: after the three quarters the sheets take, past the budget.
    children.append(QJsonObject{
            {"typeStr", "Label"}, {"id", "stored"}, {"pixmap", storedPixmap(testutil::blackPng(4096, 1024))}});
    writeScreen(QStringLiteral("default"), screenJson(verticalWith(children)));
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { background-image: url(%1); }\"; }\n"
                                       "QToolButton { qproperty-styleSheet: \"QToolButton { image: url(%1); }\"; }\n")
                                .arg(big)
                                .toUtf8());
    const qint64 before = heldKiB();
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    host.resize(1200, 900);
    host.show();
    host.grab();
    const QString sheet = QStringLiteral("The style sheet %1")
                                  .arg(QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default"))));
    const QString overBudget = QStringLiteral("Together with the screen's other pictures it has more than the limit "
                                              "of 8388608 pixels (4096 x 2048).");
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.first(),
              QStringLiteral("%1: the rule naming the picture %2 is left out: %3").arg(sheet, big, overBudget));
    // Never decoded: one decoding is 137 MiB, one for each of the 60 widgets several gigabytes.
    EXPECT_LT(heldKiB() - before, 100 * 1024);

    // Within the budget: decoded once for all 30 labels, and the stored picture past what it leaves.
    messages.clear();
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { background-image: url(%1); }\"; }\n")
                                .arg(threeQuarters)
                                .toUtf8());
    m.reload();
    host.grab();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("The screen file %1: the pictures of stored are not shown; together with the "
                                         "screen's other pictures they have more than the limit of 8388608 pixels "
                                         "(4096 x 2048). They stay in the file as they are.")
                                  .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("default"))))});
    const QString labelSheet = WidgetBase::findById(QStringLiteral("l7"))->qwidget()->styleSheet();
    EXPECT_TRUE(labelSheet.contains(QStringLiteral("kestrin-sheet-"))) << qPrintable(labelSheet);
    EXPECT_LT(heldKiB() - before, 300 * 1024);
    host.hide();
}

// The report's fourth case: the screen editor's copies start from what the screen's pictures use
// of the budget, the pictures its style sheets name included (those of its files, of its widgets'
// own sheets, of the sheets these give through qproperty-styleSheet and of a sheet a script
// gives), so a copy of a stored picture is not decoded while the sheets and the stored pictures
// fill the budget. A sheet that qproperty-styleSheet gave stays on its widget when a save takes
// the rule away, and its picture with it, until the screen is set up again.
TEST_F(ScreenFilesTest, CopiesCountThePicturesTheStyleSheetsTake)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString half = folder.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(testutil::writeFile(half, pngOf(4096, 1024)));
    const QString quarter = folder.filePath(QStringLiteral("quarter.png"));
    ASSERT_TRUE(testutil::writeFile(quarter, pngOf(4096, 512)));
    testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                        QStringLiteral("QGroupBox { background-image: url(%1); }\n").arg(half).toUtf8());
    writeScreen(QStringLiteral("default"),
                screenJson(verticalWith(QJsonArray{
                        QJsonObject{{"typeStr", "Label"},
                                    {"id", "d1"},
                                    {"pixmap", storedPixmap(testutil::blackPng(4096, 512))}},
                        labelWith(QStringLiteral("styled"),
                                  QStringLiteral("#styled { qproperty-styleSheet: \"QLabel { background-image: "
                                                 "url(%1); }\"; }")
                                          .arg(quarter))})));
    ScreenManager &m = makeManager();
    m.ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    m.executeScreen(true);
    ASSERT_EQ(rootId(), QStringLiteral("root"));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    BoxLayout *screen = m.rootLayout();
    ASSERT_EQ(LayoutOrganizer::mainLayout(), screen);
    EXPECT_EQ(ScreenCopyBudget::shownPicturePixels(screen), 4096 * 512);
    EXPECT_EQ(ScreenCopyBudget::screenPixels(screen), storedpicture::kMaxScreenPixels);
    // A paste of a copy of d1: the pixels of its decoded picture, 0 when it stays stored.
    const auto pastedPixels = [&]() -> qint64 {
        QStringList before;
        for (QWidget *w : screen->treeChildren())
            before << dynamic_cast<WidgetBase *>(w)->getId();
        LayoutOrganizer::clearSelection();
        screen->paste();
        for (QWidget *w : screen->treeChildren()) {
            if (before.contains(dynamic_cast<WidgetBase *>(w)->getId()))
                continue;
            const QPixmap &pixmap = dynamic_cast<Label *>(w)->storedPixmap();
            return pixmap.isNull() ? 0 : qint64(pixmap.width()) * pixmap.height();
        }
        return -1;
    };
    const auto copyD1 = [&] {
        m.openGuiMode();
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::addToSelection(screen, WidgetBase::findById(QStringLiteral("d1"))->qwidget());
        screen->copy();
    };

    copyD1();
    EXPECT_EQ(pastedPixels(), 0);
    GuiOperationsHistory::instance().undo();
    // Saved without the widget's own sheet: the label keeps the sheet Qt gave it, and so the
    // budget stays full.
    WidgetBase::findById(QStringLiteral("styled"))->setCss(QString());
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    EXPECT_TRUE(WidgetBase::findById(QStringLiteral("styled"))
                        ->qwidget()
                        ->styleSheet()
                        .contains(QStringLiteral("kestrin-sheet-")));
    EXPECT_EQ(ScreenCopyBudget::screenPixels(screen), storedpicture::kMaxScreenPixels);
    EXPECT_EQ(pastedPixels(), 0);
    m.closeGuiMode(true);

    // Set up again, the screen's sheets take the half of the files; a script's sheet takes the
    // quarter left, and a copy then stays stored again.
    screen = m.rootLayout();
    ASSERT_EQ(ScreenCopyBudget::screenPixels(screen), storedpicture::kMaxScreenPixels / 4 * 3);
    messages.clear();
    scriptSets(QStringLiteral("styled"), QStringLiteral("styleSheet"),
               QStringLiteral("QLabel { background-image: url(%1); }").arg(quarter));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    EXPECT_EQ(ScreenCopyBudget::screenPixels(screen), storedpicture::kMaxScreenPixels);
    copyD1();
    EXPECT_EQ(pastedPixels(), 0);
    GuiOperationsHistory::instance().undo();
    // The script's sheet replaced by one without the picture gives its pixels back.
    scriptSets(QStringLiteral("styled"), QStringLiteral("styleSheet"), QStringLiteral("QLabel { color: red; }"));
    EXPECT_EQ(ScreenCopyBudget::screenPixels(screen), storedpicture::kMaxScreenPixels / 4 * 3);
    EXPECT_EQ(pastedPixels(), 4096 * 512);
    m.closeGuiMode(true);
}

namespace {

// The shipped default screen in the test's data root, with the texts of its labels (by id)
// replaced and a rule added to its colors.css.
void shippedScreenWith(const QHash<QString, QString> &texts, const QByteArray &rules)
{
    const QString folder = screenDir(QStringLiteral("default"));
    QDir(folder).removeRecursively();
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")), folder);
    ASSERT_TRUE(testutil::editScreenFile(screenGuiPRth(QStringLiteral("default")), [&](QJsonObject &w) {
        const QString id = w.value(QStringLiteral("id")).toString();
        if (texts.contains(id))
            w.insert(QStringLiteral("text"), texts.value(id));
    }));
    const QString colors = screenColorsPath(QStringLiteral("default"));
    ASSERT_TRUE(testutil::writeFile(colors, testutil::readFile(colors) + '\n' + rules));
}

QString labelText(const char *id)
{
    return dynamic_cast<QLabel *>(WidgetBase::findById(QLatin1String(id))->qwidget())->text();
}

} // namespace

// A label's text that Qt shows as rich text names pictures Qt opens and decodes itself while it
// lays the label out, on the window's thread: an <img>, a background-image in an inline style,
// whether the text comes from the screen file, from a qproperty-text of a style sheet or from a
// script. A FIFO among them held the start forever. Each such picture passes the check the style
// sheets' pictures pass: the FIFO is never opened, said once with the widget and the picture and
// left out, the rest of the text shown; a picture that passes is shown from its checked copy.
// Plain texts and rich texts without pictures reach Qt as they are.
TEST_F(ScreenFilesTest, PicturesThatRichTextsNameAreCheckedBeforeQtOpensThem)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString fifo = folder.filePath(QStringLiteral("pic_fifo.png"));
    const QString small = folder.filePath(QStringLiteral("small.png"));
    const QString plain = QStringLiteral("a < b and c > d");
    const QString bold = QStringLiteral("<b>Feed</b> 100 %");
    shippedScreenWith({{QStringLiteral("posHeadAxis"), QStringLiteral("Axis <img src=\"%1\"> name").arg(fifo)},
                       {QStringLiteral("posHeadProgram"),
                        QStringLiteral("<p style=\"background-image: url(%1)\">Program</p>").arg(fifo)},
                       {QStringLiteral("posHeadMachine"), QStringLiteral("<b>Machine</b><img src='%1'>").arg(small)},
                       {QStringLiteral("axisX"), plain},
                       {QStringLiteral("axisY"), bold}},
                      QStringLiteral("[id=\"axisZ\"] { qproperty-text: \"Z<img src='%1'>\"; }\n").arg(fifo).toUtf8());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    ASSERT_TRUE(testutil::writeFile(small, pngOf(3, 2)));

    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_NE(m.rootLayout(), nullptr);
    host.resize(1280, 800);
    host.show();
    host.grab();
    EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";

    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QString colors = QStringLiteral("The style sheet %1")
                                   .arg(QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default"))));
    const QStringList expected = {
            QStringLiteral("%1: the picture %2 of a text is left out: It is named in a text that a style sheet "
                           "gives, which Qt decodes for every widget that takes it; only a widget's own text may "
                           "name a picture.")
                    .arg(colors, fifo),
            QStringLiteral("The text of the widget posHeadAxis: the picture %1 is left out: %2").arg(fifo, notRegular),
            QStringLiteral("The text of the widget posHeadProgram: the picture %1 is left out: %2")
                    .arg(fifo, notRegular)};
    QStringList sorted = messages;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);

    // The rest of each text is shown; the picture that passed is the checked copy.
    for (const char *id : {"posHeadAxis", "posHeadProgram", "axisZ"})
        EXPECT_FALSE(labelText(id).contains(fifo)) << id;
    QTextDocument shown;
    shown.setHtml(labelText("posHeadAxis"));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Axis  name"));
    shown.setHtml(labelText("posHeadProgram"));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Program"));
    shown.setHtml(labelText("axisZ"));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Z"));
    EXPECT_FALSE(labelText("posHeadMachine").contains(small));
    EXPECT_TRUE(labelText("posHeadMachine").contains(QStringLiteral("kestrin-sheet-")))
            << qPrintable(labelText("posHeadMachine"));
    EXPECT_EQ(labelText("axisX"), plain);
    EXPECT_EQ(labelText("axisY"), bold);
    // The screen file keeps the texts as they were written.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    EXPECT_TRUE(testutil::readFile(screenGuiPRth(QStringLiteral("default"))).contains(QFile::encodeName(fifo)));

    // A script's text, by the label's own setter or as the Qt property: the same check, said once.
    messages.clear();
    const QString scripted = QStringLiteral("<i>Y</i><img src=\"%1\">").arg(fifo);
    scriptSets(QStringLiteral("axisY"), QStringLiteral("Text"), scripted);
    scriptSets(QStringLiteral("axisY"), QStringLiteral("text"), scripted);
    scriptSets(QStringLiteral("axisX"), QStringLiteral("toolTip"), scripted);
    host.grab();
    EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";
    EXPECT_EQ(messages, (QStringList{QStringLiteral("The text of the widget axisY: the picture %1 is left out: %2")
                                             .arg(fifo, notRegular),
                                     QStringLiteral("The text of the widget axisX: the picture %1 is left out: %2")
                                             .arg(fifo, notRegular)}));
    shown.setHtml(labelText("axisY"));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Y"));
    EXPECT_FALSE(WidgetBase::findById(QStringLiteral("axisX"))->qwidget()->toolTip().contains(fifo));
    scriptSets(QStringLiteral("axisY"), QStringLiteral("Text"), plain);
    EXPECT_EQ(labelText("axisY"), plain);
    host.hide();
}

// The size of a picture a rich text names is read from its header before anything is decoded, and
// the picture takes its pixels from the screen's budget for each label that shows it (each
// decodes its own): 6000 x 6000 was decoded for every label naming it (137 MiB each, nothing
// said); now it is never decoded. One within the budget is shown; a second label naming it is past
// the budget; the editor's copies count what the texts take.
TEST_F(ScreenFilesTest, APictureARichTextNamesTakesFromTheScreensBudget)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString big = folder.filePath(QStringLiteral("big6000.png"));
    const QString threeQuarters = folder.filePath(QStringLiteral("threequarters.png"));
    shippedScreenWith({{QStringLiteral("posHeadAxis"), QStringLiteral("<img src=\"%1\">").arg(big)},
                       {QStringLiteral("posHeadProgram"), QStringLiteral("<img src=\"%1\">").arg(big)},
                       {QStringLiteral("axisY"), QStringLiteral("<i>Y</i><img src=\"%1\">").arg(big)},
                       {QStringLiteral("posHeadMachine"), QStringLiteral("<img src=\"%1\">").arg(threeQuarters)},
                       {QStringLiteral("axisX"), QStringLiteral("<img src=\"%1\">X").arg(threeQuarters)}},
                      QByteArray());
    ASSERT_TRUE(testutil::writeFile(big, pngOf(6000, 6000)));
    ASSERT_TRUE(testutil::writeFile(threeQuarters, pngOf(4096, 1536)));
    const qint64 before = heldKiB();
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_NE(m.rootLayout(), nullptr);
    host.resize(1280, 800);
    host.show();
    host.grab();
    const qint64 grown = heldKiB() - before;
    const QString overBudget = QStringLiteral("Together with the screen's other pictures it has more than the limit "
                                              "of 8388608 pixels (4096 x 2048).");
    QStringList sorted = messages;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(
            sorted,
            (QStringList{
                    QStringLiteral("The text of the widget axisX: the picture %1 is left out: %2")
                            .arg(threeQuarters, overBudget),
                    QStringLiteral("The text of the widget axisY: the picture %1 is left out: %2").arg(big, overBudget),
                    QStringLiteral("The text of the widget posHeadAxis: the picture %1 is left out: %2")
                            .arg(big, overBudget),
                    QStringLiteral("The text of the widget posHeadProgram: the picture %1 is left out: %2")
                            .arg(big, overBudget)}));
    // One decoding of the picture within the budget (24 MiB), none of the large one (137 MiB for
    // each of the three labels).
    EXPECT_LT(grown, 250 * 1024) << grown << " KiB";
    EXPECT_TRUE(labelText("posHeadMachine").contains(QStringLiteral("kestrin-sheet-")));
    QTextDocument shown;
    shown.setHtml(labelText("axisX"));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("X"));
    EXPECT_EQ(ScreenCopyBudget::screenPixels(m.rootLayout()), qint64(4096) * 1536);
    host.hide();
}

// Every form by which a rich text names a picture or a style sheet that Qt would open as it lays
// the text out, as Qt's parser reads it (entities, file: addresses, styles of the text's own
// <style>, tables and the body): each is found, said with the name as Qt reads it, and left out,
// and what reaches the label opens nothing; a picture that passes is shown from its copy.
TEST(SheetPictures, RichTextsNamePicturesInEveryFormQtReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pic_fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(testutil::writeFile(small, pngOf(3, 2)));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QString sheetReason = QStringLiteral("It names a style sheet, which a text does not read.");
    QString entities;
    for (const QChar c : fifo)
        entities += QStringLiteral("&#%1;").arg(c.unicode());
    struct Case
    {
        QString text;
        QString told; // the name as said
        QString reason;
        QString plain; // the text shown
    };
    const QList<Case> cases = {
            {QStringLiteral("<table background=\"%1\"><tr><td>c</td></tr></table>").arg(fifo), fifo, notRegular,
             QStringLiteral("c")},
            {QStringLiteral("<table><tr><td background=\"%1\">c</td><td>d</td></tr></table>").arg(fifo), fifo,
             notRegular, QStringLiteral("c\nd")},
            {QStringLiteral("<table><tr><td style=\"background-image:url(%1)\">c</td></tr></table>").arg(fifo), fifo,
             notRegular, QStringLiteral("c")},
            {QStringLiteral("<style>p { background-image: url(%1) }</style><p>x</p>").arg(fifo), fifo, notRegular,
             QStringLiteral("x")},
            {QStringLiteral("<head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><p>x</p>").arg(fifo),
             fifo, sheetReason, QStringLiteral("x")},
            {QStringLiteral("<style>@import url(%1);</style><p>x</p>").arg(fifo), fifo, sheetReason,
             QStringLiteral("x")},
            {QStringLiteral("<body background=\"%1\"><p>x</p></body>").arg(fifo), fifo, notRegular,
             QStringLiteral("x")},
            {QStringLiteral("a<img src=\"%1\">b").arg(entities), fifo, notRegular, QStringLiteral("ab")},
            {QStringLiteral("a<img src=\"file://%1\">b").arg(fifo), QStringLiteral("file://") + fifo, notRegular,
             QStringLiteral("ab")},
            {QStringLiteral("a<img src=\"data:image/png;base64,AAAA\">b"), QStringLiteral("data:image/png;base64,AAAA"),
             QStringLiteral("It names no picture file."), QStringLiteral("ab")},
    };
    QWidget host;
    host.resize(300, 200);
    SheetPictures pictures;
    pictures.setScreen(&host);
    QStringList told;
    pictures.tell = [&told](const QString &message) {
        told << message;
    };
    host.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        told.clear();
        auto *label = new QLabel(&host);
        label->setObjectName(QStringLiteral("probe"));
        const QString shown = SheetPictures::textFor(label, c.text);
        label->setText(shown);
        label->show();
        host.grab();
        EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";
        EXPECT_EQ(told, QStringList{QStringLiteral("The text of the widget probe: the picture %1 is left out: %2")
                                            .arg(c.told, c.reason)});
        EXPECT_FALSE(shown.contains(fifo)) << qPrintable(shown);
        QTextDocument document;
        document.setHtml(shown);
        EXPECT_EQ(document.toPlainText().trimmed(), c.plain);
        delete label;
        // Said once for the widget and the picture.
        pictures.reset();
    }

    // One that passes: the checked copy, its pixels taken while the label shows it.
    told.clear();
    auto *label = new QLabel(&host);
    const QString shown = SheetPictures::textFor(label, QStringLiteral("<b>a</b><img src=\"%1\">").arg(small));
    EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join('\n'));
    EXPECT_FALSE(shown.contains(small));
    EXPECT_TRUE(shown.contains(QStringLiteral("kestrin-sheet-"))) << qPrintable(shown);
    EXPECT_EQ(pictures.pixelsTaken(), 6);
    // A background image (of a style, of a table) that passes: kept, shown from its copy, its
    // pixels taken.
    for (const QString &text : {QStringLiteral("<p style=\"background-image: url(%1)\">b</p>").arg(small),
                                QStringLiteral("<table background=\"%1\"><tr><td>c</td></tr></table>").arg(small)}) {
        const QString background = SheetPictures::textFor(label, text);
        EXPECT_FALSE(background.contains(small)) << qPrintable(background);
        EXPECT_TRUE(background.contains(QStringLiteral("kestrin-sheet-"))) << qPrintable(background);
        EXPECT_EQ(pictures.pixelsTaken(), 6) << qPrintable(background);
    }
    EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join('\n'));
    EXPECT_EQ(SheetPictures::textFor(label, QStringLiteral("<b>a</b>")), QStringLiteral("<b>a</b>"));
    EXPECT_EQ(pictures.pixelsTaken(), 0);
    delete label;
}

namespace {

// A PNG of one colour, for a picture whose pixels a test looks for.
QByteArray pngOfColour(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the screen manager's guard says of a file it does not open.
QString guardSays(const QString &file, const QString &reason)
{
    return QStringLiteral("The file %1 is not opened for the screen: %2").arg(QDir::toNativeSeparators(file), reason);
}

// Whether the text, read as rich text or as markdown, names a picture.
bool namesAPicture(const QString &text)
{
    for (bool markdown : {false, true}) {
        QTextDocument document;
        if (markdown)
            document.setMarkdown(text);
        else
            document.setHtml(text);
        for (const QTextFormat &f : document.allFormats()) {
            if (f.isImageFormat() || f.hasProperty(QTextFormat::BackgroundImageUrl))
                return true;
        }
    }
    return false;
}

int colourPixels(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

// A label's format decides as much as its text whether Qt shows the text as rich text, and a
// style sheet sets it (qproperty-textFormat), in colors.css, in a sheet a qproperty-styleSheet
// gives, with the text itself from the screen file or from the sheet; markdown names pictures too.
// The text "Axis\n<img ...>" looks plain (only its first line decides), so its FIFO passed
// unchecked and every start slept in the FIFO's open. Now the label's text is checked in every
// format Qt may show it in, and again when its format changes: the FIFO is never opened, the
// picture is said once by the text's own check (not by the guard under it, which never meets it),
// and the label shows what is left.
TEST_F(ScreenFilesTest, ALabelMadeRichOrMarkdownByItsFormatOpensNothingUnchecked)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString fifo = folder.filePath(QStringLiteral("fifo.png"));
    const QString richText = QStringLiteral("Axis\n<img src=\"%1\">").arg(fifo);
    const QString markdown = QStringLiteral("Axis ![p](%1)").arg(fifo);
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QString byText = QStringLiteral("The text of the widget posHeadAxis: the picture %1 is left out: %2");
    const QString colors = QStringLiteral("The style sheet %1")
                                   .arg(QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default"))));
    const struct
    {
        const char *name;
        QString text;
        QString rule;
        QString said;
        QString shown; // the label's text as its document reads it
    } cases[] = {
            {"rich by colors.css", richText, "[id=\"posHeadAxis\"] { qproperty-textFormat: RichText; }",
             byText.arg(fifo, notRegular), "Axis"},
            {"rich by a sheet a sheet gives", richText,
             "[id=\"posHeadAxis\"] { qproperty-styleSheet: \"QLabel { qproperty-textFormat: RichText; }\"; }",
             byText.arg(fifo, notRegular), "Axis"},
            {"markdown by colors.css", markdown, "[id=\"posHeadAxis\"] { qproperty-textFormat: MarkdownText; }",
             byText.arg(fifo, notRegular), "Axis"},
            {"format and text both from colors.css", QStringLiteral("Axis"),
             QStringLiteral("[id=\"posHeadAxis\"] { qproperty-textFormat: RichText; qproperty-text: "
                            "\"x<notatag><img src='%1'>\"; }")
                     .arg(fifo),
             QStringLiteral("%1: the picture %2 of a text is left out: It is named in a text that a style sheet "
                            "gives, which Qt decodes for every widget that takes it; only a widget's own text may "
                            "name a picture.")
                     .arg(colors, fifo),
             // The text looks plain (its first tag is none Qt knows): it is shown as it reads, as
             // characters that name nothing.
             QStringLiteral("x<notatag><img src='%1'>").arg(fifo)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shippedScreenWith({{QStringLiteral("posHeadAxis"), c.text}}, c.rule.toUtf8());
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        PipeUnblocker unblocker(fifo);
        messages.clear();
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_NE(m.rootLayout(), nullptr);
        host.resize(1280, 800);
        host.show();
        host.grab();
        QCoreApplication::processEvents();
        EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";
        EXPECT_EQ(messages, QStringList{c.said});
        auto *label = dynamic_cast<QLabel *>(WidgetBase::findById(QStringLiteral("posHeadAxis"))->qwidget());
        EXPECT_NE(label->textFormat(), Qt::AutoText);
        QTextDocument shown;
        if (label->textFormat() == Qt::MarkdownText)
            shown.setMarkdown(label->text());
        else
            shown.setHtml(label->text());
        EXPECT_EQ(shown.toPlainText().trimmed(), c.shown) << qPrintable(label->text());
        EXPECT_FALSE(namesAPicture(label->text())) << qPrintable(label->text());
        host.hide();
        manager.reset();
        QFile::remove(fifo);
    }
}

// Each label's document decodes its own copy of a picture its text names: twelve labels made rich
// by one rule, each naming a 6000 x 6000 picture, took 1.75 GB, nothing said. Every label's
// picture takes from the screen's budget: the large one is never decoded, and of a picture of half
// the budget, two labels show it and the other ten say it is past the budget.
TEST_F(ScreenFilesTest, EveryLabelMadeRichCountsThePictureItsTextNames)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString big = folder.filePath(QStringLiteral("big6000.png"));
    const QString half = folder.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(testutil::writeFile(big, pngOf(6000, 6000)));
    ASSERT_TRUE(testutil::writeFile(half, pngOf(2048, 2048)));
    const QString overBudget = QStringLiteral("Together with the screen's other pictures it has more than the limit "
                                              "of 8388608 pixels (4096 x 2048).");
    for (const QString &picture : {big, half}) {
        SCOPED_TRACE(picture.toStdString());
        QJsonArray children;
        for (int i = 0; i < 12; ++i)
            children.append(QJsonObject{{"typeStr", "Label"},
                                        {"id", QStringLiteral("l%1").arg(i)},
                                        {"text", QStringLiteral("x\n<img src=\"%1\">").arg(picture)}});
        writeScreen(QStringLiteral("default"), screenJson(verticalWith(children)));
        testutil::writeFile(screenColorsPath(QStringLiteral("default")),
                            "QLabel { qproperty-textFormat: RichText; }\n");
        messages.clear();
        const qint64 before = heldKiB();
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_NE(m.rootLayout(), nullptr);
        host.resize(1280, 800);
        host.show();
        host.grab();
        QCoreApplication::processEvents();
        const qint64 grown = heldKiB() - before;
        int shownFromCopy = 0;
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("l%1").arg(i);
            const QString text = dynamic_cast<QLabel *>(WidgetBase::findById(id)->qwidget())->text();
            EXPECT_FALSE(text.contains(picture)) << qPrintable(text);
            shownFromCopy += text.contains(QStringLiteral("kestrin-sheet-")) ? 1 : 0;
        }
        const int expectedShown = picture == big ? 0 : 2;
        EXPECT_EQ(shownFromCopy, expectedShown);
        EXPECT_EQ(messages.size(), 12 - expectedShown) << qPrintable(messages.join('\n'));
        for (const QString &message : qAsConst(messages))
            EXPECT_TRUE(message.endsWith(QStringLiteral("the picture %1 is left out: %2").arg(picture, overBudget)))
                    << qPrintable(message);
        // Two decodings of 16 MiB at most, not twelve (or twelve of 137 MiB).
        EXPECT_LT(grown, 120 * 1024) << grown << " KiB";
        EXPECT_EQ(ScreenCopyBudget::screenPixels(m.rootLayout()), expectedShown * qint64(2048) * 2048);
        host.hide();
        manager.reset();
    }
}

// A small picture a style sheet gives a label, drawn scaled to a label a sheet made 20000 x 20000
// pixels: Qt held the scaled copy (1.6 GB), and the sizes alone stretched the screen past the
// display. Sizes that reach Qt from a sheet, from the screen file and from a script stay within what
// a display shows (the screen file keeps what it says); the scaled picture is counted at the size
// it is drawn.
TEST_F(ScreenFilesTest, SizesStayWithinTheDisplayAndAScaledPictureCountsAsDrawn)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString icon = folder.filePath(QStringLiteral("icon.png"));
    shippedScreenWith({}, QStringLiteral("[id=\"posHeadAxis\"] { min-width: 20000px; min-height: 20000px; "
                                         "qproperty-pixmap: url(%1); qproperty-scaledContents: true; }\n"
                                         "[id=\"posHeadProgram\"] { padding: 30000; qproperty-minimumWidth: 25000; "
                                         "font-size: 1500em; }\n")
                                  .arg(icon)
                                  .toUtf8());
    ASSERT_TRUE(testutil::writeFile(icon, pngOf(32, 32)));
    // The screen file's own sizes.
    const QString file = screenGuiPRth(QStringLiteral("default"));
    QByteArray json = testutil::readFile(file);
    QJsonObject outer = QJsonDocument::fromJson(json).object();
    outer.insert(QStringLiteral("minimum width"), 30000);
    outer.insert(QStringLiteral("minimum height"), 30000);
    ASSERT_TRUE(testutil::writeFile(file, QJsonDocument(outer).toJson()));

    const qint64 before = heldKiB();
    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_NE(m.rootLayout(), nullptr);
    host.show();
    host.adjustSize();
    host.grab();
    QCoreApplication::processEvents();
    const qint64 grown = heldKiB() - before;
    const QSize most = screenextent::maxSize();
    for (const char *id : {"posHeadAxis", "posHeadProgram"}) {
        QWidget *w = WidgetBase::findById(QLatin1String(id))->qwidget();
        EXPECT_LE(w->minimumWidth(), most.width()) << id;
        EXPECT_LE(w->minimumHeight(), most.height()) << id;
        // A padding or a font (bounded to a longer reach) may add to the size.
        EXPECT_LE(w->width(), 3 * screenextent::maxLength()) << id;
        EXPECT_LE(w->height(), 3 * screenextent::maxLength()) << id;
    }
    EXPECT_LE(m.rootLayout()->minimumWidth(), most.width());
    auto *axis = dynamic_cast<Label *>(WidgetBase::findById(QStringLiteral("posHeadAxis"))->qwidget());
    ASSERT_TRUE(axis->shownPixmap());
    EXPECT_TRUE(axis->hasScaledContents());
    const QSize drawn = axis->contentsRect().size();
    EXPECT_GE(ScreenCopyBudget::screenPixels(m.rootLayout()), qint64(drawn.width()) * drawn.height() + 32 * 32);
    // A 20000 x 20000 scaled copy is 1.5 GiB; a display's is far less.
    EXPECT_LT(grown, 300 * 1024) << grown << " KiB";
    // The file keeps its own numbers.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("default")));
    const QJsonObject saved = QJsonDocument::fromJson(testutil::readFile(file)).object();
    EXPECT_EQ(saved.value(QStringLiteral("minimum width")).toInt(), 30000);
    // A script's sizes by the attribute path.
    scriptSets(QStringLiteral("posHeadProgram"), QStringLiteral("minimumHeight"), 40000);
    scriptSets(QStringLiteral("posHeadProgram"), QStringLiteral("minimumSize"), QSize(40000, 40000));
    QWidget *program = WidgetBase::findById(QStringLiteral("posHeadProgram"))->qwidget();
    EXPECT_LE(program->minimumHeight(), most.height());
    EXPECT_LE(program->minimumWidth(), most.width());
    host.hide();
}

// A rich text's background picture of a paragraph that passes its check is shown (the text used
// to reach Qt as Qt's writer gives it back, which keeps only the pictures of images, tables and
// cells): the picture's pixels are on the label. The body's is kept as written too, pointing at
// the copy (Qt's label draws no background of a body, not even a colour).
TEST_F(ScreenFilesTest, ACheckedBackgroundPictureOfARichTextIsShown)
{
    const QDir folder(screenDir(QStringLiteral("default")));
    const QString red = folder.filePath(QStringLiteral("red.png"));
    const struct
    {
        QString text;
        bool drawn;
    } cases[] = {
            {QStringLiteral("<p style=\"background-image: url(%1)\">Program</p>").arg(red), true},
            {QStringLiteral("<table><tr><td style=\"background-image: url('%1')\">Program</td></tr></table>").arg(red),
             true},
            {QStringLiteral("<html><body background=\"%1\"><p>Program</p></body></html>").arg(red), false},
            {QStringLiteral("<body style=\"background-image: url('%1')\">Program</body>").arg(red), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        shippedScreenWith({{QStringLiteral("posHeadProgram"), c.text}}, QByteArray());
        ASSERT_TRUE(testutil::writeFile(red, pngOfColour(8, 8, QColor(255, 0, 0))));
        messages.clear();
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_NE(m.rootLayout(), nullptr);
        host.resize(1280, 800);
        host.show();
        auto *label = dynamic_cast<QLabel *>(WidgetBase::findById(QStringLiteral("posHeadProgram"))->qwidget());
        EXPECT_TRUE(label->text().contains(QStringLiteral("kestrin-sheet-"))) << qPrintable(label->text());
        EXPECT_FALSE(label->text().contains(red));
        if (c.drawn) {
            EXPECT_GT(colourPixels(label->grab().toImage(), QColor(255, 0, 0)), 20) << qPrintable(label->text());
        }
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        EXPECT_EQ(ScreenCopyBudget::screenPixels(m.rootLayout()), 64);
        host.hide();
        manager.reset();
    }
}

// A colors.css saved with a byte-order mark was read as Latin-1, and Qt's parser dropped the whole
// sheet at the mark: every widget of the screen unstyled, nothing said. The file says its encoding:
// it is read in it, past the mark, and styles the screen as the same sheet without it does.
TEST_F(ScreenFilesTest, AStyleSheetWithAByteOrderMarkIsReadInItsEncoding)
{
    const QByteArray rule = "[id=\"posHeadAxis\"] { qproperty-text: \"Styled \xc3\xa9\"; }\n";
    const auto utf16 = [](const QByteArray &utf8, bool little) {
        const QString text = QString::fromUtf8(utf8);
        QByteArray out(little ? "\xff\xfe" : "\xfe\xff");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xff);
            const char hi = char(c.unicode() >> 8);
            out += little ? QByteArray(1, lo) + hi : QByteArray(1, hi) + lo;
        }
        return out;
    };
    const struct
    {
        const char *name;
        QByteArray file;
        QString shown;
    } cases[] = {
            {"UTF-8 with its mark", QByteArray("\xef\xbb\xbf") + rule, QStringLiteral("Styled \u00e9")},
            {"UTF-16 little-endian", utf16(rule, true), QStringLiteral("Styled \u00e9")},
            {"UTF-16 big-endian", utf16(rule, false), QStringLiteral("Styled \u00e9")},
            // Without a mark, as Qt reads a sheet file: Latin-1.
            {"no mark", rule, QStringLiteral("Styled \u00c3\u00a9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shippedScreenWith({}, QByteArray());
        const QString colors = screenColorsPath(QStringLiteral("default"));
        ASSERT_TRUE(testutil::writeFile(colors, c.file));
        ScreenManager &m = makeManager();
        m.executeScreen(true);
        ASSERT_NE(m.rootLayout(), nullptr);
        host.show();
        host.grab();
        EXPECT_EQ(labelText("posHeadAxis"), c.shown);
        host.hide();
        manager.reset();
    }
}

namespace {

// A widget that looks pictures up by name as it paints, as a widget of the screen drawing a picture
// it was told by name does: Qt's work for that widget.
class PaintsByName : public QWidget
{
public:
    using QWidget::QWidget;
    // Runs the looks inside the widget's painting (a paint event delivered to it, as any repaint).
    void paintWith(std::function<void()> looks)
    {
        m_looks = std::move(looks);
        grab();
        m_looks = nullptr;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_looks)
            m_looks();
    }

private:
    std::function<void()> m_looks;
};

// Whether Qt decodes the picture by its name (the size of what a reader of the file reads).
QSize sizeReadFrom(const QString &name)
{
    const QImage image = QImageReader(name).read();
    return image.isNull() ? QSize() : image.size();
}

} // namespace

// Under the checks, whichever way Qt is told a name on the window's thread while a screen manager
// lives (a label's document, a pixmap, an icon, an image reader, a widget's own sheet set past the
// checks, a plain QFile): a FIFO, a link to a device and /proc/self/fd/0 are never opened, by
// anyone. While Qt works for the screen's widgets (here the painting of a widget of the screen), a
// picture past what the screen's pictures leave is never decoded, nor one whose size its header
// does not give; each file takes its pixels once until the next screen, the same file unchanged
// not again. Each refusal is said once. The same names opened as the program's or the operator's
// own (outside the screen's work, on another thread, in a reading of the program's own) are read
// as ever, a text that mentions "<svg" too; writing a picture is never refused.
TEST_F(ScreenFilesTest, TheGuardOpensNoDeviceAndDecodesNoPicturePastTheBudgetByAnyName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeUnblocker unblocker(fifo);
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString big = dir.filePath(QStringLiteral("big6000.png"));
    ASSERT_TRUE(testutil::writeFile(big, pngOf(6000, 6000)));
    const QString lying = dir.filePath(QStringLiteral("lying.png"));
    ASSERT_TRUE(testutil::writeFile(lying, pngHeaderOnly(20000, 20000)));
    const QString svg = dir.filePath(QStringLiteral("bomb.dat"));
    ASSERT_TRUE(testutil::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" "
                                         "height=\"100000\"><rect width=\"100000\" height=\"100000\"/></svg>"));
    const QString half = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(testutil::writeFile(half, pngOf(2048, 2048)));
    const QString otherHalf = dir.filePath(QStringLiteral("otherhalf.png"));
    ASSERT_TRUE(testutil::writeFile(otherHalf, pngOf(2048, 2048)));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(testutil::writeFile(small, pngOf(16, 16)));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testutil::writeFile(text, "BM not a picture\n"));
    const QByteArray program = "(logo engraved from <svg width=\"40 mm\" height=\"20 mm\"> by a converter)\nG0 X0\n";
    const QString gcode = dir.filePath(QStringLiteral("logo.ngc"));
    ASSERT_TRUE(testutil::writeFile(gcode, program));

    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_NE(m.rootLayout(), nullptr);
    messages.clear();
    host.resize(800, 600);
    host.show();
    auto *probe = new PaintsByName(m.screenWidget());
    probe->resize(20, 20);
    probe->show();

    // Not regular: refused at once, for reading and for writing, inside the screen's work and
    // outside it; what the system says of the name stays (a FIFO exists and is no file).
    const auto notOpened = [](const QString &name) {
        SCOPED_TRACE(name.toStdString());
        QFile file(name);
        EXPECT_FALSE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFileInfo(name).exists());
        EXPECT_FALSE(QFileInfo(name).isFile());
        EXPECT_TRUE(QPixmap(name).isNull());
    };
    for (const QString &name : {fifo, zero, QStringLiteral("/proc/self/fd/0")}) {
        notOpened(name);
        probe->paintWith([&] { notOpened(name); });
    }
    EXPECT_FALSE(boundedfile::check(fifo) == boundedfile::Status::Ok);
    EXPECT_EQ(boundedfile::read(fifo, 1024).status, boundedfile::Status::NotRegular);
    // Qt's own routes for widgets of the screen, none of them through the screen's checks.
    auto *label = new QLabel(m.screenWidget());
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<img src=\"%1\"><p style=\"background-image: url(%2)\">x</p>").arg(fifo, zero));
    label->show();
    auto *styled = new QLabel(QStringLiteral("styled"), m.screenWidget());
    styled->setStyleSheet(
            QStringLiteral("QLabel { background-image: url(%1); qproperty-pixmap: url(%2); }").arg(fifo, zero));
    styled->show();
    probe->paintWith([&] {
        QTextDocument document;
        document.setMarkdown(QStringLiteral("![a](%1) ![b](%2)").arg(fifo, big));
        document.size();
        EXPECT_TRUE(QIcon(fifo).pixmap(16, 16).isNull());
    });
    host.grab();
    EXPECT_FALSE(unblocker.unblocked()) << "Qt opened the FIFO";

    // For the screen: pictures past the budget, and of a kind whose size is not in the header, are
    // not decoded. A text that Qt's readers would take for an SVG is not read for the screen either.
    probe->paintWith([&] {
        for (const QString &name : {big, lying, svg}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(QPixmap(name).isNull());
            EXPECT_TRUE(QImageReader(name).read().isNull());
            EXPECT_TRUE(QFileInfo(name).isFile());
        }
        EXPECT_FALSE(QFile(gcode).open(QIODevice::ReadOnly));
    });
    // One file of half the budget, looked for four times: one decoding's pixels. Another file of
    // half the budget takes the rest; past that a small one is refused, and so is the first file
    // once it has changed (a new picture), while it is written over all the same.
    probe->paintWith([&] {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(sizeReadFrom(half), QSize(2048, 2048)) << k;
        EXPECT_EQ(sizeReadFrom(otherHalf), QSize(2048, 2048));
        EXPECT_EQ(sizeReadFrom(small), QSize());
        EXPECT_EQ(sizeReadFrom(half), QSize(2048, 2048));
    });
    ASSERT_TRUE(testutil::writeFile(half, pngOf(2048, 2049)));
    probe->paintWith([&] {
        EXPECT_EQ(sizeReadFrom(half), QSize());
        QFile over(half);
        EXPECT_TRUE(over.open(QIODevice::WriteOnly));
    });
    // A file that is no picture is read for the screen as ever.
    probe->paintWith([&] {
        QFile notes(text);
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
        EXPECT_EQ(notes.readAll(), QByteArray("BM not a picture\n"));
    });

    // The program's and the operator's own: outside the screen's work, in a reading of the
    // program's own inside it (a whole-file read of the program's too), and on another thread.
    EXPECT_EQ(QImageReader(big).size(), QSize(6000, 6000));
    EXPECT_TRUE(QImageReader(svg).canRead());
    {
        QFile file(gcode);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), program);
    }
    EXPECT_EQ(sizeReadFrom(small), QSize(16, 16));
    probe->paintWith([&] {
        const boundedfile::CheckedReading operatorsPicture;
        EXPECT_EQ(QImageReader(big).size(), QSize(6000, 6000));
    });
    probe->paintWith([&] { EXPECT_EQ(boundedfile::read(gcode, 1024).bytes, program); });
    QSize fromThread;
    std::thread([&] { fromThread = QImageReader(big).read().size(); }).join();
    EXPECT_EQ(fromThread, QSize(6000, 6000));

    // Each said once, after the call that met it.
    QCoreApplication::processEvents();
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QString unsized = QStringLiteral("It is a picture whose size cannot be read before it is decoded (only "
                                           "PNG, JPEG, BMP, GIF and PNM are read).");
    const auto past = [](int width, int height) {
        return QStringLiteral("Qt would decode its %1 x %2 pixels, past what the screen's other pictures leave of "
                              "the limit of 8388608 pixels (4096 x 2048).")
                .arg(width)
                .arg(height);
    };
    for (const QString &expected :
         {guardSays(fifo, notRegular), guardSays(zero, notRegular), guardSays(svg, unsized), guardSays(gcode, unsized),
          guardSays(big, past(6000, 6000)), guardSays(small, past(16, 16)), guardSays(half, past(2048, 2049))})
        EXPECT_EQ(messages.count(expected), 1) << qPrintable(expected) << "\n" << qPrintable(messages.join('\n'));
    host.hide();
}

// The screen's work is the work of the events Qt delivers for the screen's widgets, each on its
// own: a click on a screen's button is the operator's (it may open a file or a dialog), and inside
// a dialog it opens, the dialog's painting is the program's while a painting of the screen's is the
// screen's; a nested event loop inside the screen's work delivers the program's events as the
// program's, and the work is the screen's again once the loop returns. The screen manager's
// and a script's own handing of styles to Qt is the screen's work too, and a reading of the
// program's own set aside inside it.
TEST_F(ScreenFilesTest, TheScreensWorkIsEachEventQtDeliversForTheScreenAndNoMore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Past the screen's budget alone.
    const QString big = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(testutil::writeFile(big, pngOf(3000, 3000)));
    ASSERT_TRUE(KestrinApplication::deliveriesTold()) << "the test program makes the program's application object";

    ScreenManager &m = makeManager();
    m.executeScreen(true);
    ASSERT_NE(m.rootLayout(), nullptr);
    host.resize(800, 600);
    host.show();
    auto *probe = new PaintsByName(m.screenWidget());
    probe->resize(20, 20);
    probe->show();
    const QSize whole(3000, 3000);

    // A click on a screen's button: the operator's own, and so is the dialog it opens, but not
    // a painting of the screen's meanwhile.
    auto *button = new QPushButton(QStringLiteral("Open"), m.screenWidget());
    button->show();
    QSize inClick, inDialog, screenInDialog(1, 1);
    QObject::connect(button, &QPushButton::clicked, [&] {
        inClick = QImageReader(big).size();
        QDialog dialog;
        auto *picture = new PaintsByName(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            picture->paintWith([&] { inDialog = QImageReader(big).size(); });
            probe->paintWith([&] { screenInDialog = QImageReader(big).size(); });
            dialog.accept();
        });
        dialog.exec();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(inClick, whole);
    EXPECT_EQ(inDialog, whole);
    EXPECT_EQ(screenInDialog, QSize());

    // A nested event loop inside the screen's work (the screen manager's build turns the event
    // loop every so many widgets): the events it delivers decide for themselves.
    QSize before(1, 1), nested, dialogNested, after(1, 1), screenNested(1, 1);
    {
        const ScreenOpenGuard::ScreenWork forTheScreen;
        before = QImageReader(big).size();
        QDialog dialog;
        auto *picture = new PaintsByName(&dialog);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            nested = QImageReader(big).size();
            picture->paintWith([&] { dialogNested = QImageReader(big).size(); });
            probe->paintWith([&] { screenNested = QImageReader(big).size(); });
            loop.quit();
        });
        loop.exec();
        after = QImageReader(big).size();
    }
    EXPECT_EQ(before, QSize());
    EXPECT_EQ(nested, whole);
    EXPECT_EQ(dialogNested, whole);
    EXPECT_EQ(screenNested, QSize());
    EXPECT_EQ(after, QSize());

    // The screen's work begun inside a reading of the program's own is the screen's.
    {
        const boundedfile::CheckedReading own;
        EXPECT_EQ(QImageReader(big).size(), whole);
        QSize inPainting(1, 1);
        probe->paintWith([&] { inPainting = QImageReader(big).size(); });
        EXPECT_EQ(inPainting, QSize());
        const ScreenOpenGuard::ScreenWork forTheScreen;
        EXPECT_EQ(QImageReader(big).size(), QSize());
    }
    // A style sheet the screen's widget is given: Qt opens what it names as it styles it, as the
    // screen's work, whoever gives it (here no check rewrote it).
    auto *styled = new QLabel(m.screenWidget());
    styled->ensurePolished();
    {
        const ScreenOpenGuard::ScreenWork forTheScreen;
        styled->setStyleSheet(QStringLiteral("QLabel { qproperty-pixmap: url(%1); }").arg(big));
    }
    EXPECT_TRUE(styled->pixmap(Qt::ReturnByValue).isNull());
    auto *own = new QLabel;
    own->setStyleSheet(QStringLiteral("QLabel { qproperty-pixmap: url(%1); }").arg(big));
    own->ensurePolished();
    EXPECT_EQ(own->pixmap(Qt::ReturnByValue).size(), whole);
    delete own;
    host.hide();
}
