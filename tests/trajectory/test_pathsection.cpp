#include "config/configlist.h"
#include "diagnostics/diagregistry.h"
#include "plannertestutil.h"
#include "segments/trajangles.h"
#include "trajectory/segmentslinker.h"
#include "trajectory/segmentsreader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plannertest;

namespace {

unsigned int counter(const char *name)
{
    const DiagValues<unsigned int> all = diagCountersSnapshot(0);
    for (int i = 0; i < all.count(); ++i) {
        if (all.getName(i) == QLatin1String(name))
            return all.getValue(i);
    }
    return 12345;
}

} // namespace

TEST(PathSectionSettings, SettersSignalsAndCount)
{
    Machine m;
    PathSection s(&m.params, true);
    EXPECT_EQ(s.getCount(), 0);
    s.setCount(0);
    EXPECT_TRUE(s.isEmpty());
    diagCountersReset(0);
    s.setCount(0);
    EXPECT_EQ(counter("PS:len"), 0u);
    EXPECT_TRUE(s.isReloadAll());
    EXPECT_FALSE(s.needsPars());
    EXPECT_EQ(s.getParsFill(), 0.95);

    QSignalSpy angle(&s, &PathSection::minUpRotSegAngleChanged_SIG);
    QSignalSpy fill(&s, &PathSection::parsFillChanged_SIG);
    QSignalSpy poly(&s, &PathSection::minPolyAngleChanged_SIG);
    QSignalSpy rotZ(&s, &PathSection::rotZPointChanged_SIG);
    s.setMinUpRotSegAngle(4.0);
    EXPECT_EQ(s.getMinUpRotSegAngle(), kPi);
    s.setMinUpRotSegAngle(1.0);
    EXPECT_EQ(s.getMinUpRotSegAngle(), 1.0);
    ASSERT_EQ(angle.count(), 2);
    EXPECT_EQ(angle.at(0).at(0).toDouble(), kPi);
    s.setParsFill(0.5);
    EXPECT_EQ(s.getParsFill(), 0.95);
    ASSERT_EQ(fill.count(), 1);
    EXPECT_EQ(fill.at(0).at(0).toDouble(), 0.95);
    s.setMinPolyAngle(0.5);
    ASSERT_EQ(poly.count(), 1);
    EXPECT_EQ(s.getMinPolyAngle(), 0.5);
    // Setters store and signal also an unchanged value; non-finite values are refused.
    s.setRotZPoint(2.0);
    s.setRotZPoint(2.0);
    s.setRotZPoint(std::nan(""));
    s.setMinUpRotSegAngle(std::numeric_limits<double>::infinity());
    EXPECT_EQ(rotZ.count(), 2);
    EXPECT_EQ(s.getRotZPoint(), 2.0);
    EXPECT_EQ(s.getMinUpRotSegAngle(), 1.0);

    // emitConfig sends every setting, the linker's last.
    QSignalSpy g0(&s, &PathSection::froForG0Changed_SIG);
    QSignalSpy safe(&s, &PathSection::safeZPointChanged_SIG);
    s.emitConfig();
    EXPECT_EQ(rotZ.count(), 3);
    EXPECT_EQ(angle.count(), 3);
    EXPECT_EQ(safe.count(), 1);
    EXPECT_EQ(g0.count(), 1);
    EXPECT_EQ(fill.count(), 2);
    EXPECT_EQ(poly.count(), 2);
}

TEST(PathSectionSettings, ConfigurationRoundTripThroughTheFile)
{
    Machine m;
    PathSection s(&m.params, true);
    s.setRotZPoint(12.5);
    s.setMinUpRotSegAngle(0.7853981633974483);
    s.setSafeZPoint(40.0);
    s.setFroForG0(true);
    s.setMinPolyAngle(2.1118483949);

    std::unique_ptr<ConfigList> node(s.getConfig());
    ASSERT_EQ(node->getName(), QStringLiteral("section"));
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names.append(node->getChild(i)->getName());
    EXPECT_EQ(names, (QStringList{"segmentsLinker", "rotZPoint", "minUpRotSegAngle", "froForG0", "parsFill"}));
    EXPECT_EQ(node->findChild(QStringLiteral("froForG0"))->getValue(), QStringLiteral("true"));

    // Through a real profile file and back into a fresh section.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ConfigList root(QStringLiteral("Engine"));
    root.addChild(node.release());
    ASSERT_TRUE(root.write(path));
    ConfigList back;
    ASSERT_TRUE(back.read(path));

    PathSection t(&m.params, true);
    QSignalSpy g0(&t, &PathSection::froForG0Changed_SIG);
    QSignalSpy safe(&t, &PathSection::safeZPointChanged_SIG);
    t.setConfig(&back);
    EXPECT_EQ(t.getRotZPoint(), 12.5);
    EXPECT_EQ(t.getMinUpRotSegAngle(), 0.7853981633974483);
    EXPECT_TRUE(t.isFroForG0());
    EXPECT_EQ(t.getMinPolyAngle(), 2.1118483949);
    EXPECT_EQ(g0.count(), 1);
    // The safe Z height is not written; a hand-written one is read and signalled.
    EXPECT_EQ(t.getSafeZPoint(), 0.0);
    EXPECT_EQ(safe.count(), 0);
    back.findChild(QStringLiteral("section"))->addChild(new ConfigList(QStringLiteral("safeZPoint"), "33"));
    t.setConfig(&back);
    EXPECT_EQ(t.getSafeZPoint(), 33.0);
    EXPECT_EQ(safe.count(), 1);
}

TEST(PathSectionSettings, ConfigurationEdgeCases)
{
    Machine m;
    PathSection s(&m.params, true);
    QSignalSpy fill(&s, &PathSection::parsFillChanged_SIG);
    QSignalSpy rotZ(&s, &PathSection::rotZPointChanged_SIG);
    QSignalSpy g0(&s, &PathSection::froForG0Changed_SIG);

    ConfigList none(QStringLiteral("trajectoryPlanner"));
    none.addChild(new ConfigList(QStringLiteral("rotZPoint"), QStringLiteral("5")));
    s.setConfig(&none); // no "section" child: nothing
    s.setConfig(nullptr);
    EXPECT_EQ(rotZ.count(), 0);

    ConfigList parent(QStringLiteral("trajectoryPlanner"));
    auto *node = new ConfigList(QStringLiteral("section"));
    node->addChild(new ConfigList(QStringLiteral("parsFill"), QStringLiteral("0.5")));
    node->addChild(new ConfigList(QStringLiteral("rotZPoint"), QStringLiteral("abc")));
    node->addChild(new ConfigList(QStringLiteral("froForG0"), QStringLiteral("yes")));
    parent.addChild(node);
    s.setConfig(&parent);
    ASSERT_EQ(fill.count(), 1);
    EXPECT_EQ(fill.at(0).at(0).toDouble(), 0.95);
    EXPECT_EQ(rotZ.count(), 0);
    ASSERT_EQ(g0.count(), 1);
    EXPECT_FALSE(s.isFroForG0());

    node->findChild(QStringLiteral("parsFill"))->setValue(QStringLiteral("abc"));
    node->findChild(QStringLiteral("rotZPoint"))->setValue(QStringLiteral("nan"));
    s.setConfig(&parent);
    EXPECT_EQ(fill.count(), 1);
    EXPECT_EQ(rotZ.count(), 0);
    EXPECT_EQ(s.getRotZPoint(), 0.0);
}

TEST(PathSectionSettings, ConfigurationNumbersOutOfRange)
{
    // Texts a hand-edited profile may hold for the three numbers: only finite numbers are taken
    // (the angle capped at pi), anything else leaves the stored value and emits nothing. The
    // stored values then write out and read back unchanged.
    struct Row
    {
        const char *text;
        bool taken;
        double angle; // what minUpRotSegAngle holds after reading it
    };
    const Row rows[] = {{" 0.5 ", true, 0.5}, {"4", true, kPi},     {"-2", true, -2.0},  {"+1e2", true, kPi},
                        {"inf", false, 1.0},  {"-inf", false, 1.0}, {"nan", false, 1.0}, {"1e999", false, 1.0},
                        {"", false, 1.0},     {"0,5", false, 1.0},  {"0x10", false, 1.0}};
    for (const Row &r : rows) {
        Machine m;
        PathSection s(&m.params, true);
        s.setMinUpRotSegAngle(1.0);
        s.setRotZPoint(3.0);
        s.setSafeZPoint(4.0);
        QSignalSpy angle(&s, &PathSection::minUpRotSegAngleChanged_SIG);
        QSignalSpy rotZ(&s, &PathSection::rotZPointChanged_SIG);
        QSignalSpy safe(&s, &PathSection::safeZPointChanged_SIG);
        ConfigList parent(QStringLiteral("trajectoryPlanner"));
        auto *node = new ConfigList(QStringLiteral("section"));
        node->addChild(new ConfigList(QStringLiteral("minUpRotSegAngle"), QString::fromLatin1(r.text)));
        node->addChild(new ConfigList(QStringLiteral("rotZPoint"), QString::fromLatin1(r.text)));
        node->addChild(new ConfigList(QStringLiteral("safeZPoint"), QString::fromLatin1(r.text)));
        parent.addChild(node);
        s.setConfig(&parent);
        EXPECT_EQ(s.getMinUpRotSegAngle(), r.angle) << r.text;
        EXPECT_EQ(angle.count(), r.taken ? 1 : 0) << r.text;
        EXPECT_EQ(rotZ.count(), r.taken ? 1 : 0) << r.text;
        EXPECT_EQ(safe.count(), r.taken ? 1 : 0) << r.text;
        EXPECT_TRUE(std::isfinite(s.getRotZPoint())) << r.text;
        EXPECT_TRUE(std::isfinite(s.getSafeZPoint())) << r.text;

        std::unique_ptr<ConfigList> written(s.getConfig());
        ConfigList back(QStringLiteral("trajectoryPlanner"));
        back.addChild(written.release());
        PathSection t(&m.params, true);
        t.setConfig(&back);
        EXPECT_EQ(t.getMinUpRotSegAngle(), s.getMinUpRotSegAngle()) << r.text;
        EXPECT_EQ(t.getRotZPoint(), s.getRotZPoint()) << r.text;
    }
}

TEST(PathSectionSettings, CopyIsDeepAndIndependent)
{
    Machine m;
    Program p = corners(30, 3);
    auto *source = new Loaded(m, p);
    ASSERT_GE(source->section.getCount(), 30);
    source->section.setRotZPoint(7.0);
    source->section.setMinPolyAngle(1.0);

    PathSection copy(&m.params, true);
    QSignalSpy poly(&copy, &PathSection::minPolyAngleChanged_SIG);
    copy = source->section;
    EXPECT_EQ(poly.count(), 1);
    EXPECT_EQ(copy.getMinPolyAngle(), 1.0);
    EXPECT_EQ(copy.getRotZPoint(), 7.0);
    const int count = copy.getCount();
    ASSERT_EQ(count, source->section.getCount());
    QList<double> lengths;
    for (int i = 0; i <= count; ++i) {
        EXPECT_NE(copy.getSegment(i), source->section.getSegment(i));
        EXPECT_EQ(copy.getSegment(i)->getType(), source->section.getSegment(i)->getType());
        lengths.append(copy.getSegment(i)->getSMax());
    }
    const PathSection &self = copy;
    copy = self; // nothing happens
    delete source;
    for (int i = 0; i <= count; ++i)
        EXPECT_EQ(copy.getSegment(i)->getSMax(), lengths.at(i));
    // Beyond the window the section answers with empty segments, also beyond its list.
    EXPECT_EQ(copy.getSegment(count + 1)->getType(), TP_EMPTY);
    EXPECT_EQ(copy.getSegment(100000)->getType(), TP_EMPTY);
    EXPECT_EQ(copy.getSegment(-1)->getType(), TP_EMPTY);
}

TEST(SectionLoading, EventsRideOnTheCorner)
{
    struct Row
    {
        const char *event;
        int kind;
        double position; // times the blend's length
    };
    const Row rows[] = {{"M62 P3", IOS_OUTPUT, 0.5}, {"S1000", IOS_SPINDLE_SPEED, 1.0}, {"F300", IOS_FEEDRATE, 1.0}};
    for (const Row &r : rows) {
        Machine m;
        Program p;
        p.add(QStringLiteral("G1 X10"));
        p.add(QString::fromLatin1(r.event));
        p.add(QStringLiteral("G1 X10 Y10"));
        Loaded l(m, p);
        ASSERT_EQ(l.types(), (QList<int>{TP_STRAIGHT_FEED, TP_POLY_BLEND, TP_STRAIGHT_FEED})) << r.event;
        const PathSegment *blend = l.section.getSegment(2);
        const QList<IOSynch> events = eventsOf(blend);
        ASSERT_EQ(events.size(), 1) << r.event;
        EXPECT_EQ(events.at(0).getKind(), r.kind);
        EXPECT_DOUBLE_EQ(events.at(0).getPosition(), blend->getLen() * r.position);
        EXPECT_EQ(events.at(0).getCommandNumber(), 1);
        EXPECT_EQ(blend->getLastCommNr(), 1);
        if (r.kind == IOS_OUTPUT) {
            EXPECT_TRUE(events.at(0).isOutputOn());
            EXPECT_EQ(events.at(0).getOutput(), 3);
        }
        EXPECT_FALSE(l.section.getSegment(1)->hasIOSynchs());
        EXPECT_FALSE(l.section.getSegment(3)->hasIOSynchs());
        EXPECT_TRUE(l.carried.isEmpty());
        EXPECT_TRUE(l.state.isPathEnd());
    }
}

TEST(SectionLoading, ExactStopsAndTheEndOfTheProgram)
{
    Machine m;
    // A zero-length rapid between two feeds: its motion-mode event is dropped and the corner
    // stops exactly; both cuts there are 0.
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G0 X10"));
    p.add(QStringLiteral("G1 X18.660254 Y5"));
    p.add(QStringLiteral("M62 P1"));
    p.add(QStringLiteral("S500"));
    Loaded l(m, p);
    ASSERT_EQ(l.types(), (QList<int>{TP_STRAIGHT_FEED, TP_EMPTY, TP_STRAIGHT_FEED}));
    EXPECT_EQ(l.section.getEmptyCount(), 1);
    EXPECT_EQ(l.section.getSegment(1)->getEndCut(), 0.0);
    EXPECT_EQ(l.section.getSegment(3)->getStartCut(), 0.0);
    EXPECT_FALSE(eventsOf(l.section.getSegment(3)).isEmpty());
    // The events after the last move ride on it at its end; its end is not cut.
    const PathSegment *last = l.section.getSegment(3);
    const QList<IOSynch> events = eventsOf(last);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).getKind(), IOS_OUTPUT);
    EXPECT_EQ(events.at(1).getKind(), IOS_SPINDLE_SPEED);
    EXPECT_DOUBLE_EQ(events.at(0).getPosition(), last->getLen());
    EXPECT_EQ(last->getEndCut(), 0.0);
    EXPECT_TRUE(l.carried.isEmpty());
    EXPECT_TRUE(l.state.isPathEnd());
    // A G28-style stop or a canned cycle also stops the corner.
    EXPECT_TRUE(l.section.isNextEmpty());
}

TEST(SectionLoading, EventsBeforeAnyMoveAreCarried)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("F300"));
    p.add(QStringLiteral("M62 P2"));
    Loaded l(m, p);
    EXPECT_EQ(l.section.getCount(), 0);
    ASSERT_EQ(l.carried.size(), 2);
    EXPECT_EQ(l.carried.at(0).getKind(), IOS_FEEDRATE);
    EXPECT_EQ(l.carried.at(1).getKind(), IOS_OUTPUT);
    EXPECT_TRUE(l.state.isPathEnd());
}

TEST(SectionLoading, CutBoundsWindowLimitAndJoints)
{
    Machine m;
    m.params.setPrecision(3.0);
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X10 Y4"));
    PathSection section(&m.params, true);
    section.setSegmentSource(&p.list);
    section.setParams(&m.params);
    section.startReader(Vector6(), 0);
    section.setCount(0);
    // Equalised cuts and the bound: segments of 10 and 4 may each lose at most 1.8.
    PathSegment *q = section.reader()->readSegment(limits(100, 1000, 5000), false);
    PathSegment first(*q);
    PathSegment *r = section.reader()->readSegment(limits(100, 1000, 5000), false);
    PathSegment second(*r);
    EXPECT_DOUBLE_EQ(first.getEndCutLen(), 3.0);
    EXPECT_DOUBLE_EQ(second.getStartCutLen(), 1.8); // 0.45 of 4
    section.setMinPolyAngle(SegmentsLinker::kMinPolyAngleFloor);
    section.linkSegments(&first, &second, 1.0, false);
    EXPECT_DOUBLE_EQ(first.getMaxEndCutLen(), 1.8);
    EXPECT_DOUBLE_EQ(second.getMaxStartCut() * second.getLen(), 1.8);
    EXPECT_LE(first.getEndCutLen(), 1.8 + 1e-12);
    EXPECT_NEAR(first.getEndCutLen(), second.getStartCutLen(), 1e-12);

    // A long program fills the window to its size and stops reading.
    Program longOne = corners(600, 5);
    Loaded l(m, longOne);
    EXPECT_GE(l.section.getCount(), PathSection::kMaxSegs);
    EXPECT_LE(l.section.getCount(), PathSection::kMaxSegs + 2);
    EXPECT_FALSE(l.state.isPathEnd());
    // Joint bookkeeping: the blends' neighbours record their lengths and cuts.
    for (int i = 2; i < l.section.getCount(); ++i) {
        const PathSegment *s = l.section.getSegment(i);
        if (s->getType() != TP_POLY_BLEND)
            continue;
        EXPECT_DOUBLE_EQ(l.section.getSegment(i - 1)->getNextBlendOrigLen(), s->getOrigLen());
        EXPECT_DOUBLE_EQ(l.section.getSegment(i + 1)->getPrevBlendOrigLen(), s->getOrigLen());
        EXPECT_DOUBLE_EQ(s->getStartBlendCutLen(), l.section.getSegment(i - 1)->getEndCutLen());
        EXPECT_DOUBLE_EQ(s->getEndBlendCutLen(), l.section.getSegment(i + 1)->getStartCutLen());
        EXPECT_GT(s->getVLimit(), 0.0); // initialised
    }
    // A full window reads nothing more and reports 0.
    const int count = l.section.getCount();
    diagCountersReset(0);
    l.section.load(Vector6(), l.state, false, l.carried, &m.params);
    EXPECT_EQ(l.section.getCount(), count);
    EXPECT_EQ(counter("PS:loadSegMax"), 0u);
}

TEST(SectionLoading, JointBookkeepingHoldsAcrossLoadsStepsAndReplacedBlends)
{
    // Each load records at every joint the blend's uncut length and the cuts beside it. As the
    // window moves on, fills up and has blends replaced (with their neighbours cut anew), every
    // joint of the window must hold what its neighbours now say.
    Machine m;
    const Program p = surfacing(900, 11);
    Loaded l(m, p);
    auto check = [&l](const std::string &what) {
        PathSection &s = l.section;
        for (int i = 1; i <= s.getCount(); ++i) {
            const PathSegment *seg = s.getSegment(i);
            const PathSegment *before = s.getSegment(i - 1);
            const PathSegment *after = s.getSegment(i + 1);
            if (seg->getType() == TP_POLY_BLEND) {
                if (i >= 2) {
                    ASSERT_EQ(seg->getStartBlendCutLen(), before->getEndCutLen()) << what << " " << i;
                }
                ASSERT_EQ(seg->getEndBlendCutLen(), after->getStartCutLen()) << what << " " << i;
                continue;
            }
            if (before->getType() == TP_POLY_BLEND) {
                ASSERT_EQ(seg->getPrevBlendOrigLen(), before->getOrigLen()) << what << " " << i;
                ASSERT_EQ(seg->getStartBlendCutLen(), seg->getStartCutLen()) << what << " " << i;
            }
            if (after->getType() == TP_POLY_BLEND) {
                ASSERT_EQ(seg->getNextBlendOrigLen(), after->getOrigLen()) << what << " " << i;
                ASSERT_EQ(seg->getEndBlendCutLen(), seg->getEndCutLen()) << what << " " << i;
            }
        }
    };
    check("first load");
    for (int stepNr = 0; stepNr < 400 && l.section.getCount() > 0; ++stepNr) {
        const std::string what = "step " + std::to_string(stepNr);
        if (stepNr % 40 == 17) {
            // A blend in the middle of the window replaced by a longer one, its neighbours cut to
            // match, as the blend length manager does.
            for (int i = l.section.getCount() / 2; i < l.section.getCount() - 1; ++i) {
                if (l.section.getSegment(i)->getType() != TP_POLY_BLEND)
                    continue;
                PathSegment longer(*l.section.getSegment(i));
                longer.setOrigLen(longer.getOrigLen() * 1.5);
                l.section.setSegment(i, longer);
                PathSegment *before = l.section.getSegment(i - 1);
                before->setEndCut(before->getEndCut() * 0.5);
                before->updateSMax();
                PathSegment *after = l.section.getSegment(i + 1);
                after->setStartCut(after->getStartCut() * 0.5);
                after->updateSMax();
                break;
            }
        }
        if (stepNr % 5 == 0)
            l.section.load(Vector6(), l.state, false, l.carried, &m.params);
        if (stepNr % 5 == 0)
            check(what);
        if (l.section.step(l.state, l.carried))
            break;
    }
}

TEST(SectionLoading, TangentialRotationInsertsTurns)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X10 Y10"));       // turns 90°
    p.add(QStringLiteral("G1 X10.00001 Y20")); // turns 1e-6 rad: nothing
    Loaded l(m, p, 2.1118483949, true);
    const QList<int> t = l.types();
    // The turn comes after the first move, at the exact stop of the corner: the separator that is
    // there already serves before it.
    ASSERT_EQ(t, (QList<int>{TP_STRAIGHT_FEED, TP_EMPTY, TP_ROTATE, TP_EMPTY, TP_STRAIGHT_FEED, TP_POLY_BLEND,
                             TP_STRAIGHT_FEED}));
    const PathSegment *rot = l.section.getSegment(3);
    EXPECT_NEAR(rot->getAngleDir(), kPi / 2.0, 1e-9);
    EXPECT_NEAR(rot->getRotateTarget().value(0), 10.0, 1e-9);
    EXPECT_EQ(l.section.getEmptyCount(), 2);
    EXPECT_GT(rot->getVLimit(), 0.0);

    // angleOfVector and wrapAngle at their edges.
    EXPECT_EQ(angleOfVector(-1.0, 0.0), kPi);
    EXPECT_EQ(angleOfVector(0.0, 0.0), 0.0);
    EXPECT_EQ(angleOfVector(0.0, -2.0), -kPi / 2.0);
    EXPECT_EQ(wrapAngle(kPi), kPi);
    EXPECT_EQ(wrapAngle(-kPi), kPi);
    EXPECT_NEAR(wrapAngle(7.0 * kPi), kPi, 1e-9);
}

TEST(SectionStepping, SeparatorsAndTheLastStep)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X10 Y10")); // 90°: exact stop with the 121° threshold
    p.add(QStringLiteral("G1 X20 Y10"));
    Loaded l(m, p, 2.1118483949);
    ASSERT_EQ(l.types(), (QList<int>{TP_STRAIGHT_FEED, TP_EMPTY, TP_STRAIGHT_FEED, TP_EMPTY, TP_STRAIGHT_FEED}));
    l.section.setAllParsed(true);
    l.section.setNeedsPars(false);
    l.section.getSegment(1)->addIOSynch(IOSynch::makeParam(100, 1.0, 10.0, 0));
    EXPECT_FALSE(l.section.step(l.state, l.carried));
    // The separator went too: the next move is first, everything is to be planned again.
    EXPECT_EQ(l.section.getCount(), 3);
    EXPECT_EQ(l.section.getEmptyCount(), 1);
    EXPECT_EQ(l.section.getSegment(0)->getType(), TP_EMPTY);
    EXPECT_EQ(l.section.getSegment(1)->getType(), TP_STRAIGHT_FEED);
    EXPECT_FALSE(l.section.getSegment(1)->isParsed());
    EXPECT_TRUE(l.section.needsPars());
    ASSERT_EQ(l.carried.size(), 1);
    EXPECT_EQ(l.carried.at(0).getParamNumber(), 100);
    EXPECT_FALSE(l.section.step(l.state, l.carried));
    EXPECT_EQ(l.section.getCount(), 1);
    EXPECT_TRUE(l.section.step(l.state, l.carried));
    EXPECT_EQ(l.section.getCount(), 0);
    EXPECT_EQ(l.section.getEmptyCount(), 0);
    EXPECT_EQ(l.section.getSegment(0)->getType(), TP_STRAIGHT_FEED);
}

TEST(SectionStepping, SplitsWhereExecutionLeftEarly)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X20"));
    Loaded l(m, p);
    PathSegment *first = l.section.getSegment(1);
    ASSERT_EQ(first->getType(), TP_STRAIGHT_FEED);
    ASSERT_DOUBLE_EQ(first->getSMax(), 10.0);
    first->addIOSynch(IOSynch::makeOutput(true, 1, 2.0, 0));
    first->addIOSynch(IOSynch::makeOutput(false, 1, 8.0, 0));
    l.state.setLeftEarly(true);
    l.state.distanceDone = 3.0;
    l.state.velocity = 4.5;
    EXPECT_FALSE(l.section.step(l.state, l.carried));
    EXPECT_FALSE(l.state.isLeftEarly());
    const PathSegment *X = l.section.getSegment(0);
    const PathSegment *Y = l.section.getSegment(1);
    EXPECT_DOUBLE_EQ(X->getSMax(), 3.0);
    EXPECT_EQ(X->getEndVel(), 4.5);
    EXPECT_FALSE(X->hasIOSynchs());
    EXPECT_DOUBLE_EQ(Y->getSMax(), 7.0);
    EXPECT_TRUE(Y->isSplit());
    EXPECT_NEAR(Y->Path6(0.0, 0).value(0), 3.0, 1e-12);
    EXPECT_NEAR(Y->Path6(7.0, 0).value(0), 10.0, 1e-12);
    EXPECT_NEAR(X->Path6(3.0, 0).value(0), 3.0, 1e-12);
    const QList<IOSynch> events = eventsOf(Y);
    ASSERT_EQ(events.size(), 2);
    EXPECT_DOUBLE_EQ(events.at(0).getPosition(), 0.0);
    EXPECT_DOUBLE_EQ(events.at(1).getPosition(), 5.0);
    EXPECT_EQ(l.section.getCount(), 2); // nothing removed: the remainder runs next

    // Split again at the very end: the remainder is nothing and the step removes it.
    l.state.setLeftEarly(true);
    l.state.distanceDone = 7.0;
    EXPECT_FALSE(l.section.step(l.state, l.carried));
    EXPECT_EQ(l.section.getCount(), 1);
    EXPECT_EQ(l.carried.size(), 2);
}

TEST(SectionStepping, SplitKeepsEveryKindOfPathContinuous)
{
    Machine m;
    struct Row
    {
        QString first;
        QString second;
    };
    const Row rows[] = {
            {"G3 X10 Y10 I0 J10", "G1 X10 Y20"},
            {"G1 X10", "G1 X18.660254 Y5"}, // the blend is split when it is first
            {"G2 X5 Y-5 I0 J-5 Z2", "G1 X5 Y-10 Z2"},
    };
    for (const Row &r : rows) {
        Program p;
        p.add(r.first);
        p.add(r.second);
        Loaded l(m, p);
        // Step to the blend in the second row.
        if (l.section.getSegment(2)->getType() == TP_POLY_BLEND && r.second.startsWith(QLatin1String("G1 X18")))
            l.section.step(l.state, l.carried);
        const PathSegment S(*l.section.getSegment(1));
        const double sMax = S.getSMax();
        for (double fraction : {0.3, 0.71}) {
            PathSection &section = l.section;
            PathSegment before(*section.getSegment(1));
            const double D = before.getSMax() * fraction;
            l.state.setLeftEarly(true);
            l.state.distanceDone = D;
            section.step(l.state, l.carried);
            const PathSegment *X = section.getSegment(0);
            const PathSegment *Y = section.getSegment(1);
            const QString what = QStringLiteral("%1 at %2").arg(r.first).arg(fraction);
            EXPECT_NEAR(X->getSMax() + Y->getSMax(), before.getSMax(), 1e-9) << qPrintable(what);
            // Position and tangent continue across the split, and the remainder ends where the
            // segment ended.
            const Vector6 xEnd = X->Path6(X->getSMax(), 0);
            const Vector6 yStart = Y->Path6(0.0, 0);
            const Vector6 yEnd = Y->Path6(Y->getSMax(), 0);
            const Vector6 sEnd = before.Path6(before.getSMax(), 0);
            const Vector6 atD = before.Path6(D, 0);
            const Vector6 dX = X->Path6(X->getSMax(), 1);
            const Vector6 dY = Y->Path6(0.0, 1);
            for (int i = 0; i < 6; ++i) {
                EXPECT_NEAR(xEnd.value(i), atD.value(i), 1e-9) << qPrintable(what) << " " << i;
                EXPECT_NEAR(yStart.value(i), atD.value(i), 1e-9) << qPrintable(what) << " " << i;
                EXPECT_NEAR(yEnd.value(i), sEnd.value(i), 1e-9) << qPrintable(what) << " " << i;
                EXPECT_NEAR(dX.value(i), dY.value(i), 1e-9) << qPrintable(what) << " " << i;
            }
        }
        Q_UNUSED(sMax)
    }

    // A rotation of +90° split after 30° leaves +60° starting 30° further on.
    PathSection section(&m.params, true);
    section.setCount(0);
    PathSegment rot(TP_ROTATE);
    rot.setAngle(0.1);
    rot.setAngleDir(kPi / 2.0);
    rot.setSMax(kPi / 2.0);
    rot.setLen(kPi / 2.0);
    section.pushSegment(rot);
    TrajectoryPlannerState state;
    QList<IOSynch> carried;
    state.setLeftEarly(true);
    state.distanceDone = kPi / 6.0;
    EXPECT_FALSE(section.step(state, carried));
    const PathSegment *rest = section.getSegment(1);
    EXPECT_NEAR(rest->getAngle(), 0.1 + kPi / 6.0, 1e-12);
    EXPECT_NEAR(rest->getAngleDir(), kPi / 3.0, 1e-12);
    EXPECT_NEAR(rest->getSMax(), kPi / 3.0, 1e-12);
    EXPECT_NEAR(section.getSegment(0)->getSMax(), kPi / 6.0, 1e-12);

    // A type that cannot be split: the step removes it whole.
    PathSection other(&m.params, true);
    other.setCount(0);
    other.pushSegment(PathSegment(TP_DWELL));
    state.setLeftEarly(true);
    EXPECT_TRUE(other.step(state, carried));
}
