// The id tables of screen bindings and the adapter's lookups by id: every input id resolves to
// its change route and every output id to its request, exactly once, and nothing else does.
#include "screen/engineuiadapter.h"
#include "screen/uivalueids.h"

#include <QMetaMethod>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using T = UiValueType;

// "a-b" ranges of multiples of ten, as the lookups' id lists are written down.
QList<int> ids(std::initializer_list<std::pair<int, int>> ranges)
{
    // Both ends of a range belong to it and the step is ten, so {110, 130} gives 110, 120 and 130.
    // A single id is written with equal ends, as {90, 90}.
    QList<int> out;
    for (const auto &r : ranges) {
        for (int id = r.first; id <= r.second; id += 10)
            out << id;
    }
    return out;
}

// An invalid method gives the same empty array as a null pointer. A lookup that handed out
// something other than a declared signal would therefore count as having found nothing, and the id
// expected there would fail.
QByteArray signatureOf(const QMetaMethod &m)
{
    return m.isValid() ? m.methodSignature() : QByteArray();
}

// Every lookup, as a function from id to the handed-out signal's signature (empty for null).
struct Lookup
{
    // The name serves the failure messages. Side and type say which table entry a found id must
    // match, since the same number may stand in both spaces.
    const char *name;
    UiValueSide side;
    UiValueType type;
    std::function<QByteArray(int)> find;
    // The full set of ids the lookup answers. A probed id outside this list must give an empty
    // signature, so adding an id to a lookup means adding it here too.
    QList<int> expectedIds;
};

// The lookups return pointers to members with different argument lists, so a template brings them
// all to one comparable form, the signature text. The null test comes first because there is no
// signal to resolve behind a null pointer.
template<class Ptr>
QByteArray sig(Ptr p)
{
    return p ? signatureOf(QMetaMethod::fromSignal(p)) : QByteArray();
}

// The lists add up to the sizes of the two spaces. The five input lookups hold 7 + 4 + 63 + 7 + 18
// = 99 ids, which with 520, 530 and 1340 makes 102. The eight output lookups hold 6 + 2 + 35 + 6 +
// 50 + 1 + 1 + 1 = 102.
QList<Lookup> lookups()
{
    using A = EngineUiAdapter;
    const auto In = UiValueSide::Input;
    const auto Out = UiValueSide::Output;
    // The id lists below are the lookups' own lists, written independently of the id table.
    return {
            {"getIntSignal",
             In,
             T::Int,
             [](int id) { return sig(A::getIntSignal(id)); },
             {20, 100, 140, 160, 170, 230, 930}},
            {"getFloatSignal", In, T::Float, [](int id) { return sig(A::getFloatSignal(id)); }, {50, 810, 820, 860}},
            {"getDoubleSignal", In, T::Double, [](int id) { return sig(A::getDoubleSignal(id)); },
             ids({{30, 30},
                  {90, 90},
                  {110, 130},
                  {200, 210},
                  {270, 380},
                  {660, 770},
                  {890, 890},
                  {1010, 1030},
                  {1070, 1120},
                  {1140, 1190},
                  {1380, 1420},
                  {1440, 1450},
                  {1480, 1540},
                  {1570, 1580}})},
            {"getStringSignal",
             In,
             T::String,
             [](int id) { return sig(A::getStringSignal(id)); },
             {10, 60, 70, 240, 250, 1370, 1460}},
            {"getBoolSignal", In, T::Bool, [](int id) { return sig(A::getBoolSignal(id)); },
             ids({{80, 80},
                  {180, 190},
                  {260, 260},
                  {450, 450},
                  {780, 780},
                  {830, 850},
                  {1200, 1200},
                  {1350, 1360},
                  {1430, 1430},
                  {1470, 1470},
                  {1590, 1620}})},
            {"getIntSlot", Out, T::Int, [](int id) { return sig(A::getIntSlot(id)); }, {110, 590, 600, 630, 640, 750}},
            {"getFloatSlot", Out, T::Float, [](int id) { return sig(A::getFloatSlot(id)); }, {160, 680}},
            {"getDoubleSlot", Out, T::Double, [](int id) { return sig(A::getDoubleSlot(id)); },
             ids({{500, 550},
                  {570, 580},
                  {610, 610},
                  {790, 790},
                  {960, 980},
                  {1000, 1020},
                  {1040, 1090},
                  {1220, 1280},
                  {1310, 1360}})},
            {"getBoolSlot", Out, T::Bool, [](int id) { return sig(A::getBoolSlot(id)); },
             ids({{170, 190}, {250, 250}, {560, 560}, {1390, 1390}})},
            {"getTriggerSlot", Out, T::Void, [](int id) { return sig(A::getTriggerSlot(id)); },
             ids({{20, 100},
                  {130, 130},
                  {150, 150},
                  {200, 240},
                  {260, 490},
                  {670, 670},
                  {690, 740},
                  {1110, 1110},
                  {1400, 1410}})},
            {"getScriptSlot", Out, T::GuiEventScript, [](int id) { return sig(A::getScriptSlot(id)); }, {10}},
            {"getIOPinSlot", Out, T::IOPinDescVal, [](int id) { return sig(A::getIOPinSlot(id)); }, {660}},
            {"getParamSlot", Out, T::Param, [](int id) { return sig(A::getParamSlot(id)); }, {1210}},
    };
}

// Pins the size of each type's share, then the totals, the uniqueness and the limits of both
// spaces. A new binding id changes several of these numbers together: its type's count, the total
// of its side and perhaps the last id or the overlap.
TEST(UiValueIds, TheTwoSpacesHoldTheirIdsByType)
{
    struct Count
    {
        UiValueSide side;
        UiValueType type;
        int count;
    };
    // Eight types on each side. The input counts sum to 102 and the output counts to 102, the same
    // totals that are asserted below, so no id can sit under a type missing from this list.
    const Count counts[] = {
            {UiValueSide::Input, T::String, 7},
            {UiValueSide::Input, T::Int, 7},
            {UiValueSide::Input, T::Float, 4},
            {UiValueSide::Input, T::Double, 63},
            {UiValueSide::Input, T::Bool, 18},
            {UiValueSide::Input, T::IOSigDescVal, 1},
            {UiValueSide::Input, T::IOPinDescVal, 1},
            {UiValueSide::Input, T::Param, 1},
            {UiValueSide::Output, T::GuiEventScript, 1},
            {UiValueSide::Output, T::Void, 50},
            {UiValueSide::Output, T::Int, 6},
            {UiValueSide::Output, T::Float, 2},
            {UiValueSide::Output, T::Bool, 6},
            {UiValueSide::Output, T::Double, 35},
            {UiValueSide::Output, T::IOPinDescVal, 1},
            {UiValueSide::Output, T::Param, 1},
    };
    for (const Count &c : counts)
        EXPECT_EQ(uivalueids::ids(c.side, c.type).size(), c.count) << qPrintable(uivalueids::typeName(c.type));

    const QList<int> in = uivalueids::ids(UiValueSide::Input);
    const QList<int> out = uivalueids::ids(UiValueSide::Output);
    ASSERT_EQ(in.size(), 102);
    ASSERT_EQ(out.size(), 102);
    // A set drops duplicates, so a set as large as the list proves that no id occurs twice within
    // its space.
    EXPECT_EQ(QSet<int>(in.begin(), in.end()).size(), 102);
    EXPECT_EQ(QSet<int>(out.begin(), out.end()).size(), 102);
    EXPECT_EQ(in.first(), 10);
    EXPECT_EQ(in.last(), 1620);
    EXPECT_EQ(out.first(), 10);
    EXPECT_EQ(out.last(), 1410);
    // Ids are positive multiples of ten. The id-less entries of the table, which carry 0, must
    // therefore stay out of what ids() returns.
    for (int id : in + out)
        EXPECT_TRUE(id > 0 && id % 10 == 0) << id;
    QSet<int> both = QSet<int>(in.begin(), in.end());
    both.intersect(QSet<int>(out.begin(), out.end()));
    // The two spaces overlap on purpose: 58 numbers exist on both sides, which leaves 102 + 102 -
    // 58 = 146 distinct ones. An id is meaningful only together with its side.
    EXPECT_EQ(both.size(), 58);
}

// Looks up the same number on both sides and expects different types and captions. Id 110, for
// example, is a double to read on the input side and an int request on the output side.
TEST(UiValueIds, ANumberMeansWhatItsSpaceSays)
{
    struct Row
    {
        UiValueSide side;
        int id;
        UiValueType type;
        const char *caption;
    };
    const Row rows[] = {
            {UiValueSide::Input, 110, T::Double, "Override spindle speed"},
            {UiValueSide::Output, 110, T::Int, "Set FRO"},
            {UiValueSide::Input, 520, T::IOSigDescVal, "Signal value"},
            {UiValueSide::Output, 520, T::Double, "Set axis Z prog position"},
            {UiValueSide::Input, 530, T::IOPinDescVal, "IO pin value"},
            {UiValueSide::Output, 530, T::Double, "Set axis A prog position"},
            {UiValueSide::Input, 1340, T::Param, "Machine param"},
            {UiValueSide::Output, 1340, T::Double, "Set torch voltage potentiometer max"},
            {UiValueSide::Input, 1010, T::Double, "Axis X tool wear offset"},
            {UiValueSide::Output, 1010, T::Double, "Set axis Y current tool offset"},
            {UiValueSide::Output, 10, T::GuiEventScript, "Run script"},
            {UiValueSide::Input, 60, T::String, "Jog mode"},
    };
    for (const Row &r : rows) {
        const UiValueEntry *e = uivalueids::find(r.side, r.id);
        // The assertion ends the test on a missing id, because the next checks dereference the
        // entry.
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(e->type, r.type) << r.id;
        EXPECT_STREQ(e->caption, r.caption) << r.id;
    }
    // Zero is the mark of an id-less entry and must not be found as an id. The others are a
    // negative number, one that is no multiple of ten, and one beyond the last id of both spaces.
    for (int id : {0, -10, 15, 2000})
        EXPECT_TRUE(!uivalueids::input(id) && !uivalueids::output(id)) << id;
    // 1420 lies just past the last output id, 1410, but is still a double input, so the two
    // finders must not fall back on each other's space.
    EXPECT_EQ(uivalueids::output(1420), nullptr);
    EXPECT_NE(uivalueids::input(1420), nullptr);
}

// Each companion field (signal, pin, parameter number, script) belongs to at most one id per side.
// The pin is used by input 530 and output 660, the parameter number by input 1340 and output 1210,
// and the same numbers on the opposite side must answer false.
TEST(UiValueIds, CompanionFieldsBelongToTheirIdsOnly)
{
    for (const UiValueEntry &e : uivalueids::table()) {
        // Id-less relays all carry 0, so they name no binding that could own a companion field.
        if (e.id == 0)
            continue;
        const bool in = e.side == UiValueSide::Input;
        EXPECT_EQ(uivalueids::usesSigDesc(e.side, e.id), in && e.id == 520) << e.id;
        EXPECT_EQ(uivalueids::usesPinDesc(e.side, e.id), in ? e.id == 530 : e.id == 660) << e.id;
        EXPECT_EQ(uivalueids::usesParamNr(e.side, e.id), in ? e.id == 1340 : e.id == 1210) << e.id;
        EXPECT_EQ(uivalueids::usesScript(e.side, e.id), !in && e.id == 10) << e.id;
    }
}

// The adapter's meta-object is the table's signals, in the table's order, and nothing else;
// each name is the partner's key and the partner's member.
TEST(EngineUiAdapterSignals, MetaObjectIsTheTableInOrder)
{
    const QMetaObject &mo = EngineUiAdapter::staticMetaObject;
    // Entries without an adapter signal are left out, so positions in this list, not in the table,
    // line up with the meta-object's methods. The pointers are used after the loop and rely on the
    // table's storage staying in place.
    QList<const UiValueEntry *> withSignal;
    for (const UiValueEntry &e : uivalueids::table()) {
        if (e.adapterSignal)
            withSignal << &e;
    }
    // These sizes are asserted, not just expected, because the loop below indexes both the list
    // and the meta-object up to 203.
    ASSERT_EQ(withSignal.size(), 204);
    // Subtracting the offset leaves out the methods inherited from the base class, so the count
    // covers what the adapter itself declares.
    ASSERT_EQ(mo.methodCount() - mo.methodOffset(), 204);
    EXPECT_EQ(mo.propertyCount() - mo.propertyOffset(), 0);
    for (int i = 0; i < 204; ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        const UiValueEntry *e = withSignal[i];
        EXPECT_EQ(m.methodType(), QMetaMethod::Signal) << i;
        EXPECT_EQ(m.methodSignature(), QByteArray(e->adapterSignal)) << i;
        // The input side fills the first 102 positions: 99 ids with a change signal and three
        // id-less relays. The requests follow from 102 to 203.
        EXPECT_EQ(e->side == UiValueSide::Input, i < 102) << e->adapterSignal;
        EXPECT_EQ(QString::fromLatin1(e->adapterSignal),
                  uivalueids::partnerKey(e->partner) + QLatin1Char('_') + QLatin1String(e->partnerMember));
        const QByteArray name = m.name();
        // The suffix tells the direction: change signals end in _SIG and requests do not, whether
        // they end in _SLOT or, like thcConfig_setReverseDirection, in neither.
        EXPECT_EQ(name.endsWith("_SIG"), e->side == UiValueSide::Input) << name.constData();
    }
    // Within each space the ids grow with the position; the id-less relays are the IO pin, IO
    // signal and parameter changes.
    int last[2] = {0, 0};
    QStringList idless;
    for (const UiValueEntry *e : withSignal) {
        if (e->id == 0) {
            idless << QString::fromLatin1(e->adapterSignal);
            continue;
        }
        // The comparison gives 0 for input and 1 for output, so each space keeps its own last id.
        // Starting from 0 and demanding strict growth also rules out a repeated id. Id-less
        // entries are skipped above because their 0 would break the order.
        int &l = last[e->side == UiValueSide::Output];
        EXPECT_GT(e->id, l);
        l = e->id;
    }
    EXPECT_EQ(idless,
              QStringList({"ioSignalManager_ioSignalValueChanged_SIG(IOSigDescVal)",
                           "ioSignalManager_ioPinValueChanged_SIG(IOPinDescVal)", "params_paramChanged_SIG(Param)"}));
    // Fixed positions catch what the loop cannot: an entry inserted or moved in the table and the
    // adapter alike keeps the two in step but shifts these. A signal that is missing gives -1 and
    // fails as well.
    EXPECT_EQ(mo.indexOfSignal("engine_calcTimeChanged_SIG(bool)") - mo.methodOffset(), 35);
    EXPECT_EQ(mo.indexOfSignal("params_paramChanged_SIG(Param)") - mo.methodOffset(), 75);
    EXPECT_EQ(mo.indexOfSignal("thcConfig_setReverseDirection(bool)") - mo.methodOffset(), 201);
}

// Each id of each space is handed out by exactly the lookup of its type, as the signal the
// table names; every other lookup, and every lookup for a number outside the tables, gives null.
TEST(EngineUiAdapterSignals, EveryIdResolvesToItsRouteAndOnlyThere)
{
    const QList<Lookup> all = lookups();
    // Both spaces are probed with each lookup, so an input lookup is also asked for ids that exist
    // only as outputs. Numbers in both spaces are simply tried twice.
    QList<int> probe = uivalueids::ids(UiValueSide::Input) + uivalueids::ids(UiValueSide::Output);
    // None of these is an id on either side. 1630 is the step after the last input id, and 125
    // falls between two valid ids, so a lookup that tested a range instead of exact numbers would
    // be caught.
    probe << 0 << -10 << 15 << 2000 << 1630 << 125;
    for (const Lookup &l : all) {
        for (int id : probe) {
            const QByteArray got = l.find(id);
            const bool expected = l.expectedIds.contains(id);
            // Compares in both directions: a listed id must give a signal, and an unlisted one
            // must give null.
            EXPECT_EQ(!got.isEmpty(), expected) << l.name << " " << id;
            if (!got.isEmpty()) {
                const UiValueEntry *e = uivalueids::find(l.side, id);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->type, l.type) << l.name << " " << id;
                EXPECT_EQ(got, QByteArray(e->adapterSignal)) << l.name << " " << id;
            }
        }
    }
    // Every input id has a change signal except the three routed by their companion field, and
    // every output id a request.
    for (int id : uivalueids::ids(UiValueSide::Input)) {
        // Counts how many input lookups list the id. A count of 2 would mean that two types claim
        // one id, and 0 that a binding to it has no typed route.
        int found = 0;
        for (const Lookup &l : all)
            found += l.side == UiValueSide::Input && l.expectedIds.contains(id);
        EXPECT_EQ(found, (id == 520 || id == 530 || id == 1340) ? 0 : 1) << id;
    }
    for (int id : uivalueids::ids(UiValueSide::Output)) {
        int found = 0;
        for (const Lookup &l : all)
            found += l.side == UiValueSide::Output && l.expectedIds.contains(id);
        EXPECT_EQ(found, 1) << id;
    }
    // Literal signatures check the lookups without going through the table, so an error made in
    // both the table and the adapter still shows.
    EXPECT_EQ(sig(EngineUiAdapter::getTriggerSlot(40)), QByteArray("engine_togglePause_SLOT()"));
    EXPECT_EQ(sig(EngineUiAdapter::getIntSignal(230)), QByteArray("viewController_actualGCodeLineChanged_SIG(int)"));
    EXPECT_EQ(sig(EngineUiAdapter::getDoubleSignal(1010)),
              QByteArray("signalsMultiplier_params_nr_X_toolWearOffsetChanged_SIG(double)"));
    EXPECT_EQ(sig(EngineUiAdapter::getBoolSignal(780)), QByteArray("engine_pauseStateChanged_SIG(bool)"));
    EXPECT_EQ(sig(EngineUiAdapter::getBoolSlot(250)), QByteArray("jogKeyControllManager_setOn_SLOT(bool)"));
    EXPECT_EQ(sig(EngineUiAdapter::getBoolSlot(560)), QByteArray("engine_setCalcTime_SLOT(bool)"));
}

// The typed value reads: each answers exactly the ids of its type that have a current value
// and throws "Unknown id" for every other number, before reading anything. Without an engine
// every answer is the type's default.
TEST(EngineUiAdapterValues, TypedReadsRefuseOffTypeIds)
{
    // Both constructor arguments are null, so the reads have no source behind them. That makes
    // each answer predictable and shows that refusing an id does not depend on an engine.
    EngineUiAdapter adapter(nullptr, nullptr);
    struct Read
    {
        const char *name;
        UiValueSide side;
        UiValueType type;
        std::function<void(int)> call;
    };
    // The lambdas below capture these and the adapter by reference, so all three must stay
    // declared before the list and live as long as it is used.
    const IOSignalDescriptor s;
    const IOPinDescriptor p;
    const QList<Read> reads = {
            {"getStringValue", UiValueSide::Input, T::String,
             [&](int id) {
                 EXPECT_EQ(adapter.getStringValue(id, s, p, 1), QString());
             }},
            {"getIntValue", UiValueSide::Input, T::Int,
             [&](int id) {
                 EXPECT_EQ(adapter.getIntValue(id, s, p, 1), 0);
             }},
            {"getFloatValue", UiValueSide::Input, T::Float,
             [&](int id) {
                 EXPECT_EQ(adapter.getFloatValue(id, s, p, 1), 0.0f);
             }},
            {"getDoubleValue", UiValueSide::Input, T::Double,
             [&](int id) {
                 EXPECT_EQ(adapter.getDoubleValue(id, s, p, 1), 0.0);
             }},
            {"getBoolValue", UiValueSide::Input, T::Bool,
             [&](int id) {
                 EXPECT_FALSE(adapter.getBoolValue(id, s, p, 1));
             }},
            {"getIOSigDescValue", UiValueSide::Input, T::IOSigDescVal,
             [&](int id) {
                 // No value is compared for this type; the call counts as answered if it returns
                 // without throwing.
                 adapter.getIOSigDescValue(id, s, p, 1);
             }},
            {"getIOPinDescValue", UiValueSide::Input, T::IOPinDescVal,
             [&](int id) {
                 adapter.getIOPinDescValue(id, s, p, 1);
             }},
            {"getParamValue", UiValueSide::Input, T::Param,
             [&](int id) {
                 // The parameter number asked for is 7, yet the answer carries 0: without an
                 // engine the result is a default Param and does not echo the request.
                 EXPECT_EQ(adapter.getParamValue(id, s, p, 7).getNr(), 0);
             }},
            {"getIntOutputValue", UiValueSide::Output, T::Int,
             [&](int id) {
                 EXPECT_EQ(adapter.getIntOutputValue(id, p, 1), 0);
             }},
            {"getFloatOutputValue", UiValueSide::Output, T::Float,
             [&](int id) {
                 EXPECT_EQ(adapter.getFloatOutputValue(id, p, 1), 0.0f);
             }},
            {"getDoubleOutputValue", UiValueSide::Output, T::Double,
             [&](int id) {
                 EXPECT_EQ(adapter.getDoubleOutputValue(id, p, 1), 0.0);
             }},
            {"getIOPinOutputValue", UiValueSide::Output, T::IOPinDescVal,
             [&](int id) {
                 adapter.getIOPinOutputValue(id, p, 1);
             }},
            {"getParamOutputValue", UiValueSide::Output, T::Param,
             [&](int id) {
                 adapter.getParamOutputValue(id, p, 1);
             }},
    };
    // Ids whose value arrives only with its first change; the tool wear offsets 1010-1030 are
    // read from the multiplier at load instead, so a bound label never shows its design text.
    const QList<int> noReadInputs = {230, 240, 250, 780, 810, 820, 830, 840, 850, 1200, 1620};
    // The set merges the 58 shared numbers, so each read is tried once per number: 146 ids and the
    // four invalid ones, 150 calls for each of the 13 reads. Duplicates here would inflate the
    // answered count below.
    QList<int> both = uivalueids::ids(UiValueSide::Input) + uivalueids::ids(UiValueSide::Output);
    QSet<int> probe(both.begin(), both.end());
    probe << 0 << -10 << 15 << 2000;
    int answered = 0;
    for (const Read &r : reads) {
        for (int id : probe) {
            const UiValueEntry *e = uivalueids::find(r.side, id);
            // The entry is looked up on the read's own side, so a number that is a double output
            // does not make the double input read answer. The null test covers numbers missing
            // from that side.
            bool expected = e && e->type == r.type;
            if (r.side == UiValueSide::Input && noReadInputs.contains(id))
                expected = false;
            if (r.side == UiValueSide::Output && (r.type == T::Bool || r.type == T::Void || id == 10))
                expected = false;
            try {
                // The two lines after the call are reached only if it did not throw, so a refused
                // id is judged in the handler instead. An exception of another type is not caught
                // here and fails the test.
                r.call(id);
                EXPECT_TRUE(expected) << r.name << " answered " << id;
                ++answered;
            } catch (const std::invalid_argument &err) {
                EXPECT_FALSE(expected) << r.name << " refused " << id;
                EXPECT_STREQ(err.what(), "Unknown id");
            }
        }
    }
    // 91 inputs with a read, and the 45 outputs of the types that have one.
    EXPECT_EQ(answered, 91 + 45);
    // 520 is a signal value as input and a double as output, so the two double reads must disagree
    // about it. These calls also use the short form that leaves the descriptors and the parameter
    // number to their defaults.
    EXPECT_THROW(adapter.getDoubleValue(520), std::invalid_argument);
    EXPECT_NO_THROW(adapter.getDoubleOutputValue(520));
    EXPECT_THROW(adapter.getIOPinDescValue(520), std::invalid_argument);
    EXPECT_THROW(adapter.getIOSigDescValue(530), std::invalid_argument);
    // 780 has the right type for this read but is among the ids whose value comes with the first
    // change, so it is refused like an unknown one.
    EXPECT_THROW(adapter.getBoolValue(780), std::invalid_argument);
    EXPECT_NO_THROW(adapter.getDoubleValue(1010));
}

} // namespace
