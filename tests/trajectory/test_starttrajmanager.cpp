// Start-from-line settings: the configuration words, what reading them accepts, and the record
// that asks a segment for access moves.
#include "config/configlist.h"
#include "segments/pathsegment.h"
#include "trajectory/starttrajmanager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Returns the value of the first direct child whose name matches exactly. An absent key gives
// "<missing>", which no test expects, so it can't pass for an empty value.
QString valueOf(ConfigList *node, const QString &key)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == key)
            return node->getChild(i)->getValue();
    }
    return QStringLiteral("<missing>");
}

// Nests the keys as Engine > startTrajManager > key, in list order. Keys not listed are left out,
// so a test sees what the given ones change alone.
std::unique_ptr<ConfigList> tree(const QList<QPair<QString, QString>> &keys)
{
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("startTrajManager"));
    for (const auto &k : keys)
        node->addChild(new ConfigList(k.first, k.second));
    root->addChild(node);
    return root;
}

} // namespace

TEST(StartTrajManager, FreshManagerWritesItsDefaultsInKeyOrder)
{
    registerStartTrajMetaTypes();
    StartTrajManager m;
    // getConfig hands over a newly built tree that the caller must free, hence the unique_ptr.
    std::unique_ptr<ConfigList> node(m.getConfig());
    EXPECT_EQ(node->getName(), "startTrajManager");
    const QStringList keys = {"mode",         "access",   "showWindow", "flootOn",    "mistOn",
                              "showPrevView", "safeZPos", "spindleOn",  "spindleOff", "coolOff"};
    const QStringList values = {"exac", "direct", "true", "false", "false", "true", "0", "none", "true", "true"};
    // Stops the test on a wrong count, because the loop below indexes children by position.
    ASSERT_EQ(node->childCount(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(node->getChild(i)->getName(), keys.at(i));
        EXPECT_EQ(node->getChild(i)->getValue(), values.at(i)) << keys.at(i).toStdString();
    }
}

TEST(StartTrajManager, ReadingComparesModeWordsWithoutCaseAndTheOthersExactly)
{
    struct Case
    {
        QString key, text;
        std::function<bool(const StartTrajManager &)> check;
    };
    const QList<Case> cases = {
            {"mode", "EXAC",
             [](const StartTrajManager &m) {
                 // Exact is also what a fresh manager holds. The row still tells, since a word
                 // that is not recognised would give Access.
                 return m.getMode() == StartTrajMode::Exact;
             }},
            {"mode", "exact",
             [](const StartTrajManager &m) {
                 // The word is "exac", so "exact" is unknown and moves the mode from its default
                 // to Access instead of leaving it alone.
                 return m.getMode() == StartTrajMode::Access;
             }},
            {"access", "Direct",
             [](const StartTrajManager &m) {
                 return m.getAccess() == AccessMode::Straight;
             }},
            {"access", "x",
             [](const StartTrajManager &m) {
                 return m.getAccess() == AccessMode::SafeZ;
             }},
            {"showWindow", "True",
             [](const StartTrajManager &m) {
                 // The default is true, so "True" is not ignored: anything but the exact word
                 // reads as false.
                 return !m.getShowWindow();
             }},
            {"flootOn", "true",
             [](const StartTrajManager &m) {
                 return m.getFloodOn();
             }},
            {"spindleOn", "CwOn",
             [](const StartTrajManager &m) {
                 return m.getSpindleOn() == SpindleReact::None;
             }},
            {"spindleOn", "ccwOn",
             [](const StartTrajManager &m) {
                 return m.getSpindleOn() == SpindleReact::CCW;
             }},
            {"spindleOn", "none",
             [](const StartTrajManager &m) {
                 return m.getSpindleOn() == SpindleReact::None;
             }},
            {"coolOff", "false",
             [](const StartTrajManager &m) {
                 return !m.getCoolOff();
             }},
    };
    for (const Case &c : cases) {
        // A new manager for each row keeps one row's value from satisfying the next.
        StartTrajManager m;
        // The temporary tree lives until the end of this statement, long enough for the call to
        // read it.
        m.setConfig(tree({{c.key, c.text}}).get());
        EXPECT_TRUE(c.check(m)) << c.key.toStdString() << "=" << c.text.toStdString();
    }
}

TEST(StartTrajManager, SpindleNoneRoundTripsAndNotSetWritesNone)
{
    StartTrajManager m;
    m.setConfig(tree({{"spindleOn", "none"}}).get());
    // Pins the number behind None, so reordering the enumerators shows up here.
    EXPECT_EQ(static_cast<int>(m.getSpindleOn()), 3);
    std::unique_ptr<ConfigList> out(m.getConfig());
    EXPECT_EQ(valueOf(out.get(), "spindleOn"), "none");
    // NotSet shares its written word with None, so it does not survive saving: reading "none" back
    // gives None.
    m.setSpindleOn_SLOT(SpindleReact::NotSet);
    out.reset(m.getConfig());
    EXPECT_EQ(valueOf(out.get(), "spindleOn"), "none");
}

TEST(StartTrajManager, UnparsableSafeZKeepsItsValueAndTheOtherKeysApply)
{
    StartTrajManager m;
    // 5.0 differs from the default 0, so a kept value can be told from a reset one. The spies come
    // after this call and do not count its signal.
    m.setSafeZPos_SLOT(5.0);
    QSignalSpy safe(&m, &StartTrajManager::safeZPosChanged_SIG);
    QSignalSpy mist(&m, &StartTrajManager::mistOnChanged_SIG);
    m.setConfig(tree({{"safeZPos", "abc"}, {"mistOn", "true"}}).get());
    EXPECT_EQ(m.getSafeZPos(), 5.0);
    EXPECT_EQ(safe.count(), 0);
    EXPECT_EQ(mist.count(), 1);
    EXPECT_TRUE(m.getMistOn());
}

TEST(StartTrajManager, NonFiniteSafeZIsRefusedFromConfigurationAndSlot)
{
    StartTrajManager m;
    m.setSafeZPos_SLOT(7.0);
    // Qt's number parsing accepts "nan", so a successful conversion alone would not keep it out.
    m.setConfig(tree({{"safeZPos", "nan"}}).get());
    EXPECT_EQ(m.getSafeZPos(), 7.0);
    m.setSafeZPos_SLOT(qInf());
    EXPECT_EQ(m.getSafeZPos(), 7.0);
}

TEST(StartTrajManager, SafeZIsWrittenWithSixDigitsAndSettersAlwaysAnnounce)
{
    StartTrajManager m;
    // Six significant digits leave four decimals here, so a saved height comes back rounded.
    m.setSafeZPos_SLOT(12.3456789);
    std::unique_ptr<ConfigList> out(m.getConfig());
    EXPECT_EQ(valueOf(out.get(), "safeZPos"), "12.3457");
    QSignalSpy mode(&m, &StartTrajManager::modeChanged_SIG);
    // The mode is already Exact, yet the signal is sent. A listener that calls the slot back
    // directly would therefore recurse.
    m.setMode_SLOT(StartTrajMode::Exact);
    EXPECT_EQ(mode.count(), 1);
}

TEST(StartTrajManager, MissingSubtreeChangesNothingAndEmitAllValuesAnnouncesTen)
{
    StartTrajManager m;
    QSignalSpy mode(&m, &StartTrajManager::modeChanged_SIG);
    ConfigList other(QStringLiteral("Engine"));
    m.setConfig(&other);
    EXPECT_EQ(mode.count(), 0);
    // These are the first, sixth and last keys in written order. Spies can't be copied, so the
    // list holds pointers and the loop deletes them.
    QList<QSignalSpy *> spies = {new QSignalSpy(&m, &StartTrajManager::modeChanged_SIG),
                                 new QSignalSpy(&m, &StartTrajManager::showPrevViewChanged_SIG),
                                 new QSignalSpy(&m, &StartTrajManager::coolOffChanged_SIG)};
    m.emitAllValues();
    for (QSignalSpy *s : spies) {
        EXPECT_EQ(s->count(), 1);
        delete s;
    }
}

TEST(StartPointInfo, EverySegmentCarriesADefaultRecordAndCopiesItsOwn)
{
    PathSegment s(TP_STRAIGHT_FEED);
    EXPECT_FALSE(s.getStartPointInfo().getMakeAccess());
    // The plain 1 is the access mode and reads back as SafeZ.
    s.setStartPointInfo(StartPointInfo(true, 1, 50.0, Vector6(1, 2, 3, 0, 0, 0)));
    const PathSegment copy(s);
    const StartPointInfo info = copy.getStartPointInfo();
    EXPECT_TRUE(info.getMakeAccess());
    EXPECT_EQ(info.getAccessMode(), AccessMode::SafeZ);
    EXPECT_EQ(info.getSafeZPos(), 50.0);
    EXPECT_EQ(info.getStartPos().value(2), 3.0);
}
