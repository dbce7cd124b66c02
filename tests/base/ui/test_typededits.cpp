// What the operator typed into a field and has not confirmed, as a window keeps it over the
// announcements and the pages a reconnection brings (base/ui/typededits.h): kept while the value
// it was typed over comes again, said not taken when that value changed or its field is not made
// again, and nothing of it sent on the way.
#include "base/ui/typededits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with two tabs of one form each: "Speed" and "Limit" on the first, "Offset" on the
// second; each field shows its stored value as a page would.
struct FieldsWindow
{
    explicit FieldsWindow(const QString &speedShown = QStringLiteral("10.0"))
    {
        window.setWindowTitle(QStringLiteral("Fields"));
        auto *layout = new QVBoxLayout(&window);
        tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("tabs"));
        layout->addWidget(tabs);
        auto *first = new QWidget;
        auto *form = new QFormLayout(first);
        speed = field(form, QStringLiteral("Speed"), QStringLiteral("speed"));
        limit = field(form, QStringLiteral("Limit"), QStringLiteral("limit"));
        tabs->addTab(first, QStringLiteral("Axis X"));
        auto *second = new QWidget;
        offset = field(new QFormLayout(second), QStringLiteral("Offset"), QStringLiteral("offset"));
        tabs->addTab(second, QStringLiteral("Axis Y"));
        typededits::showStored(speed, speedShown);
        typededits::showStored(limit, QStringLiteral("250"));
        typededits::showStored(offset, QStringLiteral("0.000"));
        window.show();
    }
    static QLineEdit *field(QFormLayout *form, const QString &caption, const QString &name)
    {
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        form->addRow(new QLabel(caption), edit);
        return edit;
    }
    // As the operator types: the field's text replaced, the cursor left in it.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QMessageBox *box() const
    {
        QMessageBox *b = window.findChild<QMessageBox *>(QStringLiteral("editsNotTaken"));
        return b && b->isVisible() ? b : nullptr;
    }

    QWidget window;
    QTabWidget *tabs = nullptr;
    QLineEdit *speed = nullptr;
    QLineEdit *limit = nullptr;
    QLineEdit *offset = nullptr;
};

const QString kChanged = QStringLiteral(
        "Typed but not yet confirmed, and not taken: the value it was typed over changed meanwhile: %1");

} // namespace

// A stored value shown again over a typed one: unchanged, the typed text stays, still unconfirmed,
// and nothing is sent; changed, the field shows it and one box over the window names the typed
// text, where it stood; fields nobody typed in show every value. A refused edit is shown back
// whatever the field holds.
TEST(TypedEdits, AValueShownAgainKeepsWhatWasTypedOverItUnlessItChanged)
{
    FieldsWindow w;
    QSignalSpy texts(w.speed, &QLineEdit::textChanged);
    FieldsWindow::type(w.speed, QStringLiteral("12"));
    texts.clear();

    EXPECT_FALSE(typededits::showStored(w.speed, QStringLiteral("10.0")));
    EXPECT_EQ(w.speed->text(), QStringLiteral("12"));
    EXPECT_TRUE(typededits::isUnconfirmed(w.speed));
    EXPECT_EQ(w.box(), nullptr);
    // Not typed in: shown, and counted unchanged.
    EXPECT_TRUE(typededits::showStored(w.limit, QStringLiteral("300")));
    EXPECT_EQ(w.limit->text(), QStringLiteral("300"));
    EXPECT_FALSE(typededits::isUnconfirmed(w.limit));

    EXPECT_TRUE(typededits::showStored(w.speed, QStringLiteral("15.0")));
    EXPECT_EQ(w.speed->text(), QStringLiteral("15.0"));
    EXPECT_FALSE(typededits::isUnconfirmed(w.speed));
    ASSERT_NE(w.box(), nullptr);
    EXPECT_EQ(w.box()->text(), kChanged.arg(QStringLiteral("Axis X > Speed: 12")));
    EXPECT_EQ(w.box()->windowTitle(), QStringLiteral("Fields"));
    EXPECT_EQ(w.box()->standardButtons(), QMessageBox::Ok);
    // A second one while the box stands joins it.
    w.tabs->setCurrentIndex(1);
    FieldsWindow::type(w.offset, QStringLiteral("1.5"));
    typededits::showStored(w.offset, QStringLiteral("2.000"));
    EXPECT_EQ(w.window.findChildren<QMessageBox *>().size(), 1);
    EXPECT_EQ(w.box()->text(), kChanged.arg(QStringLiteral("Axis X > Speed: 12; Axis Y > Offset: 1.5")));
    w.box()->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();

    // A refused edit: shown back whatever the field holds, and no box.
    FieldsWindow::type(w.limit, QStringLiteral("abc"));
    typededits::show(w.limit, QStringLiteral("300"));
    EXPECT_EQ(w.limit->text(), QStringLiteral("300"));
    EXPECT_FALSE(typededits::isUnconfirmed(w.limit));
    EXPECT_EQ(w.box(), nullptr);
    // No signal went out of the shows.
    EXPECT_EQ(texts.count(), 0);
}

// Edits taken from contents that go (their ends of editing silenced) and put back into the same
// fields of the contents made again: where the new field shows the value an edit was typed over it
// comes back as typed, cursor and all, still unconfirmed; where the value changed, or the field is
// not made again, the edit is handed back as not taken, named where it stood.
TEST(TypedEdits, EditsTakenFromContentsThatGoComeBackWhereTheirFieldShowsWhatTheyWereTypedOver)
{
    struct Case
    {
        const char *name;
        QString speedShown; // what the new contents' speed field shows
        bool limitMade;     // the new contents hold the limit field
        QString speed, limit;
        QStringList notTaken;
    };
    const Case cases[] = {
            {"the same values", QStringLiteral("10.0"), true, QStringLiteral("12"), QStringLiteral("275"), {}},
            {"another speed",
             QStringLiteral("20.0"),
             true,
             QStringLiteral("20.0"),
             QStringLiteral("275"),
             {QStringLiteral("Axis X > Speed: 12")}},
            {"no limit field",
             QStringLiteral("10.0"),
             false,
             QStringLiteral("12"),
             QString(),
             {QStringLiteral("Axis X > Limit: 275")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto old = std::make_unique<FieldsWindow>();
        FieldsWindow::type(old->speed, QStringLiteral("12"));
        old->speed->setCursorPosition(1);
        FieldsWindow::type(old->limit, QStringLiteral("275"));
        QSignalSpy edited(old->limit, &QLineEdit::editingFinished);
        const QList<typededits::Kept> kept = typededits::take(&old->window);
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(kept.at(0).description, QStringLiteral("Axis X > Speed: 12"));
        EXPECT_EQ(kept.at(0).typedOver, QStringLiteral("10.0"));
        EXPECT_EQ(kept.at(1).description, QStringLiteral("Axis X > Limit: 275"));
        // The contents go with the focus in one of them: nothing is taken as it leaves.
        old.reset();
        EXPECT_EQ(edited.count(), 0);

        FieldsWindow made(c.speedShown);
        if (!c.limitMade) {
            delete made.limit;
            made.limit = nullptr;
        }
        EXPECT_EQ(typededits::putBack(&made.window, kept), c.notTaken);
        EXPECT_EQ(made.speed->text(), c.speed);
        EXPECT_EQ(typededits::isUnconfirmed(made.speed), c.speed == QLatin1String("12"));
        if (c.speed == QLatin1String("12")) {
            EXPECT_EQ(made.speed->cursorPosition(), 1);
        }
        if (made.limit) {
            EXPECT_EQ(made.limit->text(), c.limit);
            EXPECT_TRUE(typededits::isUnconfirmed(made.limit));
        }
        EXPECT_FALSE(typededits::isUnconfirmed(made.offset));
    }
}
