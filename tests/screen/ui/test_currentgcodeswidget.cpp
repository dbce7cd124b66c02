// The active G-codes label on the engine's parameter store: the words for given parameter values
// (fractions kept), rebuilt on every change of a shown parameter, its font and alignment keys, its
// ids and slots, and on the simulator the modal changes an MDI line makes.
#include "machinewidgetrig.h"
#include "params/params.h"
#include "screen/currentgcodeswidget.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QMetaMethod>
#include <QTest>
#include <gtest/gtest.h>

using machinewidgets::Rig;

namespace {

// gtest builds a new fixture, and with it a new Rig, for each test, so every test sets the
// parameter values it relies on itself.
class CurrentGcodesTest : public ::testing::Test
{
protected:
    Params *params() const { return rig.engine()->getParams(); }
    // Stores the values in list order, then lets the event loop turn once. An ASSERT in a helper
    // returning void leaves only the helper: after a refused value the rest of the list is
    // skipped, but the calling test carries on.
    void set(const QList<QPair<int, double>> &values)
    {
        for (const auto &v : values)
            ASSERT_TRUE(params()->setParam(v.first, v.second)) << v.first << "=" << v.second;
        // Gives an update that is posted rather than direct its turn before the caller reads the
        // label.
        QCoreApplication::processEvents();
    }
    Rig rig;
};

TEST_F(CurrentGcodesTest, WordsForParameterValues)
{
    // The motion mode (4001) is the interpreter's alone; a new store holds G80 there.
    const QList<QPair<int, double>> base
            = {{4002, 17}, {4003, 90}, {4006, 21}, {6000, 0}, {6003, 0}, {9001, 0}, {9002, 0}, {9003, 0}};
    set(base);
    // Built after the base values are stored, so the first line checked comes from reading the
    // store at construction, not from a change signal.
    CurrentGcodesWidget w(nullptr, rig.engine());
    EXPECT_EQ(w.QLabel::text(), QStringLiteral("G80 G17 G90 G21 T0 G49 G64P0 F0 S0 "));

    // The rows build on each other: each changes one parameter and the earlier ones keep their
    // values. Numbers are rounded to four decimals with trailing zeros dropped, so 0.00004 gives
    // F0 and 2.50006 gives F2.5001.
    const struct
    {
        int nr;
        double value;
        const char *word;
    } rows[] = {
            {6003, 2, "G43H2 "},         {6003, 0, "G49 "},        {9002, 1234.9, "F1234.9 "},
            {9001, 0.01, "G64P0.01 "},   {9003, 12000, "S12000 "}, {6000, 7, "T7 "},
            {4003, 91, "G91 "},          {4006, 20, "G20 "},       {9002, 0.00004, "F0 "},
            {9002, 2.50006, "F2.5001 "}, {4002, 18, "G18 "},
    };
    for (const auto &r : rows) {
        set({{r.nr, r.value}});
        EXPECT_EQ(w.paramToText(r.nr), QString::fromLatin1(r.word)) << r.nr << "=" << r.value;
        // The whole line is rebuilt from the store at once.
        QString line;
        for (int nr : CurrentGcodesWidget::shownParams())
            line += w.paramToText(nr);
        // Nothing here asks the widget to refresh. Comparing with all the words joined in
        // shownParams() order also catches a stale or misplaced word of a parameter this row did
        // not touch.
        EXPECT_EQ(w.QLabel::text(), line) << r.nr;
        // The space that ends each word keeps "T7 " from matching a longer number such as T70.
        EXPECT_TRUE(w.QLabel::text().contains(QString::fromLatin1(r.word)));
    }
    // A negative value that rounds to zero loses its sign, and the binary error of 0.1 + 0.2 does
    // not show.
    const struct
    {
        double v;
        const char *text;
    } numbers[] = {{59.1, "59.1"}, {38.2, "38.2"}, {-0.5, "-0.5"}, {-0.00001, "0"}, {100, "100"}, {0.1 + 0.2, "0.3"}};
    for (const auto &n : numbers)
        EXPECT_EQ(CurrentGcodesWidget::numberText(n.v), QString::fromLatin1(n.text)) << n.v;
}

TEST_F(CurrentGcodesTest, KeysIdsAndSlots)
{
    CurrentGcodesWidget a(nullptr, rig.engine());
    CurrentGcodesWidget b(nullptr, rig.engine());
    EXPECT_EQ(a.getId(), QStringLiteral("CurrentGcode_1"));
    EXPECT_EQ(b.getId(), QStringLiteral("CurrentGcode_2"));
    a.initJson();
    EXPECT_EQ(a.toJson().value("typeStr").toString(), QStringLiteral("CurrentGcodesWidget"));
    // The fallback of true makes a missing key fail as well; only a stored false passes.
    EXPECT_FALSE(a.toJson().value("blockKeyEvents").toBool(true));
    EXPECT_FALSE(a.toJson().contains("font"));

    a.setVerticalAlignment(Qt::AlignBottom);
    a.setHorizontalAlignment(Qt::AlignHCenter);
    EXPECT_EQ(a.alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    a.setVerticalAlignment(Qt::AlignTop | Qt::AlignRight); // only its own bits count
    EXPECT_EQ(a.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // The key keeps the argument unmasked: AlignTop (32) with AlignRight (2) is stored as 34,
    // although only the top bit reached the label.
    EXPECT_EQ(a.toJson().value("vertical alignment").toInt(), int(Qt::AlignTop | Qt::AlignRight));

    QFont f(QStringLiteral("Monospace"), 17);
    a.setFont(f);
    const QString fontText = a.toJson().value("font").toString();
    a.fromJson(QJsonObject{{"typeStr", "CurrentGcodesWidget"}, {"font", "no,font,at,all"}, {"vertical alignment", 64}});
    // A font text that cannot be read leaves both the stored key and the label's font as setFont()
    // left them.
    EXPECT_EQ(a.toJson().value("font").toString(), fontText);
    EXPECT_EQ(a.QLabel::font().pointSize(), 17);
    // The mask 0x1f covers Qt's horizontal bits. The object has no horizontal key, which counts as
    // 0 and clears the earlier AlignHCenter; the key is then stored as 0, told apart from a
    // missing one by the fallback of -1.
    EXPECT_EQ(int(a.alignment()) & 0x1f, 0);
    EXPECT_EQ(a.toJson().value("horizontal alignment").toInt(-1), 0);
    EXPECT_EQ(a.alignment(), Qt::AlignBottom);

    TableWidgetsFactory factory;
    QWidget table;
    QStringList captions;
    for (const EditorRow &r : a.getEditorRows(factory, &table))
        captions << r.first;
    // Only the rows from the last classLabel on are compared, so the groups before it may change
    // freely.
    EXPECT_EQ(captions.mid(captions.lastIndexOf("classLabel")),
              (QStringList{"classLabel", "font", "horizontal alignment", "vertical alignment"}));

    const QMetaObject &mo = CurrentGcodesWidget::staticMetaObject;
    EXPECT_STREQ(mo.superClass()->className(), "QLabel");
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    // Starting at methodOffset() leaves out inherited methods. A slot with a default argument is
    // listed twice, with and without it, and the order is that of declaration, so adding or moving
    // a slot or signal changes this list.
    EXPECT_EQ(slots, (QStringList{"fromJson(QJsonObject)", "setFont(QFont,bool)", "setFont(QFont)",
                                  "setHorizontalAlignment(Qt::Alignment,bool)", "setHorizontalAlignment(Qt::Alignment)",
                                  "setVerticalAlignment(Qt::Alignment,bool)", "setVerticalAlignment(Qt::Alignment)"}));
}

// On the simulator: MDI lines change the modal state, and the label follows.
TEST_F(CurrentGcodesTest, FollowsModalChangesMadeByMdi)
{
    ASSERT_TRUE(rig.readyToRun());
    CurrentGcodesWidget w(nullptr, rig.engine());
    w.show();
    // Emits the engine's signal with a single line, as coming from the MDI run button; the effect
    // arrives later, hence the polling below.
    const auto run = [&](const char *line) {
        Q_EMIT rig.engine()->executeGCodes_SIG({QString::fromLatin1(line)}, -1,
                                               ActSource(ActSourceType::mdiLineRunButton, 0));
    };
    run("G91 G18 F250 S1500");
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                const QString t = w.QLabel::text();
                return t.contains(QStringLiteral("G91 ")) && t.contains(QStringLiteral("G18 "))
                       && t.contains(QStringLiteral("F250 ")) && t.contains(QStringLiteral("S1500 "));
            },
            30000))
            << w.QLabel::text().toStdString();
    // The words can change before the machine has finished the line, so the next one is sent only
    // once it is back in Idle.
    ASSERT_TRUE(rig.rig.waitState(Idle, 20000));
    run("G90 G17 G64 P0.05");
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                const QString t = w.QLabel::text();
                return t.contains(QStringLiteral("G90 ")) && t.contains(QStringLiteral("G17 "))
                       && t.contains(QStringLiteral("G64P0.05 "));
            },
            30000))
            << w.QLabel::text().toStdString();
    w.adjustSize();
    EXPECT_FALSE(machinewidgets::saveShot(&w, QStringLiteral("currentgcodes")).isEmpty());
}

} // namespace
