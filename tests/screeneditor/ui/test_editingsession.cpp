// A whole editing session on the shipped default screen, with the real engine on its built-in
// simulator, offscreen: a label dragged from the palette, its text bound to a machine value in
// the property table, undo and redo through the screen editor's keys, save, reload, and the
// binding live after the reload. The editor window's picture is kept in the build folder.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "keys/keylayer.h"
#include "keys/keyrouting.h"
#include "screen/boxlayout.h"
#include "screen/engineuiadapter.h"
#include "screen/guioperationshistory.h"
#include "screen/inputbinding.h"
#include "screen/layoutorganizer.h"
#include "screen/screenmanager.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/editguidialog.h"
#include "screeneditor/editguiwidgetbase.h"
#include "screeneditor/tablewidget.h"
#include "screeneditor/widgettreewidget.h"
#include "support/shippeddata.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A key chord through the program's key layer, as the application-wide filter hands it on.
void chord(QWidget *focus, int key, Qt::KeyboardModifiers m)
{
    QKeyEvent press(QEvent::KeyPress, key, m);
    keylayer::filterKeyEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, m);
    keylayer::filterKeyEvent(focus, &release);
}

// The editor of the table row named `name`, or null.
template<class T>
T *rowEditor(TableWidget *table, const QString &name)
{
    for (int r = 0; table && r < table->rowCount(); ++r) {
        auto *label = qobject_cast<QLabel *>(table->cellWidget(r, 0));
        if (label && label->text() == name)
            return qobject_cast<T *>(table->cellWidget(r, 1));
    }
    return nullptr;
}

QJsonObject fileJson(const QString &screen)
{
    return QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(screen))).object();
}

TEST(EditingSession, PaletteDropBindingUndoRedoSaveAndReloadOnTheDefaultScreen)
{
    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("profiles/Template_mill")),
                          QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());

    WidgetFactory::useEngine(rig.engine.get());
    ViewController views(rig.engine.get());
    EngineUiAdapter adapter(rig.engine.get(), &views);
    InputBinding::useAdapter(&adapter);
    keylayer::install(rig.engine.get());
    GuiOperationsHistory::instance().clear();

    QMainWindow window;
    window.resize(1280, 800);
    ScreenManager manager(&window, rig.engine.get());
    QStringList warnings;
    manager.warn = [&](const QString &, const QString &text) {
        warnings << text;
    };
    manager.ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    int finished = 0;
    QObject::connect(&manager, &ScreenManager::setScreenFinished_SIG, [&] { ++finished; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    manager.executeScreen(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return finished == 1; }));
    ASSERT_TRUE(manager.rootLayout());

    EditGuiDialog editor;
    editor.attach(&manager);
    manager.openGuiMode();
    ASSERT_TRUE(manager.isEditMode());
    EXPECT_EQ(warnings.size(), 1); // the default screen is overwritten by updates
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_EQ(editor.treeWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(editor.treeWidget()->topLevelItem(0), static_cast<QTreeWidgetItem *>(manager.rootLayout()));
    const QJsonObject original = manager.rootLayout()->toJson();

    // A press on the palette's "Label" entry starts a drag that ends on the screen's main layout.
    EditGuiWidgetBase *labelEntry = nullptr;
    for (EditGuiWidgetBase *e : editor.paletteEntries())
        if (e->getTypeStr() == QLatin1String("Label"))
            labelEntry = e;
    ASSERT_TRUE(labelEntry);
    editor.paletteContents()->adjustSize();
    QApplication::processEvents();
    BoxLayout *target = manager.rootLayout();
    QByteArray payload;
    bool entryDisabledDuringDrag = false;
    EditGuiDialog::dragRunner = [&](QDrag *drag) {
        entryDisabledDuringDrag = !labelEntry->isEnabled();
        payload = drag->mimeData()->data(LayoutOrganizer::mimeType());
        const QPoint at(target->width() / 3, target->height() / 3);
        QDragEnterEvent enter(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.dropAction();
    };
    const QPoint onEntry = labelEntry->mapTo(&editor, labelEntry->rect().center());
    QWidget *pressed = editor.childAt(onEntry);
    ASSERT_TRUE(pressed);
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(&editor, onEntry));
    EditGuiDialog::dragRunner = nullptr;
    EXPECT_TRUE(entryDisabledDuringDrag);
    EXPECT_TRUE(labelEntry->isEnabled());
    {
        QDataStream in(payload);
        bool isNew = false;
        QString type;
        QPoint hotSpot;
        in >> isNew >> type >> hotSpot;
        EXPECT_TRUE(isNew);
        EXPECT_EQ(type, QStringLiteral("Label"));
        EXPECT_TRUE(in.atEnd());
    }
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    ASSERT_EQ(LayoutOrganizer::selectionCount(), 1);
    auto *added = dynamic_cast<WidgetBase *>(LayoutOrganizer::selectedWidgets(target).value(0));
    ASSERT_TRUE(added);
    const QString labelId = added->getId();
    EXPECT_TRUE(labelId.startsWith(QStringLiteral("Label")));

    // The property table follows the selection: the label's rows under their headings.
    ASSERT_TRUE(testutil::waitUntil([&] { return rowEditor<InOutConfWidget>(editor.propertyTable(), "Input: text"); }));
    TableWidget *table = editor.propertyTable();
    EXPECT_EQ(editor.treeWidget()->currentItem(), static_cast<QTreeWidgetItem *>(added));
    auto *heading = qobject_cast<QLabel *>(table->cellWidget(0, 0));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("WidgetBase"));
    EXPECT_EQ(table->columnSpan(0, 0), 2);

    // The label's text, then its binding to the X position, each one step.
    auto *text = rowEditor<QLineEdit>(table, "text");
    ASSERT_TRUE(text);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "X:");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 2);
    auto *bindingRow = rowEditor<InOutConfWidget>(table, "Input: text");
    ASSERT_TRUE(bindingRow);
    QComboBox *binding = bindingRow->comboBox();
    // Picked from the chooser's list as the operator does: open it, move to the entry, Return.
    binding->showPopup();
    QAbstractItemView *list = binding->view();
    ASSERT_TRUE(testutil::waitUntil([&] { return list->isVisible(); }));
    list->setCurrentIndex(list->model()->index(binding->findText("Axis X abs position"), 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(binding->currentText(), QStringLiteral("Axis X abs position"));
    EXPECT_EQ(bindingRow->currentId(), 270);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 3);
    const QJsonObject edited = manager.rootLayout()->toJson();
    EXPECT_NE(edited, original);

    // The picture of the editor on the default screen, for a person to look at.
    editor.resize(1280, 800);
    QApplication::processEvents();
    EXPECT_TRUE(editor.grab().save(testutil::artefactPath(QStringLiteral("screen-editor.png"))));

    // Undo everything through the editor's keys: the screen is as it was; redo everything: as edited.
    QWidget *focus = editor.treeWidget();
    for (int i = 0; i < 3; ++i)
        chord(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(GuiOperationsHistory::instance().index(), 0);
    EXPECT_TRUE(manager.rootLayout()->toJson() == original);
    EXPECT_EQ(WidgetBase::findById(labelId), nullptr);
    // Saved in that state, the file holds the original screen.
    ASSERT_TRUE(manager.saveScreen(QStringLiteral("default")));
    EXPECT_TRUE(fileJson(QStringLiteral("default")) == original);
    for (int i = 0; i < 3; ++i)
        chord(focus, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(GuiOperationsHistory::instance().index(), 3);
    EXPECT_TRUE(manager.rootLayout()->toJson() == edited);

    // Save with the window's button, leave editing, and the reloaded screen shows the X position.
    QApplication::processEvents();
    auto *saveB = editor.findChild<QPushButton *>(QStringLiteral("saveB"));
    ASSERT_TRUE(saveB);
    QTest::mouseClick(saveB, Qt::LeftButton);
    EXPECT_TRUE(fileJson(QStringLiteral("default")) == edited);
    ASSERT_TRUE(manager.closeGuiMode(false));
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return finished == 2; }));
    WidgetBase *reloaded = WidgetBase::findById(labelId);
    ASSERT_TRUE(reloaded);
    auto *label = qobject_cast<QLabel *>(reloaded->qwidget());
    ASSERT_TRUE(label);
    // The label shows the simulator's X position, not the text it was given.
    const double x = rig.simulatedPosition().value(0);
    bool isNumber = false;
    EXPECT_TRUE(testutil::waitUntil([&] { return std::fabs(label->text().toDouble(&isNumber) - x) < 1e-3 && isNumber; },
                                    30000))
            << label->text().toStdString();
    EXPECT_TRUE(warnings.size() == 1) << warnings.join(QLatin1Char('|')).toStdString();

    window.close();
    manager.closeEditor();
    InputBinding::useAdapter(nullptr);
    WidgetFactory::useEngine(nullptr);
    setCurrentProfileName(QString());
}

} // namespace
