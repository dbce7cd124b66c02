/*
 * Feeds G-code lines through the parser and SegmMaker and checks the path segments, error texts
 * and modal motion mode that come out. Most tests go through run(), where one maker takes the
 * lines in turn and describe() turns the resulting list into text, so a table row can state a
 * whole outcome. The maker fills a list that the caller owns and must set before a line is
 * processed. It reports its own errors by throwing a QString, while failures in evaluating a
 * word's value pass through as std::invalid_argument.
 */
#include "interpreter/gcodeparser.h"
#include "interpreter/segmmaker.h"
#include "segments/pathsegment.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A segment as its words ("G1 X20"), with "@mc" when it is built in machine coordinates.
QString describe(const PathSegment &s)
{
    QStringList parts;
    for (const CodeAndExpression &w : s.getWords()) {
        QString value;
        // A complex expression is shown by its source text, as no value can be given without
        // parameters: the line "#1=#2" reads "#1 =#2". Plain numbers print without trailing zeros,
        // so 20.0 reads "20".
        if (w.getExpression().isComplex())
            value = w.getExpression().getText();
        else
            value = QString::number(w.getExpression().value(), 'g', 10);
        parts << w.getLetter() + value;
    }
    QString text = parts.join(QLatin1Char(' '));
    if (s.isMachineCoords())
        text += QStringLiteral(" @mc");
    return text;
}

// What a run left behind, kept as text so that a failed comparison prints something readable.
// After an error, segments still holds whatever was in the list by then.
struct BlockRun
{
    QString segments; // "|"-separated descriptions
    QString error;    // the thrown text, empty when none
    // -1 means that no motion command is in force.
    int motionMode = -1;
};

// Parses and processes the lines in order (line index = position) from the given motion mode.
BlockRun run(const QStringList &lines, int motionMode, PathSegmentList *out = nullptr)
{
    PathSegmentList local;
    // A caller that wants to look at the segments themselves passes its own list. The local one is
    // declared before the maker, which holds a pointer to it, and so outlives it.
    PathSegmentList &list = out ? *out : local;
    SegmMaker maker;
    maker.setSegmentsList(&list);
    maker.setMotionMode(motionMode);
    GCodeParser parser;
    BlockRun result;
    for (int i = 0; i < lines.size(); ++i) {
        GCodeWords words;
        if (!parser.parse(lines.at(i), words)) {
            // A line the parser refuses gives this fixed text, which keeps it apart from the
            // maker's own messages.
            result.error = QStringLiteral("parse");
            break;
        }
        try {
            // Only QString is caught, so a std::invalid_argument from evaluating a word leaves
            // run() and fails the test.
            maker.processLine(words, i);
        } catch (const QString &e) {
            result.error = e;
            break;
        }
    }
    // Built after an error too: "G1 F100 F200" fails on the second F but still yields "F100".
    QStringList parts;
    for (const QSharedPointer<PathSegment> &s : list)
        parts << describe(*s);
    result.segments = parts.join(QStringLiteral(" | "));
    result.motionMode = maker.getMotionMode();
    return result;
}

// One line with the mode in force before it and its expected outcome. The segments text has the
// form that run() builds, " | " between segments included.
struct BlockCase
{
    const char *line;
    int motionMode;
    const char *segments;
    const char *error;
};

} // namespace

TEST(SegmMaker, GroupingOrderingAndErrors)
{
    // Segments need not follow the order of the line. T and F come ahead ("S100 F200 T1" gives T1,
    // F200, S100) and settings such as G90 precede the motion, while M3 stays before or after G1
    // as written. A bare argument takes the modal motion, and modes -1 and 80 both count as none.
    // N is accepted only as the first word, and its value must be a plain, non-negative whole
    // number.
    const BlockCase cases[] = {
            {"X20", 1, "G1 X20", ""},
            {"X20", -1, "", "Motion (group 1) is not set"},
            {"X20", 80, "", "Motion (group 1) is not set"},
            {"X1 Y2", 0, "G0 Y2 X1", ""}, // modal arguments in reverse line order
            {"G0 X1 G1 Y2", -1, "G0 X1 | G1 Y2", ""},
            {"X1 G4 P1", 1, "G1 X1 | G4 P1", ""},
            {"G4 P1 X1", 1, "G4 P1 | G1 X1", ""},
            {"G1 X1 G90", -1, "G90 | G1 X1", ""},
            {"G1 X1 G21 G43 H2 G91 G98", -1, "G21 | G43 H2 | G91 | G98 | G1 X1", ""},
            {"M3 S1000 G1 X1", -1, "M3 | S1000 | G1 X1", ""},
            {"M6 T1", -1, "T1 | M6", ""},
            {"S100 F200 T1", -1, "T1 | F200 | S100", ""},
            {"G1 F100 F200", -1, "F100", "F code two times in one line"},
            {"G1 T1 T2", -1, "T1", "T code two times in one line"},
            {"F100 F200", -1, "F100 | F200", ""},
            {"T1 T2", -1, "T1 | T2", ""},
            {"G1 X1 X2", -1, "", "Double X in code"},
            {"G1 X1 Y1 Y2", -1, "", "Double Y in code"},
            {"G1 P5", 1, "", "Unused code"},
            {"P5", 0, "", "Unused code"},
            {"G1 X1 G4 X2", 1, "", "Double X in code"}, // G4 takes no X, so G1 gets both
            {"N10 G1 X1", -1, "G1 X1", ""},
            {"G1 N10 X1", -1, "", "Wrong N code position"},
            {"N#1 G1 X1", -1, "", "N code with hash"},
            {"N1.5 G1 X1", -1, "", "Wrong N value"},
            {"N-1 G1 X1", -1, "", "Wrong N value"},
            {"N10 N20 G1 X1", 1, "", "Unused code"},
            {"N5", -1, "", ""},
            {"G53 G0 X0", -1, "G0 X0 @mc", ""},
            {"G0 G53 X1", -1, "G0 X1 @mc", ""},
            {"G53", -1, "", ""},
            {"G53 G53 G0 X1", -1, "", "Unknown code G[53.0]"},
            {"G40", -1, "", ""},
            {"G40 G1 X1", -1, "G1 X1", ""},
            {"#1=5", -1, "#1 =5", ""},
            {"#1=5 X1", 0, "#1 =5 | G0 X1", ""},
            {"#1=#2", -1, "#1 =#2", ""},
            {"G5 X1", -1, "", "Unknown code G[5.0]"},
            {"G1 X1 M3 S5 T2 F7", -1, "T2 | F7 | G1 X1 | M3 | S5", ""},
            // An argument passes commands that do not take it; the first letter used twice is named.
            {"G1 X1 M3 Y2 M5 Z3", -1, "G1 X1 Y2 Z3 | M3 | M5", ""},
            {"G1 X1 Y1 Y2 X2", -1, "", "Double X in code"},
            {"G1 Y1 X1 X2 Y2", -1, "", "Double Y in code"},
            {"X1 M3 Y2", 0, "G0 Y2 X1 | M3", ""},
            {"M3 X1 G4 P1 Y2", 1, "M3 | G1 Y2 X1 | G4 P1", ""},
            {"M62 P1 G4 P2", -1, "M62 P1 | G4 P2", ""},
            {"G2 X1 Y1 I1 G1 K1", -1, "G2 X1 Y1 I1 K1 | G1", ""},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.line);
        const BlockRun r = run({QString::fromLatin1(c.line)}, c.motionMode);
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        // Checked for error rows as well, which pins what was already made before the throw: "G1
        // T1 T2" leaves "T1".
        EXPECT_EQ(r.segments, QString::fromLatin1(c.segments));
    }
}

TEST(SegmMaker, LineFieldsAndModalMotion)
{
    PathSegmentList list;
    // All six lines share one maker, so each starts in the mode the line before it left. "X2 Y2"
    // has no command of its own and repeats G81.
    const BlockRun r = run({QStringLiteral("N7 G81 X1 Y1 Z-1 R2"), QStringLiteral("X2 Y2"), QStringLiteral("G80"),
                            QStringLiteral("G3 X1 Y1 R1"), QStringLiteral("G2 X0 Y0 R1"), QStringLiteral("G0 X5")},
                           -1, &list);
    ASSERT_EQ(r.error, QString());
    // One segment for each line. The assertion guards the indexed reads below.
    ASSERT_EQ(list.size(), 6);
    const PathSegment &first = *list.at(0);
    EXPECT_EQ(first.getType(), TP_G81_CYCLE);
    EXPECT_EQ(first.getLine(), 0);
    EXPECT_EQ(first.getOrigLine(), 0);
    // Taken from the N7 word; a line without N gives -1, as the repeat shows.
    EXPECT_EQ(first.getBlockNr(), 7);
    EXPECT_TRUE(first.isStartAvail());
    EXPECT_TRUE(first.isCycleInitPlane());
    // The repeat through the modal motion is neither a start point nor the initial-level block.
    const PathSegment &repeat = *list.at(1);
    EXPECT_EQ(repeat.getType(), TP_G81_CYCLE);
    EXPECT_EQ(repeat.getLine(), 1);
    EXPECT_EQ(repeat.getBlockNr(), -1);
    EXPECT_FALSE(repeat.isStartAvail());
    EXPECT_FALSE(repeat.isCycleInitPlane());
    EXPECT_EQ(list.at(2)->getType(), TP_G80_CANCEL_CYCLE);
    EXPECT_EQ(list.at(3)->getType(), TP_ARC_FEED);
    EXPECT_FALSE(list.at(3)->isStartAvail());
    EXPECT_TRUE(list.at(5)->isStartAvail());
    EXPECT_EQ(r.motionMode, 0);

    // Pairs of an index into lines and the expected mode, which is the G number itself: {4, 81}
    // says that the G81 line leaves 81. Each run has a new maker starting at -1, so nothing
    // carries over.
    const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 81}, {5, 82}, {6, 83}, {7, 80}};
    const char *lines[]
            = {"G0 X1", "G1 X1", "G2 X1 Y1 R1", "G3 X1 Y1 R1", "G81 Z-1 R1", "G82 Z-1 R1 P1", "G83 Z-1 R1 Q1", "G80"};
    for (const auto &m : modes) {
        SCOPED_TRACE(lines[m[0]]);
        EXPECT_EQ(run({QString::fromLatin1(lines[m[0]])}, -1).motionMode, m[1]);
    }
    // Non-motion blocks leave the mode; so does a dropped G40.
    EXPECT_EQ(run({QStringLiteral("M3"), QStringLiteral("G40"), QStringLiteral("G4 P1")}, 2).motionMode, 2);
}

TEST(SegmMaker, ListRequiredAndErrorsKeepEarlierSegments)
{
    SegmMaker maker;
    // Built by hand, since the missing list is to be reported whatever the parser does.
    GCodeWords words{CodeAndExpression(CodeWord(int(CodeWord::G)), Expression(1.0))};
    try {
        maker.processLine(words, 0);
        // Reached only when nothing was thrown. EXPECT_THROW would check the type but not the
        // text.
        ADD_FAILURE();
    } catch (const QString &e) {
        EXPECT_EQ(e, QStringLiteral("Segments list not set"));
    }
    try {
        maker.clearSegmentsList();
        ADD_FAILURE();
    } catch (const QString &e) {
        EXPECT_EQ(e, QStringLiteral("Segments list not set"));
    }
    // An error in a later group leaves the segments of the earlier groups and their modal update.
    PathSegmentList list;
    // G0 X1 is complete before G4 is refused for its zero dwell, so its segment stays and the mode
    // is already 0.
    const BlockRun r = run({QStringLiteral("G0 X1 G4 P0")}, -1, &list);
    EXPECT_EQ(r.error, QStringLiteral("Dwell (G4) P param <= 0"));
    EXPECT_EQ(r.segments, QStringLiteral("G0 X1"));
    EXPECT_EQ(r.motionMode, 0);
    // Evaluation errors of structural values pass as std::invalid_argument.
    PathSegmentList other;
    maker.setSegmentsList(&other);
    GCodeParser parser;
    GCodeWords bad;
    // The text parses; dividing by #0, which reads 0, fails only when the maker needs the G
    // number.
    ASSERT_TRUE(parser.parse(QStringLiteral("G[1/#0] X1"), bad));
    EXPECT_THROW(maker.processLine(bad, 3), std::invalid_argument);
}

TEST(SegmMaker, LongLinesAreGroupedInOnePass)
{
    // Lines of tens of thousands of words: every argument still finds its command and the
    // errors are those of a short line.
    const auto repeat = [](const QString &part, int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << part.arg(i);
        return parts.join(QLatin1Char(' '));
    };
    PathSegmentList moves;
    // Twenty thousand G0 commands, each with its own X, so no X counts as a double and the last
    // segment carries 19999.
    BlockRun r = run({repeat(QStringLiteral("G0 X%1"), 20000)}, -1, &moves);
    EXPECT_EQ(r.error, QString());
    ASSERT_EQ(moves.size(), 20000);
    EXPECT_EQ(moves.at(19999)->getWords().at(1).getExpression().value(), 19999.0);

    PathSegmentList passed;
    // Y2 has to pass 20000 M5 commands to reach G1, which gives 20000 + 1 segments.
    r = run({QStringLiteral("G1 X1 ") + repeat(QStringLiteral("M5"), 20000) + QStringLiteral(" Y2")}, -1, &passed);
    EXPECT_EQ(r.error, QString());
    ASSERT_EQ(passed.size(), 20001);
    EXPECT_EQ(passed.first()->getWords().size(), 3); // G1 X1 Y2

    // The line has no motion command, so all the X words fall to the modal G1 and clash as two
    // would.
    r = run({repeat(QStringLiteral("M5"), 20000) + QLatin1Char(' ') + repeat(QStringLiteral("X%1"), 20000)}, 1);
    EXPECT_EQ(r.error, QStringLiteral("Double X in code"));
}
