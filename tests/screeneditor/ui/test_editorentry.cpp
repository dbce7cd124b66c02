// The main window's screen-editor entry: the password first, then the editor window on the
// shown screen; a second request raises it; the close request ends editing and hides it.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "mainwindow/mainwindow.h"
#include "screen/guioperationshistory.h"
#include "screen/screenmanager.h"
#include "screeneditor/editguidialog.h"
#include "screeneditor/widgettreewidget.h"
#include "support/shippeddata.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(EditorEntry, PasswordThenTheWindowOnTheShownScreen)
{
    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    {
        MainWindow window(nullptr, rig.engine.get());
        ScreenManager *manager = window.screenManager();
        manager->warn = [](const QString &, const QString &) {
        };
        manager->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        int finished = 0;
        QObject::connect(manager, &ScreenManager::setScreenFinished_SIG, [&] { ++finished; });
        manager->executeScreen(true);
        ASSERT_TRUE(testutil::waitUntil([&] { return finished > 0 && manager->rootLayout(); }));

        QList<int> asked;
        bool given = false;
        window.passwordCheck = [&](PasswordType type) {
            asked << int(type);
            return given;
        };
        QAction *entry = window.action(QStringLiteral("actionOpenEdit_GUI"));
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_EQ(asked, QList<int>{int(PASSWORD_GUI_EDITOR)});
        EXPECT_FALSE(manager->isEditMode());
        EXPECT_FALSE(EditGuiDialog::instance()->isVisible());

        given = true;
        entry->trigger();
        EXPECT_TRUE(manager->isEditMode());
        EXPECT_TRUE(entry->isChecked());
        EditGuiDialog *editor = EditGuiDialog::instance();
        EXPECT_TRUE(editor->isVisible());
        ASSERT_EQ(editor->treeWidget()->topLevelItemCount(), 1);
        EXPECT_EQ(editor->treeWidget()->topLevelItem(0), static_cast<QTreeWidgetItem *>(manager->rootLayout()));
        // Asked again while editing: no second password, the same window.
        entry->trigger();
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(EditGuiDialog::instance(), editor);
        EXPECT_TRUE(editor->isVisible());

        // The window's close is a request; the main window ends editing and the window hides.
        editor->close();
        EXPECT_TRUE(testutil::waitUntil([&] { return !manager->isEditMode(); }));
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(entry->isChecked());
        EXPECT_EQ(GuiOperationsHistory::instance().size(), 0);
        ASSERT_TRUE(testutil::waitUntil([&] { return finished > 1; }));
    }
    setCurrentProfileName(QString());
}

} // namespace
