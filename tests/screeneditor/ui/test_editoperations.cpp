// Edit operations whose widgets are gone change nothing, and the history's folding of one edit's
// records into one step: real layouts and labels.
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/lineboxlayout.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The id map, the argument manager, the history and the main layout are shared by the whole
// process, so each test starts from cleared ones and puts back what it set.
class EditOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        GuiOperationsHistory::instance().clear();
        root.reset(dynamic_cast<LineBoxLayout *>(factory.createWidget("Horizontal Layout", nullptr, QJsonObject())));
        LayoutOrganizer::setMainLayout(root.get());
        // Placed as from the palette: with the definitions they have once read back.
        for (int i = 0; i < 2; ++i) {
            labels << factory.createWidget("Label", root.get(), QJsonObject());
            LayoutOrganizer::settleDefinition(labels.last());
        }
        root->appendWidgets(labels);
    }
    void TearDown() override
    {
        // The history goes first, while the widgets its records were made from still exist. The
        // main layout is unset before the root it names is deleted.
        GuiOperationsHistory::instance().clear();
        LayoutOrganizer::setMainLayout(nullptr);
        root.reset();
        WidgetBase::clearIdMap();
    }
    // Only for widgets that are a WidgetBase: for another one the cast gives null, which is
    // dereferenced here.
    static QString idOf(QWidget *w) { return dynamic_cast<WidgetBase *>(w)->getId(); }

    WidgetFactory factory;
    std::unique_ptr<LineBoxLayout> root;
    QVector<QWidget *> labels;
};

TEST_F(EditOperationsTest, OperationsWhoseWidgetIsGoneChangeNothing)
{
    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    QWidget *gone = labels.at(0);
    // Taken while the label lives, since the pointer may not be followed after deleteWidget().
    const QString goneId = idOf(gone);
    history.addOperation(QSharedPointer<GuiOperation>(new AddGuiOperation(root.get(), gone)));
    history.addOperation(QSharedPointer<GuiOperation>(new ResizeGuiOperation(root.get(), gone)));
    history.addOperation(
            QSharedPointer<GuiOperation>(new PropertyGuiOperation(goneId, dynamic_cast<WidgetBase *>(gone)->toJson())));
    history.addOperation(QSharedPointer<GuiOperation>(new MoveGuiOperation(root.get(), root.get(), gone)));
    // The widget leaves by another way than the history.
    root->deleteWidget(gone);
    // Taken after the deletion, so the undos and redos are measured against a layout that already
    // lacks the label.
    const QJsonObject before = root->toJson();
    for (int i = 0; i < 4; ++i)
        history.undo();
    EXPECT_EQ(root->toJson(), before);
    for (int i = 0; i < 4; ++i)
        history.redo();
    EXPECT_EQ(root->toJson(), before);
    // An operation that built the label anew could have brought its id back into the map.
    EXPECT_EQ(WidgetBase::findById(goneId), nullptr);
}

TEST_F(EditOperationsTest, OneEditsRecordsFoldIntoOneStep)
{
    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    auto *first = dynamic_cast<WidgetBase *>(labels.at(0));
    auto *second = dynamic_cast<WidgetBase *>(labels.at(1));
    const QJsonObject firstBefore = first->toJson();
    const QJsonObject secondBefore = second->toJson();
    const quint64 recorded = history.recordCount();
    // The record receives only the id and the definition from before the edit. The redo below
    // still brings "a" back, so the operation itself has to pick up the edited state.
    history.addOperation(QSharedPointer<GuiOperation>(new PropertyGuiOperation(first->getId(), firstBefore)));
    first->setJsonValue("text", "a");
    history.addOperation(QSharedPointer<GuiOperation>(new PropertyGuiOperation(second->getId(), secondBefore)));
    second->setJsonValue("text", "a");
    EXPECT_EQ(history.recordCount(), recorded + 2);
    // Two records become one step, so a single undo returns both labels to "TextLabel".
    history.groupLast(2);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.index(), 1);
    const QJsonObject edited = root->toJson();
    history.undo();
    EXPECT_EQ(first->toJson().value("text").toString(), QStringLiteral("TextLabel"));
    EXPECT_EQ(second->toJson().value("text").toString(), QStringLiteral("TextLabel"));
    history.redo();
    EXPECT_EQ(root->toJson(), edited);

    // Nothing to fold: fewer than two, more than are in effect, or with a redo tail.
    history.groupLast(1);
    history.groupLast(5);
    EXPECT_EQ(history.size(), 1);
    history.addOperation(QSharedPointer<GuiOperation>(new PropertyGuiOperation(first->getId(), first->toJson())));
    history.undo();
    // Two steps are held but one is in effect, so both numbers stay as they were.
    history.groupLast(2);
    EXPECT_EQ(history.size(), 2);
    EXPECT_EQ(history.index(), 1);
}

} // namespace
