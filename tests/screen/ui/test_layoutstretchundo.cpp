// Undo and redo of layout edits give the layouts' stretch factors back: taking a child out of a
// line layout shifts the factors of the others, and a grid's compaction drops its empty rows and
// columns with theirs.
#include "screen/gridboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/lineboxlayout.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class StretchUndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
        main.reset();
        WidgetBase::clearIdMap();
    }

    template<class T>
    T *layout(const char *type)
    {
        return dynamic_cast<T *>(factory.createWidget(QString::fromLatin1(type), nullptr, QJsonObject()));
    }
    QWidget *label(const char *id)
    {
        return factory.createWidget(QStringLiteral("Label"), nullptr, QJsonObject{{"id", id}});
    }
    static QWidget *byId(const char *id) { return WidgetBase::findById(QString::fromLatin1(id))->qwidget(); }
    static void record(GuiOperation *op)
    {
        GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(op));
    }

    WidgetFactory factory;
    std::unique_ptr<QWidget> main;
};

TEST_F(StretchUndoTest, LineLayoutsGetTheirFactorsBackAfterADeleteAndAMove)
{
    auto *v = layout<VBoxLayout>("Vertical Layout");
    main.reset(v);
    LayoutOrganizer::setMainLayout(v);
    auto *h = layout<HBoxLayout>("Horizontal Layout");
    v->appendWidgets({label("a"), label("b"), h});
    h->appendWidgets({label("x"), label("y")});
    ASSERT_TRUE(v->setStretch(QStringLiteral("2, 1, 0"), false));
    ASSERT_TRUE(h->setStretch(QStringLiteral("0, 5"), false));

    // Delete "a": the others' factors shift up; undo gives "a" its factor back, redo takes it
    // out again.
    record(new DeleteGuiOperation(v, byId("a")));
    v->deleteWidget(byId("a"));
    EXPECT_EQ(v->stretchText(), QStringLiteral("1, 0"));
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(v->stretchText(), QStringLiteral("2, 1, 0"));
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(v->stretchText(), QStringLiteral("1, 0"));
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(v->stretchText(), QStringLiteral("2, 1, 0"));

    // Move "y" (factor 5) out of the row to the end of the column: undo puts it back with it.
    record(new MoveGuiOperation(h, v, byId("y")));
    h->takeWidget(byId("y"));
    v->appendWidgets({byId("y")});
    EXPECT_EQ(h->stretchText(), QStringLiteral("0"));
    EXPECT_EQ(v->stretchText(), QStringLiteral("2, 1, 0, 0"));
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(h->stretchText(), QStringLiteral("0, 5"));
    EXPECT_EQ(v->stretchText(), QStringLiteral("2, 1, 0"));
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(v->stretchText(), QStringLiteral("2, 1, 0, 0"));
    EXPECT_EQ(h->stretchText(), QStringLiteral("0"));
}

TEST_F(StretchUndoTest, GridCompactionKeepsTheFactorsOfWhatStaysAndUndoRestoresAll)
{
    auto *g = layout<GridBoxLayout>("Grid Layout");
    main.reset(g);
    LayoutOrganizer::setMainLayout(g);
    g->insertWidgetAtPosition({0, 0, 1, 1}, label("p"));
    g->insertWidgetAtPosition({1, 0, 1, 1}, label("q"));
    g->insertWidgetAtPosition({2, 0, 1, 1}, label("r"));
    g->insertWidgetAtPosition({0, 1, 1, 1}, label("s"));
    ASSERT_TRUE(g->setColumnStretchText(QStringLiteral("1, 3, 4"), false));
    ASSERT_TRUE(g->setRowStretchText(QStringLiteral("2, 6"), false));

    // "q" alone holds column 1: its delete drops the column, the others keep their factors.
    record(new DeleteGuiOperation(g, byId("q")));
    g->deleteWidget(byId("q"));
    EXPECT_EQ(g->columnStretchText(), QStringLiteral("1, 4"));
    EXPECT_EQ(g->rowStretchText(), QStringLiteral("2, 6"));
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(g->getWidgetPosition(byId("q")), (QVector<int>{1, 0, 1, 1}));
    EXPECT_EQ(g->columnStretchText(), QStringLiteral("1, 3, 4"));
    EXPECT_EQ(g->rowStretchText(), QStringLiteral("2, 6"));
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(g->columnStretchText(), QStringLiteral("1, 4"));

    // Deleting the only widget of row 1 drops the row with its factor.
    g->deleteWidget(byId("s"));
    EXPECT_EQ(g->rowStretchText(), QStringLiteral("2"));
    EXPECT_EQ(g->columnStretchText(), QStringLiteral("1, 4"));
}

} // namespace
