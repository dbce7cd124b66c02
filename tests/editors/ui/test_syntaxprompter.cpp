// The completion popups: filtering, choosing, keys, and the rows of each vocabulary.
#include "editors/syntaxprompters.h"
#include "outside/outsidemanager.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the list widget, so it returns what is on display after filtering, in display order.
// allPrompts() gives the unfiltered vocabulary instead.
QStringList prompterRows(const SyntaxPrompter &prompter)
{
    QStringList rows;
    for (int i = 0; i < prompter.list()->count(); ++i)
        rows << prompter.list()->item(i)->text();
    return rows;
}

// Passes each displayed row through insertedText, giving what would go into the editor if that row
// were chosen.
QStringList prompterTexts(const SyntaxPrompter &prompter)
{
    QStringList texts;
    for (const QString &row : prompterRows(prompter))
        texts << SyntaxPrompter::insertedText(row);
    return texts;
}

// Leaves the program-wide screen proxy as it found it.
class PrompterScreenGuard
{
public:
    // The screen proxy is a single shared object, so whatever a test puts there would be visible
    // to later tests. The ids are copied before the test changes them.
    PrompterScreenGuard() : m_ids(OutsideManager::getInstance().getWidgetIds()) { }
    ~PrompterScreenGuard()
    {
        // Runs on each way out of the test, including the early return of a failed ASSERT. The ids
        // go back to the saved copy, and the attribute lists are set to empty.
        OutsideManager::getInstance().setWidgetIds(m_ids);
        OutsideManager::getInstance().setAttributeLists({});
    }

private:
    QStringList m_ids;
};

} // namespace

TEST(SyntaxPrompter, VocabularySizesAndOrder)
{
    SyntaxPrompterGeneral general;
    SyntaxPrompterMsg msg;
    SyntaxPrompterModule module;
    SyntaxPrompterDevice device;
    // The counts pin the size of each vocabulary, so adding or removing a row means changing the
    // number here, and for the device rows the filter counts in the next test as well.
    EXPECT_EQ(general.allPrompts().size(), 123);
    EXPECT_EQ(msg.allPrompts().size(), 6);
    EXPECT_EQ(module.allPrompts().size(), 17);
    EXPECT_EQ(device.allPrompts().size(), 127);
    EXPECT_TRUE(general.allPrompts().contains(QStringLiteral("     JogMode.Continous")));
    EXPECT_TRUE(general.allPrompts().contains(QStringLiteral("     IOFunctionId.iofnEStop")));
    // A method row is the name, then "  -  ", then the full signature with its return type. Word
    // rows, such as the two checked above, have five leading blanks and no signature.
    EXPECT_EQ(msg.allPrompts(), (QStringList{"askOkCancel  -  bool askOkCancel( String txt, String='ask' )",
                                             "askRetryCancel  -  bool askRetryCancel( String txt, String='ask' )",
                                             "askYesNo  -  bool askYesNo( String txt, String='ask' )",
                                             "err  -  void err( String txt, String='Error' )",
                                             "info  -  void info( String txt, String='Info' )",
                                             "wrn  -  void wrn( String txt, String='Warning' )"}));
    EXPECT_EQ(module.allPrompts().first(),
              QStringLiteral("getAnalogIO  -  float getAnalogIO( IOPortDir direction, int analogPin )"));
    EXPECT_EQ(module.allPrompts().last(),
              QStringLiteral("setDigitalIO  -  void setDigitalIO( int digitalPin, DIOPinVal value )"));
    EXPECT_TRUE(device.allPrompts().contains(QStringLiteral("isGcodeFileLoaded  -  bool isGcodeFileLoaded( )")));
    EXPECT_TRUE(device.allPrompts().contains(
            QStringLiteral("getPosition  -  List<float>(6) getPosition( CoordMode coordMode )")));
    // Every fixed vocabulary is sorted case-insensitively and names no row twice.
    for (const SyntaxPrompter *p : {static_cast<SyntaxPrompter *>(&general), static_cast<SyntaxPrompter *>(&msg),
                                    static_cast<SyntaxPrompter *>(&module), static_cast<SyntaxPrompter *>(&device)}) {
        QStringList sorted = p->allPrompts();
        sorted.sort(Qt::CaseInsensitive);
        EXPECT_EQ(p->allPrompts(), sorted);
        // removeDuplicates returns how many entries it removed, so 0 means that no row occurs
        // twice.
        EXPECT_EQ(p->allPrompts().removeDuplicates(), 0);
    }
}

TEST(SyntaxPrompter, DeviceFilterCountsOrderAndInsertedTexts)
{
    SyntaxPrompterDevice device;
    struct Case
    {
        QString filter;
        int count;
    };
    // Anchored, case-insensitive; blanks and "(" dropped from the filter.
    for (const Case &c : {Case{"get", 57}, Case{"get (", 57}, Case{"", 127}, Case{"xyz", 0}}) {
        // The second argument is false so that a single match would be listed and not inserted at
        // once. An empty filter lists all 127 rows, and a filter without matches also has to hide
        // a popup left open by the case before.
        device.showPrompts(c.filter, false);
        EXPECT_EQ(device.list()->count(), c.count) << c.filter.toStdString();
        EXPECT_EQ(device.isVisible(), c.count > 0) << c.filter.toStdString();
    }
    device.showPrompts(QStringLiteral("get ("), false);
    EXPECT_EQ(device.filterText(), QStringLiteral("get"));
    device.showPrompts(QStringLiteral("getT"), false);
    // Sorted without regard to case, so getThcState comes before getToolDiameter. The inserted
    // text has lost the leading name and the return type but keeps the parameters.
    EXPECT_EQ(prompterTexts(device),
              (QStringList{"getTangentialAxisEnable( )", "getThcState( )", "getToolDiameter( int toolNumber )",
                           "getToolDiameterWear( int toolNumber )", "getToolLength( int toolNumber )",
                           "getToolOffset( int toolNumber )", "getToolOffsetNumber( )",
                           "getToolWearOffset( int toolNumber )", "getTrajectoryPause( )"}));
    device.showPrompts(QStringLiteral("SETf"), false);
    for (const QString &row : prompterRows(device))
        EXPECT_TRUE(row.startsWith(QStringLiteral("setf"), Qt::CaseInsensitive)) << row.toStdString();
    EXPECT_TRUE(prompterRows(device).contains(QStringLiteral("setFRO  -  void setFRO( int FRO )")));
    // An invalid expression lists nothing and hides the popup.
    device.showPrompts(QStringLiteral("get["), false);
    // The filter is used as a regular expression, and "get[" has a bracket that is not closed. It
    // must behave like a filter without matches, and not fall back to listing everything.
    EXPECT_EQ(device.list()->count(), 0);
    EXPECT_FALSE(device.isVisible());

    struct Row
    {
        QString row;
        QString text;
    };
    // These rows cover the shapes that have to be cut correctly: leading blanks, a plain return
    // type, a default value with its own blanks and "=", a return type containing brackets, and a
    // bare widget name that passes through unchanged.
    for (const Row &r :
         {Row{"     yield", "yield"},
          Row{"getAttribute  -  variant getAttribute( str attribName )", "getAttribute( str attribName )"},
          Row{"waitForZeroVelocity  -  bool waitForZeroVelocity( float timeout = 0 )",
              "waitForZeroVelocity( float timeout = 0 )"},
          Row{"getCurrentWorkOffset  -  List<float>(6) getCurrentWorkOffset( )", "getCurrentWorkOffset( )"},
          Row{"button_12", "button_12"}})
        EXPECT_EQ(SyntaxPrompter::insertedText(r.row), r.text) << r.row.toStdString();
}

TEST(SyntaxPrompter, ChoosingShowsAndClosesWithSignals)
{
    SyntaxPrompterDevice device;
    QSignalSpy chosen(&device, &SyntaxPrompter::methodChoosed_SIG);
    QSignalSpy shown(&device, &SyntaxPrompter::shown_SIG);
    QSignalSpy closed(&device, &SyntaxPrompter::closed_SIG);

    // One match with fillIfPossible: inserted at once, never shown.
    device.showPrompts(QStringLiteral("waitForZ"), true);
    ASSERT_EQ(chosen.count(), 1);
    // takeFirst also removes the recorded signal, so the count is back at 0 and each following
    // step can check for its own signal alone.
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("waitForZeroVelocity( float timeout = 0 )"));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(device.isVisible());
    // Without it the single row shows.
    device.showPrompts(QStringLiteral("waitForZ"), false);
    EXPECT_TRUE(device.isVisible());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(chosen.count(), 0);

    // Row 0 is current after a show: Return chooses it; arrows move; letters change nothing.
    device.hide();
    device.showPrompts(QStringLiteral("getTo"), false);
    EXPECT_EQ(device.list()->currentRow(), 0);
    // Down, Down, Up moves from row 0 to 1, 2 and back to 1. Row 1 for "getTo" is
    // getToolDiameterWear, the text that Return has to deliver below.
    QTest::keyClick(device.list(), Qt::Key_Down);
    QTest::keyClick(device.list(), Qt::Key_Down);
    QTest::keyClick(device.list(), Qt::Key_Up);
    EXPECT_EQ(device.list()->currentRow(), 1);
    QTest::keyClick(device.list(), Qt::Key_A);
    EXPECT_EQ(device.list()->currentRow(), 1);
    EXPECT_TRUE(device.isVisible());
    QTest::keyClick(device.list(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("getToolDiameterWear( int toolNumber )"));
    EXPECT_FALSE(device.isVisible());
    // Only a lower bound is checked, because the explicit hide() further up may already have added
    // to this count.
    EXPECT_GE(closed.count(), 1);

    // Escape closes without choosing.
    closed.clear();
    // The closed spy was cleared first, so a signal counted after Escape belongs to this popup and
    // not to an earlier one.
    device.showPrompts(QStringLiteral("set"), false);
    ASSERT_TRUE(device.isVisible());
    QTest::keyClick(device.list(), Qt::Key_Escape);
    EXPECT_FALSE(device.isVisible());
    EXPECT_GE(closed.count(), 1);
    EXPECT_EQ(chosen.count(), 0);

    // A click on a row chooses it.
    device.showPrompts(QStringLiteral("getSRO"), false);
    QListWidgetItem *item = device.list()->item(0);
    // The click goes to the viewport because visualItemRect gives viewport coordinates. Sent to
    // the list itself, the position could be off by the width of its frame.
    QTest::mouseClick(device.list()->viewport(), Qt::LeftButton, {}, device.list()->visualItemRect(item).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("getSRO( )"));
}

TEST(SyntaxPrompter, GeneralListsScriptNamesFirstAndWordRowsOnly)
{
    SyntaxPrompterGeneral general;
    // The first form never lists word rows for a non-empty filter (they begin with blanks).
    general.showPrompts(QStringLiteral("pr"), false);
    // The filter is anchored at the start of the row and a word row starts with five blanks, so
    // "pr" cannot match "     print" in this form.
    EXPECT_EQ(general.list()->count(), 0);
    // The second form: extra entries (sorted) first, then the rows; nothing de-duplicated.
    EXPECT_EQ(general.showPrompts(QStringLiteral("pr"), {"printer", "Press", "print"}, false), 4);
    // Three extra entries and one word row make four. "print" appears twice on purpose, once from
    // the caller's names and once from the vocabulary.
    EXPECT_EQ(prompterTexts(general), (QStringList{"Press", "print", "printer", "print"}));
    EXPECT_EQ(general.showPrompts(QString(), {}, false), 123);
    // One match with fillIfPossible: chosen at once (the count still says one row).
    QSignalSpy chosen(&general, &SyntaxPrompter::methodChoosed_SIG);
    // The dot is escaped because the filter is a regular expression; a bare dot would match any
    // character there. The return value counts the matching rows even when the popup does not
    // open.
    EXPECT_EQ(general.showPrompts(QStringLiteral("Axis\\.X"), {}, true), 1);
    EXPECT_FALSE(general.isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("Axis.X"));
    EXPECT_EQ(general.showPrompts(QStringLiteral("yie"), {}, false), 1);
    EXPECT_EQ(general.list()->item(0)->text(), QStringLiteral("     yield"));
}

TEST(SyntaxPrompter, GuiRowsFollowTheCurrentScreen)
{
    // Declared before anything touches the screen, so it saves the untouched ids and is destroyed
    // after the prompter.
    PrompterScreenGuard guard;
    OutsideManager &screen = OutsideManager::getInstance();
    SyntaxPrompterGui gui;
    gui.setWidgetTypeStr(QStringLiteral("gui"));
    screen.setWidgetIds({});
    EXPECT_EQ(gui.allPrompts(), QStringList{"getIds  -  List<str> getIds()"});
    screen.setWidgetIds({"pushButton_2", "label_1"});
    // The ids were set with pushButton_2 first, so this also checks that the rows come out sorted.
    // They are read from the screen at the time of the call, and the same prompter object picks up
    // the change.
    EXPECT_EQ(gui.allPrompts(), (QStringList{"getIds  -  List<str> getIds()", "label_1", "pushButton_2"}));
    // "lab" matches only label_1, and with fillIfPossible a single match is taken without showing
    // the popup.
    gui.showPrompts(QStringLiteral("lab"), true);
    EXPECT_FALSE(gui.isVisible());

    gui.setWidgetId(QStringLiteral("label_1"));
    gui.setWidgetTypeStr(QStringLiteral("Label"));
    const QStringList fixed
            = {"getAttribute  -  variant getAttribute( str attribName )", "getAttributes  -  void getAttributes()",
               "setAttribute  -  void setAttribute( str attribName, variant value )"};
    EXPECT_EQ(gui.allPrompts(), fixed);
    // Each named attribute adds a getter and a setter with its type; the one with the empty name
    // adds nothing. Three attributes therefore give four rows on top of the three fixed ones.
    screen.setAttributeLists({{"Label", {{"text", "str"}, {"LED interval", "int"}, {"", "int"}}}});
    QStringList expected = fixed;
    expected << "getLedInterval  -  int getLedInterval()"
             << "getText  -  str getText()"
             << "setLedInterval  -  void setLedInterval( int v )"
             << "setText  -  void setText( str v )";
    // The added rows are mixed in with the fixed ones by sorting, not appended at the end:
    // getLedInterval falls between getAttributes and getText.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(gui.allPrompts(), expected);
    gui.setWidgetTypeStr(QString());
    // With an empty type there is no attribute list to look up, so only the fixed rows remain,
    // even though the screen still holds the lists for Label.
    EXPECT_EQ(gui.allPrompts(), fixed);

    struct Case
    {
        QString name;
        QString camel;
    };
    // Each word gets a capital first letter and small letters after it, so "LED" turns into "Led".
    // Leading and repeated blanks separate words without leaving a trace, and an empty name stays
    // empty.
    for (const Case &c :
         {Case{"LED interval", "LedInterval"}, Case{"text", "Text"}, Case{"a  b", "AB"}, Case{" x", "X"}, Case{"", ""}})
        EXPECT_EQ(SyntaxPrompterGui::toCamelCase(c.name), c.camel) << c.name.toStdString();
}
