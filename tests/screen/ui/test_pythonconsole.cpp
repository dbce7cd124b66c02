// The Python console: what scripts write is appended as it comes, and the context menu clears it.
#include "screen/pythonconsole.h"
#include "widgetsrig.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <gtest/gtest.h>

namespace {

// Returns the first action with exactly this text, or null if there is none, so the tests assert
// on the result before using it.
QAction *clearAllAction(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Clear All"))
            return a;
    return nullptr;
}

// Calls the slot by its name, which fails at run time if the name or argument type does not match.
// The console lives in this thread, so the text has arrived on return. A failed ASSERT leaves only
// this helper, not the calling test.
void write(PythonConsole &c, const QString &text)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&c, "showInConsoleTextField_SLOT", Q_ARG(QString, text)));
}

TEST_F(DetachedWidgetsTest, ConsoleAppendsAsWrittenAndClears)
{
    PythonConsole c(nullptr, nullptr);
    c.initJson();
    EXPECT_EQ(c.getId(), QStringLiteral("PyConsole_1"));
    EXPECT_EQ(c.toJson().value("typeStr").toString(), QStringLiteral("PythonConsole"));
    EXPECT_TRUE(c.isReadOnly());

    // The caller owns the menu that makeContextMenu returns.
    std::unique_ptr<QMenu> menu(c.makeContextMenu());
    ASSERT_TRUE(clearAllAction(menu.get()));
    EXPECT_FALSE(clearAllAction(menu.get())->isEnabled());
    EXPECT_EQ(clearAllAction(menu.get())->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));

    write(c, QStringLiteral("first"));
    write(c, QStringLiteral(" second\n"));
    write(c, QStringLiteral("  third  "));
    EXPECT_EQ(c.toPlainText(), QStringLiteral("first second\n  third  "));
    // The cursor moved elsewhere does not change where text arrives.
    QTextCursor cur = c.textCursor();
    cur.setPosition(0);
    c.setTextCursor(cur);
    write(c, QStringLiteral("!"));
    EXPECT_EQ(c.toPlainText(), QStringLiteral("first second\n  third  !"));

    // The first menu was made for an empty console, with its action disabled, so a new one is
    // needed now that there is text. The reset deletes the old menu, and the action has to be
    // looked up again.
    menu.reset(c.makeContextMenu());
    QAction *clear = clearAllAction(menu.get());
    ASSERT_TRUE(clear);
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_EQ(c.toPlainText(), QString());
    write(c, QStringLiteral("again"));
    EXPECT_EQ(c.toPlainText(), QStringLiteral("again"));
}

} // namespace
