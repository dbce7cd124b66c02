// The group box, tab widget and scroll area with the screen layouts inside them: defaults, their
// keys, pages, edit mode reaching the widgets inside and paste into a container.
#include "screen/boxlayout.h"
#include "screen/freeboxlayout.h"
#include "screen/groupbox.h"
#include "screen/guioperationshistory.h"
#include "screen/lineboxlayout.h"
#include "screen/scrollarea.h"
#include "screen/tabwidget.h"
#include "screen/tabwidgetframe.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Clears the state that widgets share across the whole process before each test: the id map, the
// value manager, the selection and the undo history. Automatic ids start again at 1 that way,
// which the checks for GroupBox_1 and ScrollArea_1 rely on.
class ContainerLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        LayoutOrganizer::clearSelection();
        // The layout registered here belongs to a unique_ptr in the test body, which has already
        // destroyed it by the time TearDown runs, so the static registration must not outlive the
        // test.
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
        WidgetBase::clearIdMap();
    }
    // Builds a parentless widget through the factory and hands its ownership to the caller. If the
    // type name yields something other than a T, the cast gives null, so a test asserts on the
    // result before relying on it. An empty json asks for a new widget with its defaults, while a
    // json with keys is loaded as a description.
    template<class T>
    std::unique_ptr<T> make(const QString &type, const QJsonObject &json = QJsonObject())
    {
        return std::unique_ptr<T>(dynamic_cast<T *>(factory.createWidget(type, nullptr, json)));
    }
    WidgetFactory factory;
};

TEST_F(ContainerLayoutTest, ANewGroupBoxHoldsAnEmptyFreeLayoutUnderItsTitle)
{
    auto g = make<GroupBox>(QStringLiteral("GroupBox"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->title(), QStringLiteral("Group Box"));
    EXPECT_EQ(g->getJsonValue(QStringLiteral("title")).toString(), QStringLiteral("Group Box"));
    EXPECT_EQ(g->getJsonValue(QStringLiteral("layout type")).toInt(), 0);
    EXPECT_EQ(g->getId(), QStringLiteral("GroupBox_1"));
    EXPECT_NE(dynamic_cast<FreeBoxLayout *>(g->getLayout()), nullptr);
    // With false the title changes on screen only, so the store still holds the default.
    g->setTitle(QStringLiteral("shown only"), false);
    EXPECT_EQ(g->getJsonValue(QStringLiteral("title")).toString(), QStringLiteral("Group Box"));
    // A single key is enough to make this a description. The missing title then loads as an empty
    // text, not as the "Group Box" a new widget starts with.
    auto untitled = make<GroupBox>(QStringLiteral("GroupBox"), QJsonObject{{"typeStr", "GroupBox"}});
    EXPECT_EQ(untitled->title(), QString());
    EXPECT_EQ(untitled->getJsonValue(QStringLiteral("title")).toString(), QString());
}

TEST_F(ContainerLayoutTest, TabWidgetPagesCountAndCurrentTab)
{
    QJsonArray pages;
    for (const char *t : {"One", "Two", "Three"})
        pages.append(QJsonObject{{"typeStr", "TabWidgetFrame"}, {"title", t}});
    // The pages decide the count: three children win over the 5 in "tabs quantity", and the stored
    // value is corrected to 3. "current tab" counts from 1, so 2 selects index 1.
    auto t = make<TabWidget>(QStringLiteral("TabWidget"),
                             QJsonObject{{"children", pages}, {"tabs quantity", 5}, {"current tab", 2}});
    EXPECT_EQ(t->count(), 3);
    EXPECT_EQ(t->getJsonValue(QStringLiteral("tabs quantity")).toInt(), 3);
    EXPECT_EQ(t->currentIndex(), 1);
    EXPECT_EQ(t->tabText(2), QStringLiteral("Three"));
    // The page descriptions are not kept as an array in the store; toJson() produces the list when
    // it is asked for.
    EXPECT_FALSE(t->getJsonValue(QStringLiteral("children")).isArray());
    EXPECT_EQ(t->toJson().value(QStringLiteral("children")).toArray().size(), 3);

    // A description without children still gives one page, titled "Tab".
    auto bare = make<TabWidget>(QStringLiteral("TabWidget"), QJsonObject{{"typeStr", "TabWidget"}});
    EXPECT_EQ(bare->count(), 1);
    EXPECT_EQ(bare->tabText(0), QStringLiteral("Tab"));

    // A page holding a widget stops the removal, and every page before it stays.
    t->setTabsQuantity(4, true);
    // Index 2 is the page titled "Three"; the call above added an empty page behind it at index 3.
    auto *inner = dynamic_cast<LayoutOrganizer *>(t->page(2)->getLayout());
    ASSERT_NE(inner, nullptr);
    inner->appendWidgets({factory.createWidget(QStringLiteral("Label"), nullptr, QJsonObject())});
    // The empty page at index 3 goes, then the label at index 2 stops the removal. Three pages
    // remain although 1 was asked for, and the store takes the count reached, not the one
    // requested.
    t->setTabsQuantity(1, true);
    EXPECT_EQ(t->count(), 3);
    EXPECT_EQ(t->getJsonValue(QStringLiteral("tabs quantity")).toInt(), 3);
    t->setTabsQuantity(100000, true);
    EXPECT_EQ(t->count(), kMaxLayoutIndex) << "tab counts are held to the bound";
}

TEST_F(ContainerLayoutTest, ScrollAreaKeysRoundTripWithALayoutInside)
{
    auto s = make<ScrollArea>(QStringLiteral("ScrollArea"));
    // Shape, shadow and scroll bar policies are stored as the plain integers of their Qt enums;
    // below, a stored policy of 2 loads as Qt::ScrollBarAlwaysOn.
    EXPECT_EQ(s->getJsonValue(QStringLiteral("shape")).toInt(), 6);
    EXPECT_EQ(s->getJsonValue(QStringLiteral("shadow")).toInt(), 48);
    EXPECT_EQ(s->getJsonValue(QStringLiteral("horizontal scroll bar policy")).toInt(), 0);
    EXPECT_EQ(s->getId(), QStringLiteral("ScrollArea_1"));
    const QJsonObject description{
            {"typeStr", "ScrollArea"},
            {"layout type", 2},
            {"vertical scroll bar policy", 2},
            {"layout", QJsonObject{{"typeStr", "Vertical Layout"},
                                   {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "inside"}}}}}}};
    auto loaded = make<ScrollArea>(QStringLiteral("ScrollArea"), description);
    EXPECT_EQ(loaded->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    ASSERT_NE(dynamic_cast<VBoxLayout *>(loaded->getLayout()), nullptr);
    const QJsonObject saved = loaded->toJson();
    // Destroying the first area releases the ids written in saved, such as "inside". The second
    // area can then take the same ones, which the text comparison needs.
    loaded.reset();
    auto again = make<ScrollArea>(QStringLiteral("ScrollArea"), saved);
    // Comparing the whole JSON text covers the nested layout and its label as well as the area's
    // own keys.
    EXPECT_EQ(QJsonDocument(again->toJson()).toJson(), QJsonDocument(saved).toJson());
}

TEST_F(ContainerLayoutTest, EditModeReachesWidgetsInsideContainersAndPasteGoesInside)
{
    // One container of each kind, each with a label in its inner layout. The group box uses a
    // vertical layout and the other two a free one, so edit mode has to pass through both sorts.
    const QJsonObject screen{
            {"typeStr", "Vertical Layout"},
            {"children",
             QJsonArray{QJsonObject{{"typeStr", "GroupBox"},
                                    {"id", "box"},
                                    {"layout type", 2},
                                    {"layout", QJsonObject{{"typeStr", "Vertical Layout"},
                                                           {"children", QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                                                               {"id", "inBox"}}}}}}},
                        QJsonObject{{"typeStr", "ScrollArea"},
                                    {"layout", QJsonObject{{"typeStr", "Free Layout"},
                                                           {"children", QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                                                               {"id", "inScroll"}}}}}}},
                        QJsonObject{{"typeStr", "TabWidget"},
                                    {"children",
                                     QJsonArray{QJsonObject{
                                             {"typeStr", "TabWidgetFrame"},
                                             {"layout", QJsonObject{{"typeStr", "Free Layout"},
                                                                    {"children",
                                                                     QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                                                            {"id", "inTab"}}}}}}}}}}}}};
    auto main = make<VBoxLayout>(QStringLiteral("Vertical Layout"), screen);
    LayoutOrganizer::setMainLayout(main.get());
    // Edit mode is set on the outer layout only and has to travel through each container to its
    // label. The attribute makes a widget let mouse events through to what lies beneath it, so a
    // label does not react while it is being edited.
    main->setEditMode(true);
    for (const char *id : {"inBox", "inScroll", "inTab"})
        EXPECT_TRUE(WidgetBase::findById(QString::fromLatin1(id))
                            ->qwidget()
                            ->testAttribute(Qt::WA_TransparentForMouseEvents))
                << id;
    main->setEditMode(false);
    for (const char *id : {"inBox", "inScroll", "inTab"})
        EXPECT_FALSE(WidgetBase::findById(QString::fromLatin1(id))
                             ->qwidget()
                             ->testAttribute(Qt::WA_TransparentForMouseEvents))
                << id;
    EXPECT_FALSE(
            WidgetBase::findById(QStringLiteral("box"))->qwidget()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Copy the label inside, select the group box, paste: the copy lands in its inner layout.
    auto *boxLayout = dynamic_cast<LineBoxLayout *>(
            dynamic_cast<GroupBox *>(WidgetBase::findById("box")->qwidget())->getLayout());
    ASSERT_NE(boxLayout, nullptr);
    // The selection is static and shared by all layouts. That is why main can copy a label which
    // lies in the group box's layout and not directly in its own.
    LayoutOrganizer::selectOnly(boxLayout, WidgetBase::findById("inBox")->qwidget());
    main->copy();
    LayoutOrganizer::selectWidget(WidgetBase::findById("box")->qwidget());
    main->paste();
    // The original label and its copy make 2. Undoing the paste through the shared history takes
    // only the copy out again, leaving 1.
    EXPECT_EQ(boxLayout->qtLayout()->count(), 2);
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(boxLayout->qtLayout()->count(), 1);
}

} // namespace
