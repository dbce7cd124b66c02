#include "settings/configvalueeditors.h"
#include "settings/settingsnumber.h"
#include "settings/tabwidgetbase.h"

#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void typeAndReturn(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(SettingsNumber, ReadsTheSameInEveryLocaleAndRefusesNonFiniteValues)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
            {"1.5", true, 1.5}, {"  2  ", true, 2.0},   {"1e3", true, 1000.0}, {"-0.25", true, -0.25},
            {"+4", true, 4.0},  {"1,5", false, 0},      {"1,000", false, 0},   {"", false, 0},
            {"abc", false, 0},  {"nan", false, 0},      {"NaN", false, 0},     {"inf", false, 0},
            {"-inf", false, 0}, {"infinity", false, 0}, {"1e400", false, 0},   {"1.5x", false, 0},
    };
    for (const Case &c : cases) {
        const std::optional<double> v = parseSettingsNumber(QString::fromLatin1(c.text));
        EXPECT_EQ(bool(v), c.ok) << c.text;
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
    EXPECT_FALSE(parseSettingsFloat(QStringLiteral("1e39")));
    EXPECT_FLOAT_EQ(*parseSettingsFloat(QStringLiteral("50.5")), 50.5f);
    EXPECT_EQ(*parseSettingsInteger(QStringLiteral(" 500 ")), 500);
    EXPECT_FALSE(parseSettingsInteger(QStringLiteral("1.5")));
    EXPECT_FALSE(parseSettingsInteger(QStringLiteral("99999999999")));
    EXPECT_FALSE(parseSettingsInteger(QStringLiteral("1.000")));
    QLocale::setDefault(before);
}

TEST(SettingsNumber, AFieldSendsOnlyWhenTheOperatorChangedItsText)
{
    QLineEdit edit;
    QStringList applied;
    int reverted = 0;
    bindOperatorEdit(
            &edit,
            [&](const QString &t) {
                applied << t;
                return t != QLatin1String("bad");
            },
            [&] { ++reverted; });
    showFieldText(&edit, QStringLiteral("1.23457"));
    Q_EMIT edit.editingFinished(); // focus loss on a shown, rounded value
    EXPECT_TRUE(applied.isEmpty());
    typeAndReturn(&edit, QStringLiteral("7"));
    EXPECT_EQ(applied, QStringList{QStringLiteral("7")});
    Q_EMIT edit.editingFinished(); // a second end of the same edit
    EXPECT_EQ(applied.size(), 1);
    typeAndReturn(&edit, QStringLiteral("bad"));
    EXPECT_EQ(reverted, 1);
}

TEST(DoubleConfigLineEdit, FormatsSixSignificantDigits)
{
    const std::pair<double, const char *> cases[]
            = {{0.1, "0.1"}, {2.5, "2.5"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"}, {100, "100"}};
    for (const auto &c : cases)
        EXPECT_EQ(DoubleConfigLineEdit::format(c.first), QLatin1String(c.second));
}

TEST(DoubleConfigLineEdit, SendsParsedNumbersAndRevertsTheRest)
{
    double value = 2.5;
    QList<double> sent;
    DoubleConfigLineEdit edit;
    edit.setGetter([&] { return value; });
    edit.setSetter([&](double v) { sent << v; });
    edit.init();
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));

    typeAndReturn(&edit, QStringLiteral("1,5"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));
    typeAndReturn(&edit, QStringLiteral("nan"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));

    typeAndReturn(&edit, QStringLiteral(" 1e3 "));
    EXPECT_EQ(sent, QList<double>{1000.0});
    EXPECT_EQ(edit.text(), QStringLiteral(" 1e3 ")); // until the owner's echo

    // The owner's echo while the operator types replaces the text and sends nothing.
    QTest::keyClicks(&edit, QStringLiteral("9"));
    edit.setValue(1000);
    EXPECT_EQ(edit.text(), QStringLiteral("1000"));
    Q_EMIT edit.editingFinished();
    EXPECT_EQ(sent.size(), 1);

    // A second init shows the getter again; one edit still reaches the setter once.
    value = 7;
    edit.init();
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    typeAndReturn(&edit, QStringLiteral("3"));
    EXPECT_EQ(sent, (QList<double>{1000.0, 3.0}));
}

TEST(DoubleConfigLineEdit, WithoutGetterOrSetterTheTextStays)
{
    DoubleConfigLineEdit edit;
    edit.init();
    typeAndReturn(&edit, QStringLiteral("4"));
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
    edit.refresh();
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
}

TEST(BoolConfigCheckbox, SendsOperatorChangesOnly)
{
    QList<bool> sent;
    BoolConfigCheckbox box;
    box.setGetter([] { return true; });
    box.setSetter([&](bool v) { sent << v; });
    box.blockSignals(true); // the caller's own blocking survives setValue
    box.init();
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(box.signalsBlocked());
    box.blockSignals(false);

    box.setValue(false);
    EXPECT_FALSE(box.isChecked());
    EXPECT_TRUE(sent.isEmpty());
    box.click();
    EXPECT_EQ(sent, QList<bool>{true});
    box.setTristate(true);
    box.setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(sent, (QList<bool>{true, true}));
}

class Tabs : public TabWidgetBase
{
public:
    explicit Tabs(QList<TabEntry> entries) : m_entries(std::move(entries)) { createTabWidget(); }

protected:
    QList<TabEntry> getTabs() override { return m_entries; }

private:
    QList<TabEntry> m_entries;
};

TEST(TabWidgetBase, BuildsTheSubclassTabsUnchanged)
{
    Tabs none({});
    EXPECT_EQ(none.tabCount(), 0);
    Tabs two({{QStringLiteral("Keys &1"), {new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))}},
              {QStringLiteral("Other"), {}}});
    ASSERT_EQ(two.tabCount(), 2);
    EXPECT_EQ(two.tabWidget()->tabText(0), QStringLiteral("Keys &1"));
    EXPECT_EQ(two.tabWidget()->widget(0)->findChildren<QLabel *>().size(), 2);
}

} // namespace
