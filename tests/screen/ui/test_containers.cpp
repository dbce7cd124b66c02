// The frame, the tab page and their common container part: the layout they hold, its changes
// and its description, the frame's look, the page's title.
#include "screen/engineuiadapter.h"
#include "screen/frame.h"
#include "screen/tabwidgetframe.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "valuewidgettestutil.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace containertest {

using valuewidgettest::WidgetMakerScope;

// Gives each test an empty id map, the containers' own interim layouts and an adapter without an
// engine. The helpers look at a container from two sides: placedIds() reads the layout and
// treeChildIds() the tree item. Tests compare both, because a change of layout has to keep the two
// in step.
class ContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        // These tests look at the containers' own interim layouts; the widget factory installs the
        // screen layouts again when it next builds a widget.
        innerlayouts::reset();
        // Placed widgets read their bound values from an adapter without an engine.
        adapter = std::make_unique<EngineUiAdapter>(nullptr, nullptr);
        InputBinding::useAdapter(adapter.get());
    }
    void TearDown() override
    {
        // The binding was given a bare pointer, so it is detached before the adapter is destroyed.
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        WidgetBase::clearIdMap();
    }

    // Owned by the fixture so that it outlives the widgets created in a test body.
    std::unique_ptr<EngineUiAdapter> adapter;

    // Lists the ids in the layout's own order. The result is empty both for a layout without
    // widgets and for a missing or different kind of layout, so an empty list alone does not prove
    // that a layout exists. Placed widgets must derive from WidgetBase, as Dial and CheckBox do.
    static QStringList placedIds(LayoutContainer &c)
    {
        QStringList ids;
        auto *layout = dynamic_cast<InterimLayout *>(c.getLayout());
        if (!layout)
            return ids;
        for (QWidget *w : layout->widgets())
            ids << dynamic_cast<WidgetBase *>(w)->getId();
        return ids;
    }
    // Column 0 of a child item carries the id of the placed widget.
    static QStringList treeChildIds(QTreeWidgetItem &item)
    {
        QStringList ids;
        for (int i = 0; i < item.childCount(); ++i)
            ids << item.child(i)->text(0);
        return ids;
    }
    // Places two dials in the container's layout.
    static void placeTwoDials(LayoutContainer &c)
    {
        // A fatal assertion leaves only this helper, not the calling test. With a fresh id map the
        // dials become Dial_1 and Dial_2, the names the tests look for afterwards.
        auto *inner = c.innerLayout();
        ASSERT_TRUE(inner);
        inner->addWidgets({new Dial, new Dial});
    }
};

TEST_F(ContainerTest, NewFrameHoldsAFreeLayoutAndStoresTheFrameDefaults)
{
    // Holds Frame_1 for the length of the test, so the next frame has to move on to Frame_2.
    Frame taken;
    Frame frame;
    frame.initJson();
    EXPECT_EQ(frame.getId(), QStringLiteral("Frame_2"));
    const QJsonObject json = frame.toJson();
    EXPECT_EQ(json.value("typeStr").toString(), QStringLiteral("Frame"));
    // The fallback of -1 makes a missing key fail. With the usual fallback of 0, the checks for
    // "mid line width" and "layout type" would pass even if nothing had been stored. The true
    // given to toBool() for "blockKeyEvents" serves the same purpose.
    EXPECT_EQ(json.value("shadow").toInt(-1), 16);
    EXPECT_EQ(json.value("shape").toInt(-1), 2);
    EXPECT_EQ(json.value("line width").toInt(-1), 1);
    EXPECT_EQ(json.value("mid line width").toInt(-1), 0);
    EXPECT_EQ(json.value("layout type").toInt(-1), 0);
    EXPECT_FALSE(json.value("blockKeyEvents").toBool(true));
    EXPECT_EQ(json.value("layout").toObject().value("typeStr").toString(), QStringLiteral("Free Layout"));
    EXPECT_EQ(json.value("layout").toObject().value("children").toArray().size(), 0);
    // The tree item names the layout in column 2.
    auto *layout = dynamic_cast<WidgetBase *>(frame.getLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(frame.text(2), layout->getId());
    EXPECT_TRUE(frame.text(2).startsWith(QLatin1String("FreeBoxLayout_")));
    // A frame is a widget and a tree item at once. The qualified calls pick the tree item's side,
    // since QWidget has a font() of its own.
    EXPECT_EQ(frame.QTreeWidgetItem::data(2, Qt::UserRole).toString(), innerlayouts::iconPathOf(0));
    EXPECT_TRUE(frame.QTreeWidgetItem::font(2).italic());
    EXPECT_EQ(frame.foreground(1).color(), QColor(Qt::darkMagenta));
    // A new id of the layout shows at once.
    ASSERT_TRUE(layout->setId(QStringLiteral("sideLayout")));
    EXPECT_EQ(frame.text(2), QStringLiteral("sideLayout"));
}

TEST_F(ContainerTest, AFrameDescriptionWithoutItsKeysLoadsZeros)
{
    Frame frame;
    frame.initJson();
    // Keys absent from a description load as 0 and do not keep the defaults that initJson()
    // stored: shape and shadow are missing here, so both lose their values.
    frame.fromJson(QJsonObject{{"typeStr", "Frame"}, {"line width", 2.5}, {"mid line width", -4}});
    EXPECT_EQ(frame.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(int(frame.frameShadow()), 0);
    EXPECT_EQ(frame.lineWidth(), 0); // not a whole number
    // The negative width of -4 ends as 0 too.
    EXPECT_EQ(frame.midLineWidth(), 0);
    // The store has to agree with the widget, so all four keys are present and 0; the fallback of
    // -1 would expose a missing one.
    const QJsonObject json = frame.toJson();
    for (const char *key : {"shadow", "shape", "line width", "mid line width"})
        EXPECT_EQ(json.value(key).toInt(-1), 0) << key;
}

TEST_F(ContainerTest, FrameSettersWriteTheStoreOnlyWhenAsked)
{
    Frame frame;
    frame.initJson();
    frame.setLineWidth(3);
    EXPECT_EQ(frame.lineWidth(), 3);
    EXPECT_EQ(frame.getJsonValue("line width").toInt(), 3);
    // With false only the widget changes: it shows 5 while the store stays at the 3 written
    // before.
    frame.setLineWidth(5, false);
    EXPECT_EQ(frame.lineWidth(), 5);
    EXPECT_EQ(frame.getJsonValue("line width").toInt(), 3);
    // The short forms reached by name write the store too (a script's slot call by name).
    ASSERT_TRUE(QMetaObject::invokeMethod(&frame, "setShadow", Q_ARG(QFrame::Shadow, QFrame::Sunken)));
    EXPECT_EQ(frame.frameShadow(), QFrame::Sunken);
    EXPECT_EQ(frame.getJsonValue("shadow").toInt(), 48);
    ASSERT_TRUE(QMetaObject::invokeMethod(&frame, "setShape", Q_ARG(QFrame::Shape, QFrame::Box), Q_ARG(bool, false)));
    EXPECT_EQ(frame.frameShape(), QFrame::Box);
    // The widget is a box now, but the store keeps 2, the shape a new frame starts with.
    EXPECT_EQ(frame.getJsonValue("shape").toInt(), 2);
}

TEST_F(ContainerTest, ChangingTheLayoutKindKeepsThePlacedWidgetsInOrder)
{
    Frame frame;
    frame.initJson();
    placeTwoDials(frame);
    // Kept to tell a layout left in place from one that was rebuilt.
    QWidget *freeLayout = frame.getLayout();
    EXPECT_EQ(treeChildIds(frame), (QStringList{"Dial_1", "Dial_2"}));

    // The current kind changes nothing.
    frame.changeLayout(FreeLayoutKind);
    EXPECT_EQ(frame.getLayout(), freeLayout);

    // One call swaps the layout, moves the dials over and, because of the true, stores the new
    // kind as 2.
    frame.setLayoutType(VerticalLayoutKind, true);
    auto *vertical = dynamic_cast<InterimLayout *>(frame.getLayout());
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->kind(), VerticalLayoutKind);
    EXPECT_EQ(placedIds(frame), (QStringList{"Dial_1", "Dial_2"}));
    EXPECT_EQ(treeChildIds(frame), (QStringList{"Dial_1", "Dial_2"}));
    // The new layout must have become the parent of the dials. As children of the old one they
    // would be destroyed together with it.
    for (QWidget *w : vertical->widgets())
        EXPECT_EQ(w->parentWidget(), vertical);
    EXPECT_EQ(frame.text(2), vertical->getId());
    EXPECT_EQ(frame.QTreeWidgetItem::data(2, Qt::UserRole).toString(), innerlayouts::iconPathOf(2));
    EXPECT_EQ(frame.getJsonValue("layout type").toInt(), 2);
    // The free layout is gone (its id is free again), its widgets live on in the new one.
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("FreeBoxLayout_1")), nullptr);

    // A kind outside 0-4 changes nothing at all: same layout, same widgets, same kind stored.
    for (int bad : {5, -1, 1000}) {
        frame.changeLayout(bad);
        EXPECT_EQ(frame.getLayout(), vertical) << bad;
        EXPECT_EQ(frame.getLayoutType(), VerticalLayoutKind) << bad;
        EXPECT_EQ(placedIds(frame), (QStringList{"Dial_1", "Dial_2"})) << bad;
    }
    // The same rule holds for a description: 9 is ignored without an exception and the stored kind
    // stays 2. An unknown layout name, in contrast, makes fromJson() throw.
    frame.fromJson(QJsonObject{{"layout type", 9}});
    EXPECT_EQ(frame.getLayout(), vertical);
    EXPECT_EQ(frame.getJsonValue("layout type").toInt(), 2);

    // A description without "layout type" and "layout" keeps the layout.
    frame.fromJson(QJsonObject{{"typeStr", "Frame"}});
    EXPECT_EQ(frame.getLayout(), vertical);
}

TEST_F(ContainerTest, TheLayoutDescriptionRoundTripsWithItsChildren)
{
    WidgetMakerScope maker;
    // The dial brings its own id, while the check box has none and receives the automatic
    // CheckBox_1.
    const QJsonObject description{
            {"typeStr", "Frame"},
            {"layout type", 2},
            {"shape", 1},
            {"layout",
             QJsonObject{{"typeStr", "Vertical Layout"},
                         {"children", QJsonArray{QJsonObject{{"typeStr", "Dial"}, {"id", "feedDial"}, {"maximum", 150}},
                                                 QJsonObject{{"typeStr", "CheckBox"}, {"text", "Mist"}}}}}}};
    Frame frame;
    frame.initJson();
    frame.fromJson(description);
    auto *layout = dynamic_cast<InterimLayout *>(frame.getLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->kind(), VerticalLayoutKind);
    EXPECT_EQ(frame.text(2), layout->getId());
    EXPECT_EQ(placedIds(frame), (QStringList{"feedDial", "CheckBox_1"}));
    EXPECT_EQ(treeChildIds(frame), (QStringList{"feedDial", "CheckBox_1"}));
    // The layout is a tree item as well, but the items of placed widgets hang directly under the
    // frame and not under the layout.
    EXPECT_EQ(layout->childCount(), 0);
    // The stored 1 loads as QFrame::Box.
    EXPECT_EQ(frame.frameShape(), QFrame::Box);

    const QJsonObject saved = frame.toJson();
    const QJsonArray children = saved.value("layout").toObject().value("children").toArray();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.at(0).toObject().value("maximum").toInt(), 150);
    EXPECT_EQ(children.at(1).toObject().value("text").toString(), QStringLiteral("Mist"));

    // Loaded again into a new frame, the description comes back the same.
    WidgetBase::clearIdMap();
    // The first frame is still alive and uses the ids in saved. Only because the map was cleared
    // above can this one take "feedDial" and "CheckBox_1" again, without which the children would
    // differ.
    Frame again;
    again.initJson();
    again.fromJson(saved);
    EXPECT_EQ(again.toJson().value("layout").toObject().value("children"),
              saved.value("layout").toObject().value("children"));
}

TEST_F(ContainerTest, ALayoutThatCannotBeBuiltLeavesTheOldOneAndPassesTheFailureOn)
{
    WidgetMakerScope maker;
    Frame frame;
    frame.initJson();
    placeTwoDials(frame);
    QWidget *before = frame.getLayout();
    // Counts descendants at every depth, so a half-built layout or child left behind under the
    // frame would raise the number.
    const int childWidgets = frame.findChildren<QWidget *>().size();

    // Type names have to match exactly: "Horizontal layout" with a small l is unknown, and so is
    // "Dail".
    const QJsonObject bad[] = {
            QJsonObject{{"layout", QJsonObject{{"typeStr", "Horizontal layout"}}}},
            // A known layout whose second child is unknown: the first child built is dropped too.
            QJsonObject{
                    {"layout", QJsonObject{{"typeStr", "Vertical Layout"},
                                           {"children", QJsonArray{QJsonObject{{"typeStr", "Dial"}, {"id", "partial"}},
                                                                   QJsonObject{{"typeStr", "Dail"}}}}}}},
    };
    for (const QJsonObject &json : bad) {
        // The exception reaches the caller, and the frame must look as it did before the call. The
        // replacement therefore has to be complete before the old layout is given up.
        EXPECT_THROW(frame.fromJson(json), std::invalid_argument);
        EXPECT_EQ(frame.getLayout(), before);
        EXPECT_EQ(placedIds(frame), (QStringList{"Dial_1", "Dial_2"}));
        EXPECT_EQ(frame.findChildren<QWidget *>().size(), childWidgets);
        // This dial was built before its unknown neighbour failed. Its id being free again shows
        // that it was destroyed and not just left out of the layout.
        EXPECT_EQ(WidgetBase::findById(QStringLiteral("partial")), nullptr);
        EXPECT_EQ(frame.text(2), dynamic_cast<WidgetBase *>(before)->getId());
    }
}

TEST_F(ContainerTest, AFrameWithoutALayoutKeepsWorking)
{
    TableWidgetsFactory factory;
    QWidget parent;
    Frame frame;
    frame.initJson();
    // Destroys the layout from outside. The frame has to notice this, since getLayout() must
    // return null afterwards and not a stale pointer.
    delete frame.getLayout();
    ASSERT_EQ(frame.getLayout(), nullptr);
    EXPECT_EQ(frame.innerLayout(), nullptr);
    // These three calls normally reach into the layout; without one they must simply return.
    frame.setEditMode(true);
    frame.setPropertyRecursive("state", 1);
    frame.updateLayoutName();
    // Without a layout the key is left out altogether, not written as an empty object.
    EXPECT_FALSE(frame.toJson().contains("layout"));
    for (const EditorRow &r : frame.getEditorRows(factory, &parent))
        delete r.second;
    // A new kind installs a layout again.
    frame.changeLayout(HorizontalLayoutKind);
    // The horizontal kind differs from the free one the frame had, so the request is not skipped
    // as a change to the current kind.
    ASSERT_TRUE(frame.getLayout());
    EXPECT_EQ(frame.text(2), dynamic_cast<WidgetBase *>(frame.getLayout())->getId());
}

TEST_F(ContainerTest, EditModeAndPropertiesReachThePlacedWidgets)
{
    Frame outer;
    // Neither frame calls initJson(), yet innerLayout() is usable at once because a new frame
    // already holds a free layout. The widgets created with new pass to the layout they are added
    // to and are destroyed with the outer frame.
    auto *inner = new Frame;
    auto *dial = new Dial;
    inner->innerLayout()->addWidgets({dial});
    outer.innerLayout()->addWidgets({inner});
    outer.setEditMode(true);
    EXPECT_TRUE(dial->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The nested frame passes edit mode on but stays open to mouse events itself; only the dial
    // inside it becomes transparent.
    EXPECT_FALSE(inner->testAttribute(Qt::WA_TransparentForMouseEvents));
    outer.setEditMode(false);
    EXPECT_FALSE(dial->testAttribute(Qt::WA_TransparentForMouseEvents));

    outer.setPropertyRecursive("darkTheme", true);
    // Unlike edit mode's attribute, the property is set on the containers too, from the outer
    // frame down to the dial.
    EXPECT_TRUE(outer.property("darkTheme").toBool());
    EXPECT_TRUE(inner->property("darkTheme").toBool());
    EXPECT_TRUE(dial->property("darkTheme").toBool());
    // The layout widgets themselves are not given it.
    EXPECT_FALSE(outer.getLayout()->property("darkTheme").isValid());
}

TEST_F(ContainerTest, EditorRowsOfAFrameAndItsShadowRow)
{
    TableWidgetsFactory factory;
    QWidget parent;
    Frame frame;
    frame.initJson();
    // Each row pairs a caption with its editor widget, and rows captioned "classLabel" are section
    // headers whose label names the class.
    const QList<EditorRow> rows = frame.getEditorRows(factory, &parent);
    QStringList captions;
    QStringList headers;
    for (const EditorRow &r : rows) {
        captions << r.first;
        if (r.first == QLatin1String("classLabel"))
            headers << qobject_cast<QLabel *>(r.second)->text();
    }
    // The sections run from the base class to the most derived one.
    EXPECT_EQ(headers, (QStringList{"WidgetBase", "WidgetBase - Layout", "LayoutContainer", "Frame"}));
    // The search starts at 1 to step over the header at index 0, so it finds the second header.
    // The next search starts one further and finds the third, LayoutContainer, from where mid()
    // takes everything to the end.
    const int layoutHeader = captions.indexOf("classLabel", 1);
    const int containerHeader = captions.indexOf("classLabel", layoutHeader + 1);
    EXPECT_EQ(captions.mid(containerHeader), (QStringList{"classLabel", "layout type", "classLabel", "shadow", "shape",
                                                          "line width", "mid line width"}));

    // captions was filled in step with rows, so an index in one is valid in the other.
    auto *shadow = qobject_cast<QComboBox *>(rows.at(captions.indexOf("shadow")).second);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->currentText(), QStringLiteral("plain"));
    // Choosing an entry acts as a user's choice would and updates both widget and store. The
    // position is not the stored value: index 1 is "raised" and is saved as 32.
    shadow->setCurrentIndex(1);
    EXPECT_EQ(frame.frameShadow(), QFrame::Raised);
    EXPECT_EQ(frame.getJsonValue("shadow").toInt(), 32);
    for (const EditorRow &r : rows)
        delete r.second;
    // Reopened, the row shows the stored shadow.
    const QList<EditorRow> again = frame.getEditorRows(factory, &parent);
    for (const EditorRow &r : again) {
        if (r.first == QLatin1String("shadow")) {
            EXPECT_EQ(qobject_cast<QComboBox *>(r.second)->currentText(), QStringLiteral("raised"));
        }
    }

    // The layout type row switches the layout.
    for (const EditorRow &r : again)
        if (r.first == QLatin1String("layout type"))
            qobject_cast<QComboBox *>(r.second)->setCurrentIndex(1);
    // In this row the position equals the kind, so index 1 is the horizontal layout and is stored
    // as 1.
    EXPECT_EQ(frame.getLayoutType(), HorizontalLayoutKind);
    EXPECT_EQ(frame.getJsonValue("layout type").toInt(), 1);
}

TEST_F(ContainerTest, TabPageTitles)
{
    TabWidgetFrame page;
    page.initJson();
    EXPECT_EQ(page.getId(), QStringLiteral("TabWidgetFrame_1"));
    // The frame's id it took first is free again.
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("Frame_1")), nullptr);
    EXPECT_EQ(page.getTitle(), QStringLiteral("Tab"));
    EXPECT_EQ(page.toJson().value("typeStr").toString(), QStringLiteral("TabWidgetFrame"));
    // The page already has a layout, but an empty layout does not count as a widget.
    EXPECT_FALSE(page.hasWidgets());

    // The spy keeps every signal, so the sizes checked below are running totals. Argument 0 is the
    // page's index and argument 1 its title.
    QSignalSpy titles(&page, &TabWidgetFrame::titleChanged_SIG);
    // Before a tab widget attaches it, the page announces itself as -1.
    page.setTitle(QStringLiteral("Offsets"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.at(0).at(0).toInt(), -1);
    EXPECT_EQ(page.getTitle(), QStringLiteral("Offsets"));

    // A title that is not a text keeps the stored one and announces nothing.
    page.fromJson(QJsonObject{{"title", 5}});
    // This differs from the frame's number keys, which fall to 0 when the value has the wrong
    // type.
    EXPECT_EQ(page.getTitle(), QStringLiteral("Offsets"));
    EXPECT_EQ(titles.size(), 1);

    // From here on the signal carries index 1 in place of -1. Loading a valid title from a
    // description announces it just as setTitle() does.
    page.setIndex(1);
    page.fromJson(QJsonObject{{"title", "Probe"}});
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(1).at(0).toInt(), 1);
    EXPECT_EQ(titles.at(1).at(1).toString(), QStringLiteral("Probe"));

    // Renamed without the store: the tab hears it, the saved title stays.
    page.setTitle(QStringLiteral("Temp"), false);
    // The signal is sent even when the store is not written. getTitle() reads the store, so it
    // still returns "Probe" and not the title the tab was told.
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(page.getTitle(), QStringLiteral("Probe"));

    page.innerLayout()->addWidgets({new Dial});
    EXPECT_TRUE(page.hasWidgets());
}

} // namespace containertest
