// The screen editor window on its own: the palette's items and drag payload, the main-layout
// choice, the settings it keeps, the close request, the tree's selection forwarding and the
// property table over one and several selected widgets, on a small screen of real widgets.
#include "screen/guioperationshistory.h"
#include "screen/lineboxlayout.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"
#include "screeneditor/editguidialog.h"
#include "screeneditor/editguiwidgetbase.h"
#include "screeneditor/tablewidget.h"
#include "screeneditor/widgettreewidget.h"
#include "support/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        EditGuiDialog::dragRunner = nullptr;
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
        WidgetBase::clearIdMap();
    }

    // A horizontal main layout holding three labels, in edit mode.
    std::unique_ptr<LineBoxLayout> screen()
    {
        auto root = std::unique_ptr<LineBoxLayout>(
                dynamic_cast<LineBoxLayout *>(factory.createWidget("Horizontal Layout", nullptr, QJsonObject())));
        QVector<QWidget *> labels;
        for (int i = 0; i < 3; ++i)
            labels << factory.createWidget("Label", root.get(), QJsonObject());
        root->appendWidgets(labels);
        LayoutOrganizer::setMainLayout(root.get());
        root->setEditMode(true);
        return root;
    }

    QTemporaryDir settingsDir;
    WidgetFactory factory;
};

TEST_F(EditorWindowTest, PaletteListsEveryKindInOrderAndWritesItsPayload)
{
    EditGuiDialog dialog;
    const char *const expected[][2] = {
            {"PushButton", "Push Button"},
            {"ToolButton", "Tool Button"},
            {"ProgressBar", "Progress Bar"},
            {"LineEdit", "Line Edit"},
            {"Dial", "Dial"},
            {"CheckBox", "Checkbox"},
            {"Label", "Label"},
            {"OpenFileButton", "Open File Button"},
            {"ToolButtonWithLed", "Tool Button with LED"},
            {"ToolButtonWithProgress", "Tool Button with Progress Bar"},
            {"VerticalSlider", "Vertical slider"},
            {"HorizontalSlider", "Horizontal slider"},
            {"DigitalIOControl", "Digital IO indicator"},
            {"AnalogIOControl", "Analog IO indicator"},
            {"CurrentGcodesWidget", "Current g-codes"},
            {"MdiLineWidget", "MDI line"},
            {"PythonConsole", "Python console"},
            {"GCodeList", "GCode List"},
            {"SimGLWidget", "Path View"},
            {"OffsetTable", "Offset Table"},
            {"GroupBox", "Group Box"},
            {"Frame", "Frame"},
            {"TabWidget", "Tab Box"},
            {"ScrollArea", "Scroll Area"},
            {"Splitter", "Splitter"},
            {"Horizontal Layout", "Horizontal Layout"},
            {"Vertical Layout", "Vertical Layout"},
            {"Grid Layout", "Grid Layout"},
            {"Form Layout", "Form Layout"},
    };
    ASSERT_EQ(dialog.paletteEntries().size(), 29);
    for (int i = 0; i < 29; ++i) {
        EditGuiWidgetBase *e = dialog.paletteEntries().at(i);
        EXPECT_EQ(e->getTypeStr(), QString::fromLatin1(expected[i][0])) << i;
        EXPECT_EQ(e->caption(), QString::fromLatin1(expected[i][1])) << i;
        // Every kind is one the factory makes.
        std::unique_ptr<QWidget> made(factory.createWidget(e->getTypeStr(), nullptr, QJsonObject()));
        EXPECT_TRUE(made) << expected[i][0];
        made.reset();
    }

    // The payload's bytes: flag, UTF-16 string with its byte length, hot spot, big-endian.
    const QByteArray bytes = EditGuiDialog::dragPayload(QStringLiteral("Dial"), QPoint(20, -3));
    const QByteArray exact = QByteArray::fromHex("01"
                                                 "00000008"
                                                 "004400690061006c"
                                                 "00000014"
                                                 "fffffffd");
    EXPECT_EQ(bytes.toHex(), exact.toHex());

    // A press on the palette's empty space starts no drag.
    int drags = 0;
    EditGuiDialog::dragRunner = [&](QDrag *) {
        ++drags;
        return Qt::CopyAction;
    };
    dialog.resize(900, 2000);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EditGuiWidgetBase *last = dialog.paletteEntries().last();
    const QPoint below = last->mapTo(&dialog, QPoint(5, last->height() + 40));
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(drags, 0);
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, last->mapTo(&dialog, last->rect().center()));
    EXPECT_EQ(drags, 1);
}

TEST_F(EditorWindowTest, MainLayoutChoiceSettingsAndCloseRequest)
{
    EditGuiDialog dialog;
    QSignalSpy changes(&dialog, &EditGuiDialog::changeLayout_SIG);
    QComboBox *box = dialog.mainLayoutBox();
    ASSERT_EQ(box->count(), 5);
    EXPECT_EQ(box->itemText(3), QStringLiteral("Grid Layout"));
    dialog.setMainLayoutType(3);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 3);
    EXPECT_FALSE(changes.at(0).at(1).toBool());
    dialog.setMainLayoutType(3); // no change of index: nothing
    dialog.setMainLayoutType(7);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(box->currentIndex(), 3);
    dialog.showMainLayoutType(9); // shown, never requested
    EXPECT_EQ(box->currentIndex(), 0);
    dialog.showMainLayoutType(2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(changes.size(), 1);

    // First start: at (0, 0), the screen's size, panes 100, 100, 100 (scaled by the splitter).
    const QList<int> panes = dialog.splitter()->sizes();
    ASSERT_EQ(panes.size(), 3);
    EXPECT_EQ(panes.at(0), panes.at(1));
    EXPECT_EQ(dialog.pos(), QPoint(0, 0));

    // Closing while shown is a request; after closeWithoutRequest it closes.
    QSignalSpy requests(&dialog, &EditGuiDialog::closeRequest_SIG);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.closeWithoutRequest();
    EXPECT_FALSE(dialog.isVisible());

    // A hide stores the geometry; a stored place beyond the screen's edges is moved back onto it,
    // the whole window within the available area.
    QSettings settings;
    EXPECT_TRUE(settings.contains("EditGuiDialog/size"));
    EXPECT_EQ(settings.value("EditGuiDialog/sizes").toList().size(), 3);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    settings.setValue("EditGuiDialog/pos", QPoint(area.right() - 10, area.bottom() - 10));
    settings.setValue("EditGuiDialog/size", QSize(300, 200));
    settings.setValue("EditGuiDialog/colWidth", QVariantList{50, 60, "x"});
    settings.sync();
    dialog.readSettings();
    EXPECT_TRUE(area.contains(dialog.geometry()));
    EXPECT_EQ(dialog.geometry().right(), area.right());
    EXPECT_EQ(dialog.geometry().bottom(), area.bottom());
    EXPECT_EQ(dialog.treeWidget()->columnWidth(0), 50);
    EXPECT_EQ(dialog.treeWidget()->columnWidth(1), 60);
    settings.setValue("EditGuiDialog/pos", QPoint(-40, -30));
    dialog.readSettings();
    EXPECT_EQ(dialog.geometry().topLeft(), area.topLeft());
}

TEST_F(EditorWindowTest, TreeAndTableFollowTheSelection)
{
    auto root = screen();
    EditGuiDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.setTreeRoot_SLOT(root.get());
    WidgetTreeWidget *tree = dialog.treeWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *rootItem = tree->topLevelItem(0);
    ASSERT_EQ(rootItem->childCount(), 3);
    auto widgetOf = [&](int i) {
        return dynamic_cast<WidgetBase *>(rootItem->child(i))->qwidget();
    };

    // Nothing selected: an empty table.
    dialog.focusOnWidget_SLOT();
    EXPECT_EQ(dialog.propertyTable()->rowCount(), 0);
    EXPECT_EQ(dialog.propertyTable()->columnCount(), 0);

    // A row selected in the tree (all three columns) selects its widget once; the table shows it.
    tree->setCurrentItem(rootItem->child(1));
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 1);
    EXPECT_TRUE(LayoutOrganizer::isSelected(widgetOf(1)));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog.propertyTable()->rowCount() > 0; }));
    TableWidget *table = dialog.propertyTable();
    auto *heading = qobject_cast<QLabel *>(table->cellWidget(0, 0));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("WidgetBase"));
    EXPECT_TRUE(heading->styleSheet().contains("#66ffcc"));

    // Ctrl-click adds a second widget; the table shows the common rows without headings or "id".
    tree->setCurrentItem(rootItem->child(2), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 2);
    // The old table goes; a new one may be allocated where it was, so its going is what counts.
    const QPointer<TableWidget> oldTable(table);
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog.propertyTable() && dialog.propertyTable() != oldTable.data(); },
                                    30000));
    testutil::waitUntil([] { return false; }, 50);
    table = dialog.propertyTable();
    ASSERT_GT(table->rowCount(), 0);
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r)
        if (auto *l = qobject_cast<QLabel *>(table->cellWidget(r, 0)))
            names << l->text();
    EXPECT_FALSE(names.contains("id"));
    EXPECT_FALSE(names.contains("WidgetBase"));
    EXPECT_TRUE(names.contains("text"));

    // One edit in the merged "text" row reaches both labels in one undo step.
    QLineEdit *text = nullptr;
    for (int r = 0; r < table->rowCount(); ++r)
        if (auto *l = qobject_cast<QLabel *>(table->cellWidget(r, 0)); l && l->text() == "text")
            text = qobject_cast<QLineEdit *>(table->cellWidget(r, 1));
    ASSERT_TRUE(text);
    text->setText("both");
    Q_EMIT text->textEdited("both");
    Q_EMIT text->editingFinished();
    EXPECT_EQ(dynamic_cast<WidgetBase *>(rootItem->child(1))->getJsonValue("text").toString(), "both");
    EXPECT_EQ(dynamic_cast<WidgetBase *>(rootItem->child(2))->getJsonValue("text").toString(), "both");
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);

    // With forwarding off, the tree changes nothing on the screen.
    tree->setSyncEnabled(false);
    tree->clearSelection();
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 2);
    tree->setSyncEnabled(true);

    // The main layout's row added to the selection: the main layout alone is selected on the screen.
    tree->setCurrentItem(rootItem->child(0), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 3);
    tree->setCurrentItem(rootItem, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 1);
    EXPECT_TRUE(LayoutOrganizer::isSelected(root.get()));
    EXPECT_FALSE(LayoutOrganizer::isSelected(widgetOf(0)));
    // The next widget row picked replaces the main layout's selection.
    tree->setCurrentItem(rootItem->child(1));
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 1);
    EXPECT_TRUE(LayoutOrganizer::isSelected(widgetOf(1)));
    dialog.closeWithoutRequest();
}

} // namespace
