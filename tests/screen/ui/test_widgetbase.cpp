#include "screen/layoutorganizer.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "screentestwidgets.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSplitter>
#include <QStyle>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

class WidgetBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
    }
    void TearDown() override { WidgetBase::clearIdMap(); }
};

TEST_F(WidgetBaseTest, GeometryTextIsTheStreamedRectInBase64)
{
    EXPECT_EQ(WidgetBase::encodeGeometry(QRect(10, 20, 100, 30)), QStringLiteral("AAAACgAAABQAAABtAAAAMQ=="));

    struct Case
    {
        QString text;
        QRect rect;
    };
    const int big = QWIDGETSIZE_MAX;
    const Case cases[] = {
            {QStringLiteral("AAAACgAAABQAAABtAAAAMQ=="), QRect(10, 20, 100, 30)},
            {QString(), QRect(QPoint(0, 0), QPoint(0, 0))},
            // only left and top present: right and bottom read as 0
            {QString::fromLatin1(QByteArray("\0\0\0\x05\0\0\0\x06", 8).toBase64()), QRect(QPoint(5, 6), QPoint(0, 0))},
            {QStringLiteral("not base64 at all!"), WidgetBase::decodeGeometry(QStringLiteral("not base64 at all!"))},
            // extreme coordinates are kept within the widget size limit, so width never overflows
            {QString::fromLatin1(QByteArray("\x80\0\0\0\0\0\0\0\x7f\xff\xff\xff\0\0\0\0", 16).toBase64()),
             QRect(QPoint(-big, 0), QPoint(big, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(WidgetBase::decodeGeometry(c.text), c.rect);
    }
    // Round trip of arbitrary rectangles.
    for (int i = 0; i < 200; ++i) {
        const QRect r(i * 37 - 3000, 5000 - i * 11, 1 + i * 7, 1 + (i * 13) % 900);
        EXPECT_EQ(WidgetBase::decodeGeometry(WidgetBase::encodeGeometry(r)), r);
    }
}

TEST_F(WidgetBaseTest, IdsTakeTheLowestFreeNumberOfTheirPrefix)
{
    auto a = std::make_unique<TestScreenWidget>();
    auto b = std::make_unique<TestScreenWidget>();
    auto c = std::make_unique<TestScreenWidget>();
    EXPECT_EQ(a->getId(), QStringLiteral("TestScreenWidget_1"));
    EXPECT_EQ(c->getId(), QStringLiteral("TestScreenWidget_3"));
    b.reset(); // a destroyed widget's id is free at once
    TestScreenWidget d;
    EXPECT_EQ(d.getId(), QStringLiteral("TestScreenWidget_2"));

    // An id held by another widget is refused and nothing changes.
    EXPECT_FALSE(d.setId(QStringLiteral("TestScreenWidget_1")));
    EXPECT_EQ(d.getId(), QStringLiteral("TestScreenWidget_2"));
    EXPECT_EQ(d.text(0), QStringLiteral("TestScreenWidget_2"));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("TestScreenWidget_1")), a.get());
    EXPECT_EQ(WidgetBase::idMapSize(), 3);
    // Its own current id is always accepted; a free one moves it.
    EXPECT_TRUE(d.setId(QStringLiteral("TestScreenWidget_2")));
    EXPECT_TRUE(d.setId(QStringLiteral("spindleLabel")));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("spindleLabel")), &d);
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("TestScreenWidget_2")), nullptr);
    EXPECT_EQ(d.text(0), QStringLiteral("spindleLabel"));

    // A screen load clears the map: the next widget takes number 1 again although the old ones live.
    WidgetBase::clearIdMap();
    TestScreenWidget e;
    EXPECT_EQ(e.getId(), QStringLiteral("TestScreenWidget_1"));
    // The base prefix of widgets that keep the base's allocation.
    PlainWidgetItem p;
    EXPECT_EQ(p.getId(), QStringLiteral("WidgetBase_1"));
}

TEST_F(WidgetBaseTest, FromJsonIdRules)
{
    TestScreenWidget holder;
    ASSERT_TRUE(holder.setId(QStringLiteral("taken")));

    TestScreenWidget dup; // a duplicate id in a file: the widget keeps its fresh id
    dup.initJson();
    dup.fromJson(QJsonObject{{"id", "taken"}});
    EXPECT_EQ(dup.getId(), QStringLiteral("TestScreenWidget_1"));

    TestScreenWidget numeric; // an id that is no string: a fresh id
    numeric.initJson();
    ASSERT_TRUE(numeric.setId(QStringLiteral("x")));
    numeric.fromJson(QJsonObject{{"id", 12}});
    EXPECT_EQ(numeric.getId(), QStringLiteral("TestScreenWidget_2"));

    TestScreenWidget named;
    named.initJson();
    named.fromJson(QJsonObject{{"id", "feedLabel"}});
    EXPECT_EQ(named.getId(), QStringLiteral("feedLabel"));
    EXPECT_EQ(named.property("id").toString(), QStringLiteral("feedLabel"));
}

TEST_F(WidgetBaseTest, InitJsonWritesTheCommonDefaults)
{
    TestScreenWidget w;
    w.QWidget::setGeometry(QRect(3, 4, 50, 60));
    w.setContentsMargins(1, 2, 3, 4);
    w.initJson();
    const QJsonObject j = w.toJson();
    EXPECT_EQ(j.value("typeStr").toString(), QStringLiteral("TestScreenWidget"));
    EXPECT_EQ(j.value("id").toString(), QStringLiteral("TestScreenWidget_1"));
    EXPECT_EQ(j.value("group").toString(), QString());
    EXPECT_TRUE(j.value("group").isString());
    EXPECT_EQ(j.value("css").toString(), QString());
    EXPECT_EQ(WidgetBase::decodeGeometry(j.value("geometry").toString()), QRect(3, 4, 50, 60));
    EXPECT_EQ(j.value("blockKeyEvents"), QJsonValue(false));
    EXPECT_EQ(j.value("horizontal size policy").toInt(), static_cast<int>(QSizePolicy::Preferred));
    EXPECT_EQ(j.value("vertical size policy").toInt(), static_cast<int>(QSizePolicy::Preferred));
    EXPECT_EQ(j.value("minimum width").toInt(-1), 0);
    EXPECT_EQ(j.value("minimum height").toInt(-1), 0);
    EXPECT_EQ(j.value("left margin").toInt(), 1);
    EXPECT_EQ(j.value("top margin").toInt(), 2);
    EXPECT_EQ(j.value("right margin").toInt(), 3);
    EXPECT_EQ(j.value("bottom margin").toInt(), 4);
    EXPECT_EQ(w.text(1), QStringLiteral("TestScreenWidget"));

    TestScreenWidget blocking(nullptr, true);
    blocking.initJson();
    EXPECT_EQ(blocking.toJson().value("blockKeyEvents"), QJsonValue(true));
    EXPECT_TRUE(blocking.getBlockKeyEvents());

    // No widget side: geometry "" and nothing of policies, sizes or margins.
    PlainWidgetItem plain;
    plain.initJson();
    const QJsonObject pj = plain.toJson();
    EXPECT_EQ(pj.value("geometry"), QJsonValue(QString()));
    EXPECT_FALSE(pj.contains("horizontal size policy"));
    EXPECT_FALSE(pj.contains("left margin"));
    plain.setGeometry(QRect(1, 1, 5, 5));
    plain.setMinimumWidth(5);
    EXPECT_EQ(plain.toJson(), pj);
}

TEST_F(WidgetBaseTest, FromJsonAppliesAndStoresTheCommonKeys)
{
    struct Case
    {
        const char *name;
        QJsonObject in;
        const char *key;
        QJsonValue stored;
        std::function<bool(const QWidget &)> applied;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
            {"policy 2 becomes Ignored",
             {{"horizontal size policy", 2}},
             "horizontal size policy",
             13,
             [](const QWidget &w) {
                 return w.sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
             }},
            {"policy 7 kept",
             {{"vertical size policy", 7}},
             "vertical size policy",
             7,
             [](const QWidget &w) {
                 return w.sizePolicy().verticalPolicy() == QSizePolicy::Expanding;
             }},
            {"policy NaN-like infinity is Ignored",
             {{"vertical size policy", inf}},
             "vertical size policy",
             13,
             [](const QWidget &w) {
                 return w.sizePolicy().verticalPolicy() == QSizePolicy::Ignored;
             }},
            {"minimum width truncated",
             {{"minimum width", 10.7}},
             "minimum width",
             10,
             [](const QWidget &w) {
                 return w.minimumWidth() == 10;
             }},
            {"negative minimum height clamped",
             {{"minimum height", -5}},
             "minimum height",
             0,
             [](const QWidget &w) {
                 return w.minimumHeight() == 0;
             }},
            {"huge minimum width clamped",
             {{"minimum width", 1e300}},
             "minimum width",
             QWIDGETSIZE_MAX,
             [](const QWidget &) {
                 return true;
             }},
            {"left margin",
             {{"left margin", 7.9}},
             "left margin",
             7,
             [](const QWidget &w) {
                 return w.contentsMargins().left() == 7;
             }},
            {"bottom margin keeps the others",
             {{"bottom margin", 4}, {"top margin", 2}},
             "bottom margin",
             4,
             [](const QWidget &w) {
                 return w.contentsMargins() == QMargins(0, 2, 0, 4);
             }},
            {"empty geometry is a point at the origin",
             {{"geometry", ""}},
             "geometry",
             WidgetBase::encodeGeometry(QRect(0, 0, 1, 1)),
             [](const QWidget &w) {
                 return w.geometry() == QRect(0, 0, 1, 1);
             }},
            {"group",
             {{"group", "g1"}},
             "group",
             "g1",
             [](const QWidget &w) {
                 return w.property("group").toString() == QLatin1String("g1");
             }},
            {"wrong type ignored",
             {{"css", 5}},
             "css",
             "",
             [](const QWidget &) {
                 return true;
             }},
            {"blockKeyEvents",
             {{"blockKeyEvents", true}},
             "blockKeyEvents",
             true,
             [](const QWidget &) {
                 return true;
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WidgetBase::clearIdMap();
        TestScreenWidget w;
        w.initJson();
        w.fromJson(c.in);
        EXPECT_EQ(w.toJson().value(QLatin1String(c.key)), c.stored);
        EXPECT_TRUE(c.applied(w));
    }

    // The stored geometry follows what the widget took, not the argument.
    TestScreenWidget limited;
    limited.setMinimumSize(40, 40);
    limited.initJson();
    limited.fromJson(QJsonObject{{"geometry", WidgetBase::encodeGeometry(QRect(5, 6, 10, 10))}});
    EXPECT_EQ(WidgetBase::decodeGeometry(limited.toJson().value("geometry").toString()), QRect(5, 6, 40, 40));
}

// Qt grows a widget to a minimum size larger than it is; a description without a geometry (a
// button written by hand, or one the editor never moved) was saved with the size from before, so
// the next load held that stored size to the minimum and the screen saved differently each time.
TEST_F(WidgetBaseTest, AMinimumSizeThatGrowsTheWidgetIsTheStoredGeometryAndSurvivesASave)
{
    struct Case
    {
        const char *name;
        QJsonObject in;
    };
    const Case cases[] = {
            {"minimum height above the text's height", {{"minimum height", 44}, {"text", "Start"}}},
            {"minimum width above the text's width", {{"minimum width", 400}, {"text", "Start"}}},
            {"both, with a size policy",
             {{"minimum width", 300}, {"minimum height", 90}, {"horizontal size policy", 7}}},
            {"a minimum below the size grows nothing", {{"minimum height", 17}, {"text", "Start"}}},
            {"a stored geometry smaller than the minimum",
             {{"minimum height", 44}, {"geometry", WidgetBase::encodeGeometry(QRect(2, 3, 60, 10))}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WidgetBase::clearIdMap();
        std::unique_ptr<QWidget> first(WidgetFactory().createWidget(QStringLiteral("ToolButton"), nullptr, c.in));
        auto *firstBase = dynamic_cast<WidgetBase *>(first.get());
        ASSERT_TRUE(firstBase);
        const QJsonObject saved = firstBase->toJson();
        EXPECT_EQ(WidgetBase::decodeGeometry(saved.value("geometry").toString()), first->geometry());
        EXPECT_GE(first->height(), first->minimumHeight());
        EXPECT_GE(first->width(), first->minimumWidth());

        first.reset();
        WidgetBase::clearIdMap();
        std::unique_ptr<QWidget> second(WidgetFactory().createWidget(QStringLiteral("ToolButton"), nullptr, saved));
        EXPECT_EQ(second->geometry(), WidgetBase::decodeGeometry(saved.value("geometry").toString()));
        EXPECT_EQ(dynamic_cast<WidgetBase *>(second.get())->toJson(), saved);
    }

    // The editor's setter likewise: a widget that grows stores its new geometry, one that does not
    // keeps the stored one, and a setter without the store write leaves the store alone.
    TestScreenWidget w;
    w.QWidget::setGeometry(QRect(5, 6, 30, 20));
    w.initJson();
    w.WidgetBase::setMinimumHeight(50);
    EXPECT_EQ(WidgetBase::decodeGeometry(w.toJson().value("geometry").toString()), QRect(5, 6, 30, 50));
    w.WidgetBase::setMinimumWidth(10);
    EXPECT_EQ(WidgetBase::decodeGeometry(w.toJson().value("geometry").toString()), QRect(5, 6, 30, 50));
    const QJsonObject before = w.toJson();
    w.WidgetBase::setMinimumWidth(80, false);
    EXPECT_EQ(w.width(), 80);
    EXPECT_EQ(w.toJson(), before);
}

// The factory makes every widget with the minimum size 16 x 16; a description without a minimum
// size keeps it. The store said 0 all the same, so the saved screen read back with other minimums:
// a scroll area (whose own minimum is larger) took more room, and the splitter beside it scaled
// its panes to what was left, saving other pane sizes each time.
TEST_F(WidgetBaseTest, AMinimumSizeTheDescriptionLeavesOutIsTheOneSavedAndSurvivesALoad)
{
    struct Case
    {
        const char *name;
        QJsonObject in;
        QSize minimum;
    };
    const Case cases[] = {
            {"a leaf without minimum keys", {{"typeStr", "Label"}, {"text", "X"}}, QSize(16, 16)},
            {"a container without minimum keys", {{"typeStr", "ScrollArea"}}, QSize(16, 16)},
            {"a layout without minimum keys", {{"typeStr", "Vertical Layout"}}, QSize(16, 16)},
            {"only the width given", {{"typeStr", "Label"}, {"minimum width", 40}}, QSize(40, 16)},
            {"a minimum of 0 given", {{"typeStr", "Label"}, {"minimum width", 0}, {"minimum height", 0}}, QSize(0, 0)},
            {"a minimum that is no number", {{"typeStr", "Frame"}, {"minimum height", "tall"}}, QSize(16, 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString type = c.in.value("typeStr").toString();
        WidgetBase::clearIdMap();
        std::unique_ptr<QWidget> first(WidgetFactory().createWidget(type, nullptr, c.in));
        EXPECT_EQ(first->minimumSize(), c.minimum);
        const QJsonObject saved = dynamic_cast<WidgetBase *>(first.get())->toJson();
        EXPECT_EQ(saved.value("minimum width").toInt(-1), c.minimum.width());
        EXPECT_EQ(saved.value("minimum height").toInt(-1), c.minimum.height());
        first.reset();
        WidgetBase::clearIdMap();
        std::unique_ptr<QWidget> second(WidgetFactory().createWidget(type, nullptr, saved));
        EXPECT_EQ(second->minimumSize(), c.minimum);
        EXPECT_EQ(dynamic_cast<WidgetBase *>(second.get())->toJson(), saved);
    }
    // The editor's palette makes a widget from no description at all: it saves the minimum it shows.
    WidgetBase::clearIdMap();
    std::unique_ptr<QWidget> dropped(WidgetFactory().createWidget(QStringLiteral("Label"), nullptr, QJsonObject()));
    const QJsonObject droppedSave = dynamic_cast<WidgetBase *>(dropped.get())->toJson();
    EXPECT_EQ(droppedSave.value("minimum width").toInt(-1), 16);
    EXPECT_EQ(droppedSave.value("minimum height").toInt(-1), 16);
}

// A screen shown at a screen's size, more than its height holds: tabs, a splitter of two consoles
// and a scroll area whose "layout" key is misspelled, none with a minimum size. Saved, read again
// and saved once more, the splitter's pane sizes (scaled to the room the others leave it) come
// back unchanged.
TEST_F(WidgetBaseTest, ASplitterBesideAScrollAreaSavesTheSamePaneSizesAfterALoad)
{
    const QByteArray file = R"({"typeStr":"Vertical Layout","id":"root","children":[
        {"typeStr":"TabWidget","id":"tabs","position":0,"children":[{"typeStr":"TabWidgetFrame","id":"page1",
            "layout type":2,"layout":{"typeStr":"Vertical Layout","id":"pl","children":[{"typeStr":"OffsetTable","id":"offsets"}]}}]},
        {"typeStr":"Splitter","id":"split","position":1,"widgets":{"widgets":[
            {"typeStr":"PythonConsole","id":"c1","position":0},{"typeStr":"PythonConsole","id":"c2","position":1}],
            "sizes":[100,200]}},
        {"typeStr":"ScrollArea","id":"scroll","position":2,"layout type":1,"layEut":{"typeStr":"Horizontal Layout",
            "id":"sl","children":[{"typeStr":"AnalogIOControl","id":"aio"},{"typeStr":"DigitalIOControl","id":"dio"}]}}]})";
    const QJsonObject screen = QJsonDocument::fromJson(file).object();
    ASSERT_FALSE(screen.isEmpty());
    QWidget host;
    host.resize(1024, 700);
    const auto buildAndSave = [&host](const QJsonObject &description, QList<int> *paneSizes) {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        std::unique_ptr<QWidget> root(WidgetFactory().createWidget("Vertical Layout", &host, description));
        dynamic_cast<LayoutOrganizer *>(root.get())->setEditMode(false);
        root->resize(host.size());
        host.show();
        root->show();
        (void)host.grab(); // painted, as the operator sees it: every layout has settled
        *paneSizes = root->findChild<QSplitter *>()->sizes();
        return dynamic_cast<WidgetBase *>(root.get())->toJson();
    };
    QList<int> firstSizes;
    QList<int> secondSizes;
    const QJsonObject firstSave = buildAndSave(screen, &firstSizes);
    const QJsonObject secondSave = buildAndSave(firstSave, &secondSizes);
    ASSERT_EQ(firstSizes.size(), 2);
    EXPECT_GT(firstSizes.at(0), 0);
    EXPECT_EQ(secondSizes, firstSizes);
    EXPECT_TRUE(secondSave == firstSave) << "first save:\n"
                                         << QJsonDocument(firstSave).toJson().toStdString() << "second save:\n"
                                         << QJsonDocument(secondSave).toJson().toStdString();
}

TEST_F(WidgetBaseTest, SettersWriteTheStoreOnlyWhenAsked)
{
    TestScreenWidget w;
    w.initJson();
    const QJsonObject before = w.toJson();
    w.WidgetBase::setGeometry(QRect(1, 2, 30, 40), false);
    w.WidgetBase::setMinimumWidth(25, false);
    w.setGroup(QStringLiteral("scriptGroup"), false);
    EXPECT_EQ(w.minimumWidth(), 25);
    EXPECT_EQ(w.geometry(), QRect(1, 2, 30, 40));
    EXPECT_EQ(w.toJson(), before);
    w.WidgetBase::setMinimumWidth(34);
    EXPECT_EQ(w.toJson().value("minimum width").toInt(), 34);
}

TEST_F(WidgetBaseTest, TreeOrderIsRowsTopToBottomThenLeftToRight)
{
    TestScreenWidget a, b;
    a.QWidget::setGeometry(QRect(0, 0, 10, 10));   // centre (5, 5)
    b.QWidget::setGeometry(QRect(100, 2, 10, 10)); // centre (105, 7): 2 px lower, same row
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b.QWidget::setGeometry(QRect(100, -3, 10, 10)); // centre (105, 2): 3 px higher, an earlier row
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
}

TEST_F(WidgetBaseTest, DestroyedWidgetLeavesTheRouterAndTheIdMap)
{
    auto &router = ValueChangedWithArgumentManager::getInstance();
    auto w = std::make_unique<TestScreenWidget>();
    router.registerParamInput(w.get(), QStringLiteral("text"), 5, [](const Param &) {});
    router.registerIoPinInput(w.get(), QStringLiteral("value"), IOPinDescriptor(), [](const IOPinDescVal &) {});
    w.reset();
    EXPECT_EQ(router.paramBindingCount(), 0);
    EXPECT_EQ(router.ioPinBindingCount(), 0);
    EXPECT_EQ(WidgetBase::idMapSize(), 0);
}

} // namespace
