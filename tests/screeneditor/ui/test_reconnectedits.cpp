// Unsaved screen-editor edits across controller disconnections and reconnections, on the real main
// window with the engine on its built-in simulator and the template profile showing a screen of
// its own: the edited screen stays as edited (not built again from its file) whichever way the
// controller went away, nothing is asked, and the profile's configuration names the screen once.
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "keys/keylayer.h"
#include "mainwindow/mainwindow.h"
#include "screen/boxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "screeneditor/editguidialog.h"
#include "screeneditor/tablewidget.h"
#include "screeneditor/widgettreewidget.h"
#include "support/shippeddata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers Yes to every question box that opens while it lives; records the questions.
class YesToQuestions : public QObject
{
public:
    YesToQuestions()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || !box->button(QMessageBox::Yes))
                    continue;
                texts << box->text();
                box->button(QMessageBox::Yes)->click();
                return;
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

QJsonObject screenFileJson(const QString &screen)
{
    return QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(screen))).object();
}

class ReconnectWithEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        // The template profile and a screen of its own, as a save under another name leaves them.
        FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("myscreen")));
        FilesManager::copyDir(testutil::shippedPath(QStringLiteral("profiles/Template_mill")),
                              QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
        setCurrentProfileName(QStringLiteral("Template_mill"));
        nameScreenInProfile(QStringLiteral("myscreen"));

        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->setEnabled(true);
        manager = window->screenManager();
        manager->warn = [](const QString &, const QString &) {
        };
        manager->ask = [this](const QString &, const QString &text, int) {
            asked << text;
            return int(QMessageBox::No);
        };
        QObject::connect(manager, &ScreenManager::setScreenFinished_SIG, [this] { ++setUps; });
        QObject::connect(rig.engine.get(), &Engine::screenChanged_SIG, manager, [this] { ++announcements; });
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(testutil::waitUntil([this] {
            return setUps > 0 && manager->getLoadedScreenPath() == screenGuiPRth(QStringLiteral("myscreen"));
        }));

        // Editing opened from the main window, one property edited in the editor's table.
        window->passwordCheck = [](PasswordType) {
            return true;
        };
        window->action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
        ASSERT_TRUE(manager->isEditMode());
        editor = EditGuiDialog::instance();
        start = WidgetBase::findById(QStringLiteral("btnStart"));
        ASSERT_TRUE(start);
        editor->treeWidget()->setCurrentItem(start);
        QLineEdit *text = nullptr;
        ASSERT_TRUE(testutil::waitUntil([&] {
            TableWidget *table = editor->propertyTable();
            for (int r = 0; table && r < table->rowCount(); ++r)
                if (auto *label = qobject_cast<QLabel *>(table->cellWidget(r, 0)); label && label->text() == "text")
                    text = qobject_cast<QLineEdit *>(table->cellWidget(r, 1));
            return text != nullptr;
        }));
        text->setFocus();
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("Go"));
        QTest::keyClick(text, Qt::Key_Return);
        ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
        root = manager->rootLayout();
        edited = root->toJson();
        ASSERT_NE(edited, screenFileJson(QStringLiteral("myscreen")));
    }

    void TearDown() override
    {
        window.reset();
        setCurrentProfileName(QString());
    }

    // The profile's configuration file names the screen, as the program writes it.
    static void nameScreenInProfile(const QString &screen)
    {
        QByteArray config = testutil::readFile(profileConfigPath());
        const int from = config.indexOf("<screen>");
        const int to = config.indexOf("</screen>", from);
        ASSERT_GE(from, 0);
        config.replace(from, to - from, "<screen>" + screen.toUtf8());
        ASSERT_TRUE(testutil::writeFile(profileConfigPath(), config));
    }

    // The screen is the edited one, still being edited: the same widgets, the edit and its undo
    // step kept, nothing asked.
    void expectTheEditedScreen()
    {
        EXPECT_TRUE(manager->isEditMode());
        EXPECT_EQ(manager->rootLayout(), root.data());
        EXPECT_EQ(WidgetBase::findById(QStringLiteral("btnStart")), start);
        ASSERT_TRUE(manager->rootLayout());
        EXPECT_TRUE(manager->rootLayout()->toJson() == edited);
        EXPECT_EQ(GuiOperationsHistory::instance().index(), 1);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(window->action(QStringLiteral("actionOpenEdit_GUI"))->isChecked());
        EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('|')).toStdString();
    }

    // Connected again; the connection's screen announcement has been handled (it reaches the
    // screen manager queued from the engine's thread, before the counter connected after it).
    void reconnect()
    {
        const int before = announcements;
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(testutil::waitUntil([&] { return announcements > before; }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    enginetest::EngineRig rig;
    std::unique_ptr<MainWindow> window;
    ScreenManager *manager = nullptr;
    EditGuiDialog *editor = nullptr;
    QPointer<BoxLayout> root;
    WidgetBase *start = nullptr;
    QJsonObject edited;
    QStringList asked;
    int setUps = 0;
    int announcements = 0;
};

TEST_F(ReconnectWithEdits, TheEditedScreenStaysWhicheverWayTheControllerWentAndTheProfileNamesItOnce)
{
    // The controller selection disconnects through the device model, not through the engine.
    {
        YesToQuestions yes;
        window->action(QStringLiteral("actionDevice_Selection"))->trigger();
        ASSERT_TRUE(testutil::waitUntil([&] { return !rig.engine->isConnected(); }));
        EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Do you want disconnect current device?")});
    }
    expectTheEditedScreen();
    reconnect();
    expectTheEditedScreen();

    // The engine's own disconnection, which writes the profile, and a connection again.
    ASSERT_TRUE(rig.disconnect());
    expectTheEditedScreen();
    const QByteArray written = testutil::readFile(profileConfigPath());
    EXPECT_EQ(written.count("<screen>"), 1) << written.constData();
    ConfigList tree;
    ASSERT_TRUE(tree.read(profileConfigPath()));
    const ConfigList *general = tree.findChild(QStringLiteral("configuration"));
    ASSERT_TRUE(general);
    ASSERT_TRUE(general->findChild(QStringLiteral("screen")));
    EXPECT_EQ(general->findChild(QStringLiteral("screen"))->getValue(), QStringLiteral("myscreen"));
    reconnect();
    expectTheEditedScreen();
    EXPECT_EQ(rig.engine->getScreenName(), QStringLiteral("myscreen"));

    // Saved and closed, the screen file holds the edit and the screen built from it shows it.
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("saveB"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(screenFileJson(QStringLiteral("myscreen")) == edited);
    const int before = setUps;
    editor->close();
    ASSERT_TRUE(testutil::waitUntil([&] { return !manager->isEditMode() && setUps > before; }));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("btnStart"))->getJsonValue(QStringLiteral("text")).toString(),
              QStringLiteral("Go"));
    EXPECT_TRUE(asked.isEmpty());
}

// The profile read at a connection names another screen than the one being edited (the file was
// changed while the controller was away): the edited screen stays until editing ends, its save
// goes into its own folder, and the other screen is set up when editing ends.
TEST_F(ReconnectWithEdits, AnotherScreenAnnouncedWhileEditingWaitsForTheEndOfEditing)
{
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")), screenDir(QStringLiteral("other")));
    const QByteArray otherFile = testutil::readFile(screenGuiPRth(QStringLiteral("other")));
    ASSERT_TRUE(rig.disconnect());
    nameScreenInProfile(QStringLiteral("other"));
    reconnect();
    EXPECT_EQ(rig.engine->getScreenName(), QStringLiteral("other"));
    expectTheEditedScreen();
    EXPECT_EQ(manager->shownScreenName(), QStringLiteral("myscreen"));
    EXPECT_EQ(manager->getLoadedScreenPath(), screenGuiPRth(QStringLiteral("myscreen")));

    auto *save = editor->findChild<QPushButton *>(QStringLiteral("saveB"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(screenFileJson(QStringLiteral("myscreen")) == edited);
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("other"))), otherFile);

    const int before = setUps;
    editor->close();
    ASSERT_TRUE(testutil::waitUntil([&] { return !manager->isEditMode() && setUps > before; }));
    EXPECT_EQ(manager->getLoadedScreenPath(), screenGuiPRth(QStringLiteral("other")));
    EXPECT_EQ(currentScreenName(), QStringLiteral("other"));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("btnStart"))->getJsonValue(QStringLiteral("text")).toString(),
              QStringLiteral("Start"));
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
