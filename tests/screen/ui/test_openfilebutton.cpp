// The open-file button and the recent-files manager: one menu shared by every button, a click on
// a button's main part says open() once, the new button's caption, tree caption and ids, a file
// entry without a text, and the text input following the program path.
#include "screen/openfilebutton.h"
#include "screen/openfiletoolbuttonmanager.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "widgetsrig.h"

#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OpenFileButtonTest : public DetachedWidgetsTest
{
protected:
    std::unique_ptr<OpenFileButton> make()
    {
        auto b = std::make_unique<OpenFileButton>();
        b->initJson();
        b->resize(80, 30);
        return b;
    }
};

TEST_F(OpenFileButtonTest, NewButtonCaptionsAndIds)
{
    auto a = std::make_unique<OpenFileButton>();
    // The widget tree shows the id again once the store's id is written (initJson).
    EXPECT_EQ(a->QTreeWidgetItem::text(0), QStringLiteral("Open File Button"));
    a->initJson();
    EXPECT_EQ(a->getId(), QStringLiteral("OpenFileButton_1"));
    EXPECT_EQ(a->QToolButton::text(), QStringLiteral("Open"));
    EXPECT_EQ(a->toJson().value("text").toString(), QStringLiteral("Open"));
    EXPECT_EQ(a->toJson().value("typeStr").toString(), QStringLiteral("OpenFileButton"));
    EXPECT_EQ(a->popupMode(), QToolButton::MenuButtonPopup);
    auto b = make();
    EXPECT_EQ(b->getId(), QStringLiteral("OpenFileButton_2"));
    a.reset();
    auto c = make();
    EXPECT_EQ(c->getId(), QStringLiteral("OpenFileButton_1"));

    const QMetaObject &mo = OpenFileButton::staticMetaObject;
    EXPECT_STREQ(mo.superClass()->className(), "ToolButton");
    EXPECT_EQ(mo.methodCount(), ToolButton::staticMetaObject.methodCount());
    const QMetaObject &mm = OpenFileToolButtonManager::staticMetaObject;
    ASSERT_EQ(mm.methodCount() - mm.methodOffset(), 1);
    EXPECT_EQ(mm.method(mm.methodOffset()).methodSignature(), QByteArray("open()"));

    TableWidgetsFactory factory;
    QWidget table;
    QStringList captions;
    for (const EditorRow &r : c->getEditorRows(factory, &table))
        captions << r.first;
    EXPECT_EQ(captions.count("text"), 1);
    EXPECT_EQ(captions.count("Input: text"), 1);
    EXPECT_EQ(captions.last(), QStringLiteral("classLabel"));
}

// Every button shows the one menu the main window's action shows too; entries made there are
// every button's; a click on the main part says open() once, the arrow part opens no file.
TEST_F(OpenFileButtonTest, OneSharedMenuAndOneOpenPerClick)
{
    auto a = make();
    auto b = make();
    OpenFileToolButtonManager *manager = OpenFileToolButtonManager::getInstance();
    ASSERT_NE(manager->menu(), nullptr);
    EXPECT_EQ(a->menu(), manager->menu());
    EXPECT_EQ(b->menu(), manager->menu());
    QAction recentFiles(QStringLiteral("Recent Files"));
    recentFiles.setMenu(manager->menu());
    QAction *entry = manager->menu()->addAction(QStringLiteral("part.ngc"));
    entry->setData(QStringLiteral("/programs/part.ngc"));
    EXPECT_EQ(a->menu()->actions(), recentFiles.menu()->actions());

    QSignalSpy open(manager, &OpenFileToolButtonManager::open);
    a->show();
    b->show();
    QTest::mouseClick(a.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 15));
    EXPECT_EQ(open.size(), 1);
    QTest::mouseClick(b.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 15));
    EXPECT_EQ(open.size(), 2);
    manager->menu()->clear();
}

TEST_F(OpenFileButtonTest, LoadedTextAndItsInput)
{
    auto b = make();
    b->fromJson(QJsonObject{{"typeStr", "OpenFileButton"}});
    EXPECT_EQ(b->QToolButton::text(), QString());
    EXPECT_EQ(b->toJson().value("text"), QJsonValue(QString()));

    // Bound to the program path (id 10), the text follows it; rebound, only the new source.
    b->fromJson(QJsonObject{{"typeStr", "OpenFileButton"},
                            {"text", "Open"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 10}}}}}});
    Q_EMIT(adapter.get()->*EngineUiAdapter::getStringSignal(10))(QStringLiteral("/programs/a.ngc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b->QToolButton::text(), QStringLiteral("/programs/a.ngc"));
    EXPECT_EQ(b->toJson().value("text").toString(), QStringLiteral("Open"));
    b->setTextId(60, true);
    Q_EMIT(adapter.get()->*EngineUiAdapter::getStringSignal(10))(QStringLiteral("/programs/b.ngc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b->QToolButton::text(), QStringLiteral("/programs/a.ngc"));
    Q_EMIT(adapter.get()->*EngineUiAdapter::getStringSignal(60))(QStringLiteral("Continuous"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b->QToolButton::text(), QStringLiteral("Continuous"));
}

} // namespace
