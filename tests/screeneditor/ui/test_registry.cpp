/*
 * Checks the lists of bindable inputs and outputs a TableWidgetsFactory holds and the choices it
 * offers for a set of value types. The first test walks the type-to-ids map of either side and
 * looks up the caption of each id, the second pins single captions, and the third checks the
 * filtered, sorted choice lists. The sizes per type in the first test are the ones the totals in
 * the third are built from, so a new entry can mean changes in both.
 */
#include "screeneditor/tablewidgetsfactory.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(Registry, EachSideHoldsItsIdsOnceWithUniqueCaptions)
{
    const TableWidgetsFactory f;
    // One side of the registry with its expected figures. The sizes in perType add up to count,
    // for the inputs 7 + 7 + 63 + 4 + 18 + 1 + 1 + 1 = 102.
    struct Side
    {
        const QMap<QString, QList<int>> &byType;
        std::function<QString(int)> name;
        int count;
        int maxId;
        QMap<QString, int> perType;
    };
    const Side sides[] = {
            {f.getInputIdsByType(),
             [&f](int id) { return f.inputName(id); },
             f.inputCount(),
             1620,
             {{"QString", 7},
              {"int", 7},
              {"double", 63},
              {"float", 4},
              {"bool", 18},
              {"IOSigDescVal", 1},
              {"IOPinDescVal", 1},
              {"Param", 1}}},
            {f.getOutputIdsByType(),
             [&f](int id) { return f.outputName(id); },
             f.outputCount(),
             1410,
             {{"GuiEventScript", 1},
              {"void", 50},
              {"int", 6},
              {"float", 2},
              {"bool", 6},
              {"double", 35},
              {"IOPinDescVal", 1},
              {"Param", 1}}},
    };
    for (const Side &s : sides) {
        EXPECT_EQ(s.count, 102);
        // Both sets start empty for each side, because one id may stand for different things as an
        // input and as an output.
        QSet<int> ids;
        QSet<QString> folded;
        for (auto it = s.byType.cbegin(); it != s.byType.cend(); ++it) {
            // A type missing from perType yields -1, which no list size equals, so an unexpected
            // type fails here.
            EXPECT_EQ(it.value().size(), s.perType.value(it.key(), -1)) << it.key().toStdString();
            for (int id : it.value()) {
                EXPECT_FALSE(ids.contains(id)) << id;
                ids.insert(id);
                EXPECT_TRUE(id > 0 && id % 10 == 0 && id <= s.maxId) << id;
                const QString caption = s.name(id);
                EXPECT_FALSE(caption.isEmpty()) << id;
                EXPECT_FALSE(folded.contains(caption.toLower())) << caption.toStdString();
                folded.insert(caption.toLower());
            }
        }
        EXPECT_EQ(ids.size(), 102);
        // The loop sees only types that are in the map; this catches an expected type that is
        // absent from it.
        EXPECT_EQ(s.byType.keys().size(), s.perType.size());
    }
}

TEST(Registry, SidesAreSeparateAndTheChoiceCaptionsAreExact)
{
    const TableWidgetsFactory f;
    EXPECT_EQ(f.inputName(20), QStringLiteral("Fro"));
    EXPECT_EQ(f.outputName(20), QStringLiteral("Start trajectory"));
    EXPECT_EQ(f.inputName(260), QStringLiteral("Key Control"));
    EXPECT_EQ(f.outputName(250), QStringLiteral("Key Control"));
    EXPECT_EQ(f.inputName(450), QStringLiteral("Calculate path time"));
    EXPECT_EQ(f.outputName(560), QStringLiteral("Calculate path time"));
    // The entries that need a further choice are recognised by these captions.
    EXPECT_EQ(f.inputName(530), QStringLiteral("IO pin value"));
    EXPECT_EQ(f.outputName(660), QStringLiteral("Set IO pin value"));
    EXPECT_EQ(f.inputName(520), QStringLiteral("Signal value"));
    EXPECT_EQ(f.inputName(1340), QStringLiteral("Machine param"));
    EXPECT_EQ(f.outputName(1210), QStringLiteral("Set machine param"));
    EXPECT_EQ(f.outputName(10), QStringLiteral("Run script"));
    // One step of ten past the highest id of each side: an unknown id gives an empty caption.
    EXPECT_EQ(f.inputName(1630), QString());
    EXPECT_EQ(f.outputName(1420), QString());
}

TEST(Registry, OfferedEntries)
{
    const TableWidgetsFactory f;
    // 7 int entries plus 63 double entries.
    EXPECT_EQ(f.offeredInputs({"int", "double"}).size(), 70);
    EXPECT_TRUE(f.offeredInputs({}).isEmpty());
    EXPECT_EQ(f.offeredInputs({"int", "noSuchType"}), f.offeredInputs({"int"}));
    // Naming a type twice does not list its entries twice.
    EXPECT_EQ(f.offeredInputs({"float", "float"}).size(), 4);
    // "Calculated path time" and "Calculate path time" are two entries, ordered as prefix-aware
    // case-folded text.
    const BindingChoices both = f.offeredInputs({"bool", "QString"});
    // 18 bool entries plus 7 QString entries.
    EXPECT_EQ(both.size(), 25);
    int calc = -1, calced = -1;
    for (int i = 0; i < both.size(); ++i) {
        if (both[i].second == 450)
            calc = i;
        if (both[i].second == 240)
            calced = i;
        if (i > 0) {
            EXPECT_LE(both[i - 1].first.toLower(), both[i].first.toLower());
        }
    }
    ASSERT_GE(calc, 0);
    ASSERT_GE(calced, 0);
    EXPECT_LT(calc, calced); // "calculate " < "calculated": 'd' > ' '
    // Case-folded order: "spindle CW percent" sits among the S entries.
    const BindingChoices floats = f.offeredInputs({"float"});
    QStringList captions;
    for (const auto &c : floats)
        captions << c.first;
    EXPECT_EQ(captions, (QStringList{"Jog speed", "Jog step", "spindle CCW percent", "spindle CW percent"}));
    EXPECT_EQ(f.offeredOutputs({"void", "GuiEventScript"}).size(), 51);
}

} // namespace
