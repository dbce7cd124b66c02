// The check of a configuration file's numbers on trees read from real files: which settings count
// as numbers, which numbers are taken out before the file is applied, what is noted as not taken
// as written once it was, and how the notes are grouped for the operator.
#include "config/configlist.h"
#include "config/configvalues.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

std::unique_ptr<ConfigList> tree(const QByteArray &xml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    EXPECT_TRUE(testutil::writeFile(path, xml));
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"), QString());
    EXPECT_TRUE(root->read(path));
    return root;
}

// The value at a path of names (first occurrences), or "<none>".
QString checkedValueAt(const ConfigList *root, const QString &path)
{
    const ConfigList *node = root;
    for (const QString &name : path.split(QLatin1Char('/')))
        node = node ? node->findChild(name) : nullptr;
    return node ? node->getValue() : QStringLiteral("<none>");
}

QStringList lines(const QList<ConfigValueNote> &notes)
{
    QStringList out;
    for (const ConfigValueNote &n : notes)
        out << n.path + QLatin1Char('=') + n.written + QLatin1Char('>') + n.inUse;
    return out;
}

// The program's own tree: what it holds before the file is applied.
const QByteArray kReference = "<Engine>\n"
                              " <configuration>\n"
                              "  <defaultFeedrate>1</defaultFeedrate>\n"
                              "  <screen>default</screen>\n"
                              "  <defaultJogStep>0.1</defaultJogStep>\n"
                              "  <maxGraphVelocity>100</maxGraphVelocity>\n"
                              " </configuration>\n"
                              " <device>\n"
                              "  <axis><posLimitPlus>0</posLimitPlus><posLimitMinus>0</posLimitMinus>"
                              "<label>x</label></axis>\n"
                              "  <axis><posLimitPlus>0</posLimitPlus></axis>\n"
                              " </device>\n"
                              " <jog><jogSpeed>10</jogSpeed></jog>\n"
                              " <gCodeFileManager><values>1</values><value_0>/a.nc</value_0></gCodeFileManager>\n"
                              " <MdiHistoryStrList><ListSize>1</ListSize><ListElem_0>5</ListElem_0>"
                              "</MdiHistoryStrList>\n"
                              "</Engine>\n";

} // namespace

TEST(ConfigValueCheck, ReadsNumbersAsTheComponentsDoWithOverflowAsInfinite)
{
    using R = ConfigValueCheck::Reading;
    const struct
    {
        const char *text;
        R reading;
    } cases[] = {
            {"1.5", R::Finite},        {" 5 ", R::Finite},       {"-0", R::Finite},      {"3e38", R::Finite},
            {"nan", R::NonFinite},     {"NaN", R::NonFinite},    {"inf", R::NonFinite},  {"-inf", R::NonFinite},
            {"1e999", R::NonFinite},   {"-1e999", R::NonFinite}, {"abc", R::NotANumber}, {"", R::NotANumber},
            {"1e-400", R::NotANumber}, {"0x10", R::NotANumber},  {"1,5", R::NotANumber}, {"Infinity", R::NotANumber},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConfigValueCheck::read(QString::fromLatin1(c.text)), c.reading) << c.text;

    EXPECT_TRUE(ConfigValueCheck::sameNumber(2.1118483949, 2.11185)); // written with six digits
    EXPECT_TRUE(ConfigValueCheck::sameNumber(0.0, 0.0));
    EXPECT_FALSE(ConfigValueCheck::sameNumber(12.7, 12.0));
    EXPECT_FALSE(ConfigValueCheck::sameNumber(0.0, 1e-9));
    EXPECT_FALSE(ConfigValueCheck::sameNumber(-5.0, 0.02));
}

// Only numbers of settings the program holds as numbers are looked at, only below the nodes it
// applies, and only the machine's nodes are bound to the float range; a numeric setting whose text
// does not read as a number is taken out like one that reads as NaN.
TEST(ConfigValueCheck, TakesOutOnlyTheUnusableNumbersOfNumericSettings)
{
    const auto reference = tree(kReference);
    const auto file = tree("<Engine>\n"
                           " <configuration>\n"
                           "  <defaultFeedrate>nan</defaultFeedrate>\n"
                           "  <screen>inf</screen>\n"
                           "  <defaultJogStep>abc</defaultJogStep>\n"
                           "  <maxGraphVelocity>1e300</maxGraphVelocity>\n"
                           "  <unknown>nan</unknown>\n"
                           " </configuration>\n"
                           " <device>\n"
                           "  <axis><posLimitPlus>3e38</posLimitPlus><posLimitMinus>-4e38</posLimitMinus>"
                           "<label>nan</label></axis>\n"
                           "  <axis><posLimitPlus>1e999</posLimitPlus></axis>\n"
                           "  <axis><posLimitPlus>nan</posLimitPlus></axis>\n"
                           " </device>\n"
                           " <jog><jogSpeed>nan</jogSpeed></jog>\n"
                           " <defaultValues><configuration><defaultFeedrate>nan</defaultFeedrate></configuration>"
                           "</defaultValues>\n"
                           "</Engine>\n");
    ConfigValueCheck check({QStringLiteral("configuration"), QStringLiteral("device")}, {QStringLiteral("device")});
    check.takeUnusable(file.get(), reference.get());

    EXPECT_EQ(lines(check.notes()),
              (QStringList{"configuration/defaultFeedrate=nan>", "configuration/defaultJogStep=abc>",
                           "device/axis/posLimitMinus=-4e38>", "device/axis/posLimitPlus=1e999>"}));
    // Taken out: the setting is missing, so the component keeps what it holds.
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/defaultFeedrate")), QStringLiteral("<none>"));
    EXPECT_EQ(file->findChild(QStringLiteral("device"))->getChild(0)->childCount(), 2);
    EXPECT_EQ(file->findChild(QStringLiteral("device"))->getChild(1)->childCount(), 0);
    // Left: texts, what the program holds nothing for (the third axis), a large number outside the
    // machine's nodes, what is not applied.
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/screen")), QStringLiteral("inf"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/defaultJogStep")), QStringLiteral("<none>"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/maxGraphVelocity")), QStringLiteral("1e300"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/unknown")), QStringLiteral("nan"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("device/axis/posLimitPlus")), QStringLiteral("3e38"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("device/axis/label")), QStringLiteral("nan"));
    EXPECT_EQ(file->findChild(QStringLiteral("device"))->getChild(2)->getChild(0)->getValue(), QStringLiteral("nan"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("jog/jogSpeed")), QStringLiteral("nan"));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("defaultValues/configuration/defaultFeedrate")),
              QStringLiteral("nan"));

    // A setting written twice: once the first is taken out the second would be read in its place,
    // so an unusable second one is taken out too, and a usable one is what stays.
    const auto twice = tree("<Engine><device><axis><posLimitPlus>3.5e38</posLimitPlus><posLimitPlus>nan</posLimitPlus>"
                            "<posLimitMinus>inf</posLimitMinus><posLimitMinus>-7</posLimitMinus></axis></device>"
                            "</Engine>");
    ConfigValueCheck twiceCheck({QStringLiteral("device")}, {QStringLiteral("device")});
    twiceCheck.takeUnusable(twice.get(), reference.get());
    EXPECT_EQ(lines(twiceCheck.notes()),
              (QStringList{"device/axis/posLimitPlus=3.5e38>", "device/axis/posLimitPlus=nan>",
                           "device/axis/posLimitMinus=inf>"}));
    EXPECT_EQ(checkedValueAt(twice.get(), QStringLiteral("device/axis/posLimitPlus")), QStringLiteral("<none>"));
    EXPECT_EQ(checkedValueAt(twice.get(), QStringLiteral("device/axis/posLimitMinus")), QStringLiteral("-7"));

    // Exactly the largest float stays; a magnitude past it does not.
    const QString largest = QString::number(double(std::numeric_limits<float>::max()), 'g', 17);
    const auto edge = tree("<Engine><device><axis><posLimitPlus>" + largest.toLatin1()
                           + "</posLimitPlus><posLimitMinus>-3.5e38</posLimitMinus></axis></device></Engine>");
    ConfigValueCheck edgeCheck({QStringLiteral("device")}, {QStringLiteral("device")});
    edgeCheck.takeUnusable(edge.get(), reference.get());
    EXPECT_EQ(lines(edgeCheck.notes()), QStringList{"device/axis/posLimitMinus=-3.5e38>"});
}

// After the file was applied: every number the program holds otherwise is noted with the value in
// use, the numbers taken out get theirs, and the notes keep the file's order.
TEST(ConfigValueCheck, NotesWhatTheProgramHoldsOtherwiseInFileOrder)
{
    const auto reference = tree(kReference);
    const auto file = tree("<Engine>\n"
                           " <configuration>\n"
                           "  <defaultFeedrate>-5</defaultFeedrate>\n"
                           "  <screen>mine</screen>\n"
                           "  <defaultJogStep>0</defaultJogStep>\n"
                           "  <maxGraphVelocity>2.1118483949</maxGraphVelocity>\n"
                           " </configuration>\n"
                           " <device>\n"
                           "  <axis><posLimitPlus>nan</posLimitPlus><posLimitMinus>12.7</posLimitMinus></axis>\n"
                           "  <axis><posLimitPlus>inf</posLimitPlus></axis>\n"
                           " </device>\n"
                           "</Engine>\n");
    ConfigValueCheck check({QStringLiteral("configuration"), QStringLiteral("device")}, {QStringLiteral("device")});
    check.takeUnusable(file.get(), reference.get());
    // What the components made of it (the second axis is gone after the apply).
    const auto applied = tree("<Engine>\n"
                              " <configuration>\n"
                              "  <defaultFeedrate>1</defaultFeedrate>\n"
                              "  <screen>default</screen>\n"
                              "  <defaultJogStep>1e-06</defaultJogStep>\n"
                              "  <maxGraphVelocity>2.11185</maxGraphVelocity>\n"
                              " </configuration>\n"
                              " <device>\n"
                              "  <axis><posLimitPlus>0</posLimitPlus><posLimitMinus>12</posLimitMinus></axis>\n"
                              " </device>\n"
                              "</Engine>\n");
    check.compareApplied(file.get(), applied.get());
    EXPECT_EQ(lines(check.notes()),
              (QStringList{"configuration/defaultFeedrate=-5>1", "configuration/defaultJogStep=0>1e-06",
                           "device/axis/posLimitPlus=nan>0", "device/axis/posLimitMinus=12.7>12",
                           "device/axis/posLimitPlus=inf>"}));
}

// Every way of writing a number that does not read as one is taken out and noted with the value in
// use, as NaN is; a number that reads is left to the component.
TEST(ConfigValueCheck, TextsThatDoNotReadAsNumbersAreTakenOutAndNoted)
{
    const auto reference = tree(kReference);
    const char *const unreadable[] = {"1,5", "100mm", "0x10", "Infinity", "", " ", "1e-400", "- 5", "1.5.2"};
    for (const char *text : unreadable) {
        SCOPED_TRACE(text);
        const auto file = tree(QByteArray("<Engine><configuration><defaultFeedrate>") + text
                               + "</defaultFeedrate></configuration></Engine>");
        ConfigValueCheck check({QStringLiteral("configuration")}, {});
        check.takeUnusable(file.get(), reference.get());
        EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/defaultFeedrate")),
                  QStringLiteral("<none>"));
        check.compareApplied(file.get(), reference.get());
        ASSERT_EQ(check.notes().size(), 1);
        EXPECT_EQ(check.notes().first().path, QStringLiteral("configuration/defaultFeedrate"));
        EXPECT_EQ(check.notes().first().inUse, QStringLiteral("1"));
    }
    // Numbers, and the words of a switch that the program writes as 0 or 1.
    for (const char *text : {"1.5", " 7 ", "-0", "1e3", "+2", "true", "false"}) {
        SCOPED_TRACE(text);
        const auto file = tree(QByteArray("<Engine><configuration><defaultFeedrate>") + text
                               + "</defaultFeedrate></configuration></Engine>");
        ConfigValueCheck check({QStringLiteral("configuration")}, {});
        check.takeUnusable(file.get(), reference.get());
        EXPECT_TRUE(check.notes().isEmpty());
        EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("configuration/defaultFeedrate")),
                  QString::fromLatin1(text));
    }
}

// The lists' nodes (recent files, MDI history) are not looked at: a count that shrank because an
// entry was dropped, and an entry whose text happens to stand where the program holds a number, are
// no refusal.
TEST(ConfigValueCheck, ListsAndTheirCountsAreNotCompared)
{
    const auto reference = tree(kReference);
    const QByteArray xml = "<Engine>"
                           "<gCodeFileManager><values>3</values><value_0>/gone.nc</value_0>"
                           "<value_1>/a.nc</value_1><value_2>/moved.nc</value_2></gCodeFileManager>"
                           "<MdiHistoryStrList><ListSize>2</ListSize><ListElem_0>G0 X1</ListElem_0>"
                           "<ListElem_1>M3</ListElem_1></MdiHistoryStrList>"
                           "</Engine>";
    const QStringList nodes = {QStringLiteral("gCodeFileManager"), QStringLiteral("MdiHistoryStrList")};
    const auto file = tree(xml);
    ConfigValueCheck check(nodes, {}, nodes);
    check.takeUnusable(file.get(), reference.get());
    check.compareApplied(file.get(), reference.get());
    EXPECT_TRUE(check.notes().isEmpty()) << qPrintable(lines(check.notes()).join(' '));
    EXPECT_EQ(checkedValueAt(file.get(), QStringLiteral("MdiHistoryStrList/ListElem_0")), QStringLiteral("G0 X1"));

    // The same nodes as settings would be told: what the list rule leaves out.
    const auto asSettings = tree(xml);
    ConfigValueCheck settings(nodes, {});
    settings.takeUnusable(asSettings.get(), reference.get());
    settings.compareApplied(asSettings.get(), reference.get());
    EXPECT_FALSE(settings.notes().isEmpty());
}

TEST(ConfigValueCheck, GroupsNumberedSettingsAndPutsTheGivenNodesFirst)
{
    QList<ConfigValueNote> notes;
    int order = 0;
    const auto add = [&](const char *path, const char *written, const char *inUse) {
        notes << ConfigValueNote{QString::fromLatin1(path), QString::fromLatin1(written), QString::fromLatin1(inUse),
                                 order++};
    };
    add("params/tools/tool1/xWearOffset", "-5", "0");
    add("params/tools/tool2/xWearOffset", "-5", "0");
    add("params/tools/tool3/xWearOffset", "-4", "0");
    add("params/offsetBases/base1/axis0", "nan", "0");
    add("params/offsetBases/base1/axis1", "nan", "0");
    add("device/modules/module0_IP_/motionKits/motionKit_0/velocityLimit", "-5", "0.02");
    add("device/modules/module0_IP_/motionKits/motionKit_1/velocityLimit", "-5", "0.02");
    add("configuration/defaultFeedrate", "-5", "1");
    add("device/axes/axis_1/homingSpeed", "-5", "10");
    const QList<ConfigValueGroup> groups
            = ConfigValueCheck::group(notes, {QStringLiteral("device"), QStringLiteral("configuration")});
    QStringList out;
    for (const ConfigValueGroup &g : groups)
        out << QStringLiteral("%1 x%2: %3 > %4").arg(g.path).arg(g.count).arg(g.written, g.inUse);
    EXPECT_EQ(
            out,
            (QStringList{"device/modules/module#_IP_/motionKits/motionKit_#/velocityLimit x2: -5 > 0.02",
                         "device/axes/axis_1/homingSpeed x1: -5 > 10", "configuration/defaultFeedrate x1: -5 > 1",
                         "params/tools/tool#/xWearOffset x2: -5 > 0", "params/tools/tool3/xWearOffset x1: -4 > 0",
                         "params/offsetBases/base1/axis0 x1: nan > 0", "params/offsetBases/base1/axis1 x1: nan > 0"}));
}
