/*
 * Drives the editors that TableWidgetsFactory builds for a widget's properties and bindings. In
 * each test a value goes into the widget's JSON store, the factory makes an editor for that key,
 * and the editor is operated as a user would. The setter passed in shows what arrives, while the
 * store and the GuiOperationsHistory show what was written and recorded. The history is one shared
 * instance, so the fixture empties it around every test and the size checks count from zero. Tests
 * that undo a binding change use a widget subclass that restores its binding records.
 */
#include "screen/guioperationshistory.h"
#include "screen/ui/screentestwidgets.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "support/testutil.h"

#include "config/datapaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a fresh widget with an initialised definition, plus a factory and a parent for
// the editors. The id map and the history are shared by all tests in the process, so they are
// cleared before and after; leftovers would upset the history counts.
class FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        GuiOperationsHistory::instance().clear();
        w = std::make_unique<TestScreenWidget>();
        w->initJson();
    }
    void TearDown() override
    {
        // The history is emptied before the widget goes, so no recorded operation outlives the
        // widget it was made for.
        GuiOperationsHistory::instance().clear();
        w.reset();
        WidgetBase::clearIdMap();
    }

    // Types text into a line edit and finishes the edit.
    static void typeAndFinish(QLineEdit *edit, const QString &text)
    {
        // Selecting everything makes the first accepted key replace the old text. Real key presses
        // pass through the edit's validator, which setText() would bypass.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TableWidgetsFactory f;
    std::unique_ptr<TestScreenWidget> w;
    // Handed to the factory as the parent of each editor; rows that a test does not delete are
    // freed with it.
    QWidget parent;
};

TEST_F(FactoryTest, SizePolicyComboMapsValuesAndIndexes)
{
    // The first seven are the numeric values of the Qt policies in the order of the combo, which
    // is not numeric order: 7 (Expanding) is at index 4 and 3 (MinimumExpanding) at index 5. The
    // values 2, -1 and 99 are no policy and fall to index 6, Ignored.
    const int values[] = {0, 1, 4, 5, 7, 3, 13, 2, -1, 99};
    const int indexes[] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TableWidgetsFactory::sizePolicyIndex(values[i]), indexes[i]) << values[i];
    const QSizePolicy::Policy back[]
            = {QSizePolicy::Fixed,     QSizePolicy::Minimum,          QSizePolicy::Maximum, QSizePolicy::Preferred,
               QSizePolicy::Expanding, QSizePolicy::MinimumExpanding, QSizePolicy::Ignored};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TableWidgetsFactory::sizePolicyOfIndex(i), back[i]);

    // 4 is QSizePolicy::Maximum, so the combo must open on index 2.
    w->setJsonValue("horizontal size policy", 4);
    QList<QSizePolicy::Policy> got;
    auto *combo = qobject_cast<QComboBox *>(f.makeComboBoxToSizepolicyWidget(
            "horizontal size policy", w->getDelegate(), [&got](QSizePolicy::Policy p, bool) { got << p; }, &parent));
    // The factory returns a plain QWidget pointer; the cast gives null if it built another kind of
    // editor, and the test stops before using it.
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(5), QStringLiteral("Minimum Expanding"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(got.isEmpty()); // presetting passes nothing on
    // A change of index is enough for this combo to call the setter, unlike the binding chooser,
    // which waits for activated.
    combo->setCurrentIndex(5);
    EXPECT_EQ(got, QList<QSizePolicy::Policy>{QSizePolicy::MinimumExpanding});
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);
}

TEST_F(FactoryTest, IntLineEditPassesOnlyNewIntegersAndRecordsUndo)
{
    QList<int> passed;
    auto *edit = qobject_cast<QLineEdit *>(f.makeLineEditToIntWidget(
            "minimum width", w->getDelegate(),
            [&](int v, bool toJson) {
                passed << v;
                // A real setter is called here, not just a recorder, so the change reaches the
                // definition that undo and redo are checked against.
                w->WidgetBase::setMinimumWidth(v, toJson);
            },
            &parent));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    typeAndFinish(edit, "0"); // equal to the store: nothing
    EXPECT_TRUE(passed.isEmpty());
    typeAndFinish(edit, "12");
    EXPECT_EQ(passed, QList<int>{12});
    EXPECT_EQ(w->toJson().value("minimum width").toInt(), 12);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);
    // The validator refuses letters; a number too big for an int shows the stored value again.
    typeAndFinish(edit, "ab");
    // All digits, so they can be typed, but the number is far beyond the int limit of 2147483647.
    // The setter is not called for it, and passed still holds the single 12.
    typeAndFinish(edit, "99999999999");
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(passed, QList<int>{12});

    // Undo brings the definition before the change back; redo applies the change again.
    GuiOperationsHistory::instance().undo();
    // Definition and live widget are both checked, since undo has to put the old value back into
    // each of them.
    EXPECT_EQ(w->toJson().value("minimum width").toInt(), 0);
    EXPECT_EQ(w->minimumWidth(), 0);
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(w->toJson().value("minimum width").toInt(), 12);
    EXPECT_EQ(w->minimumWidth(), 12);
}

TEST_F(FactoryTest, NameEditRefusesOtherCharactersAndActsOnChange)
{
    QStringList passed;
    auto *edit = qobject_cast<QLineEdit *>(f.makeLineEditToNameWidget(
            "id", w->getDelegate(), [&](const QString &v, bool) { passed << v; }, &parent));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), w->getId());
    // The hyphen is refused as a single key press while the letters around it go in, so
    // "spindle-label" ends up as "spindlelabel".
    typeAndFinish(edit, "spindle-label");
    EXPECT_EQ(passed, QStringList{"spindlelabel"});
    passed.clear();
    // The setter above stored nothing, so the widget still has its old id. Putting that id back
    // and pressing Return is therefore no change, and no call may follow.
    edit->setText(w->getId());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(passed.isEmpty());
}

TEST_F(FactoryTest, SimpleEditorsPassTheirValuesOn)
{
    w->setJsonValue("flag", true);
    // Not a whole number on purpose: both spin boxes below read this key and must open on its
    // whole part, 12. Their setters store nothing, so the second box finds the same 12.9.
    w->setJsonValue("n", 12.9);
    QList<bool> bools;
    auto *box = qobject_cast<QCheckBox *>(f.makeCheckBoxWidget(
            "flag", w->getDelegate(), [&](bool v, bool) { bools << v; }, &parent));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    EXPECT_EQ(bools, QList<bool>{false});

    QList<double> doubles;
    auto *dspin = qobject_cast<QDoubleSpinBox *>(f.makeDoubleSpinBoxWidget(
            "n", w->getDelegate(), [&](double v, bool) { doubles << v; }, &parent));
    ASSERT_TRUE(dspin);
    EXPECT_EQ(dspin->value(), 12.0);
    dspin->setValue(3.75);
    // The fraction is cut off, not rounded: 3.75 arrives as 3.0, where rounding would give 4.0.
    EXPECT_EQ(doubles, QList<double>{3.0});

    QList<int> ints;
    auto *spin = qobject_cast<QSpinBox *>(f.makeSpinBoxWidget(
            "n", w->getDelegate(), [&](int v, bool) { ints << v; }, &parent));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->maximum(), 1000000);
    EXPECT_EQ(spin->value(), 12);
    // QSpinBox limits a value to its range, so 2000000 becomes the maximum of 1000000 before the
    // setter sees it.
    spin->setValue(2000000);
    EXPECT_EQ(ints, QList<int>{1000000});

    QStringList texts;
    w->setJsonValue("css", "a");
    auto *plain = qobject_cast<QPlainTextEdit *>(f.makePlainTextEditWidget(
            "css", w->getDelegate(), [&](const QString &v, bool) { texts << v; }, &parent));
    ASSERT_TRUE(plain);
    plain->setPlainText("b");
    EXPECT_EQ(texts, QStringList{"b"});
    // One step for each of the four editors, although none of the setters wrote to the store.
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 4);
}

TEST_F(FactoryTest, InputChooserRebindsThroughTheSetIdOperation)
{
    // The record carries a pin, a signal and a parameter number at once, so the checks further
    // down can tell which of them a new choice resets.
    w->setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"id", 530},
                                                               {"pinDesc", "IP;0;dig;in;4"},
                                                               {"sigDesc", "home;2"},
                                                               {"paramNr", 8}}}});
    // The arguments of one setter call. The descriptors are kept as text, which makes an unset one
    // easy to compare.
    struct Call
    {
        int id;
        bool init;
        QString sig;
        QString pin;
        int param;
    };
    QList<Call> calls;
    auto *row = qobject_cast<InOutConfWidget *>(f.makeInputConfWidget(
            "text", w->getDelegate(),
            [&](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                calls.append({id, init, s.toString(), p.toString(), nr});
            },
            {"QString", "IOPinDescVal"}, &parent));
    ASSERT_TRUE(row);
    QComboBox *combo = row->comboBox();
    EXPECT_EQ(combo->count(), 9); // "(none)", 7 texts, 1 pin
    EXPECT_EQ(combo->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(combo->currentData().toInt(), 530);

    // The id of an entry is its item data, so entries are found by id and not by position;
    // findData() gives -1 when the id is not offered.
    const int idx = combo->findData(10);
    ASSERT_GE(idx, 0);
    combo->setCurrentIndex(idx);
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex(), so the
    // signal is sent by hand.
    Q_EMIT combo->activated(idx);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].id, 10);
    // With init false the call stands for a choice by the user. The descriptors come in unset and
    // the parameter number as -1, because a newly picked entry has no target yet.
    EXPECT_FALSE(calls[0].init);
    EXPECT_EQ(calls[0].sig, QStringLiteral("none;-1"));
    EXPECT_EQ(calls[0].pin, QStringLiteral("IP;-1;dig;out;-1"));
    EXPECT_EQ(calls[0].param, -1);
    // The record's targets were reset before, its parameter number kept; the definition
    // before the change is on the undo history.
    const QJsonObject rec = w->getJsonValue("inputs").toObject().value("text").toObject();
    EXPECT_EQ(rec.value("pinDesc").toString(), QStringLiteral("IP;-1;dig;out;-1"));
    EXPECT_EQ(rec.value("sigDesc").toString(), QStringLiteral("none;-1"));
    EXPECT_EQ(rec.value("paramNr").toInt(), 8);
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    // Picking the entry of the id the record holds (this setter stores nothing: still 530)
    // changes nothing.
    Q_EMIT combo->activated(combo->findData(530));
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);
}

TEST_F(FactoryTest, OutputChooserResetsTheEventsTargets)
{
    w->setJsonValue("outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10}, {"scriptName", "probe"}}}});
    QList<int> ids;
    auto *row = qobject_cast<InOutConfWidget *>(f.makeOutputConfWidget(
            "clicked", w->getDelegate(),
            [&](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor, int) {
                EXPECT_FALSE(init);
                // The record still named "probe" when the row was built; the setter must already
                // get an empty name for the new id.
                EXPECT_TRUE(s.scriptName.isEmpty());
                ids << id;
            },
            {"void", "GuiEventScript"}, &parent));
    ASSERT_TRUE(row);
    QComboBox *combo = row->comboBox();
    // "(none)", 50 void entries and 1 script entry.
    EXPECT_EQ(combo->count(), 52);
    EXPECT_EQ(combo->currentData().toInt(), 10);
    Q_EMIT combo->activated(combo->findData(10)); // the same id: nothing
    EXPECT_TRUE(ids.isEmpty());
    Q_EMIT combo->activated(combo->findData(20));
    EXPECT_EQ(ids, QList<int>{20});
    // This setter writes nothing, so the empty name in the store comes from the factory's own
    // reset.
    EXPECT_EQ(w->getJsonValue("outputs").toObject().value("clicked").toObject().value("scriptName").toString(),
              QString());
}

// A widget whose definition read back brings its binding records back, as the screen widgets'
// do, so that undo can be checked on the records.
class RecordsWidget : public TestScreenWidget
{
public:
    void fromJson(const QJsonObject &json) override
    {
        // The base class reads the definition first; the binding records are then copied from the
        // same JSON, so what the base does cannot displace them.
        TestScreenWidget::fromJson(json);
        setJsonValue("inputs", json.value("inputs"));
        setJsonValue("outputs", json.value("outputs"));
    }
};

// What a binding row shows for the record it reads: the entry, which controls, the button's text.
TEST_F(FactoryTest, BindingRowsShowTheRecordsEntryAndTarget)
{
    // One descriptor serves the input and the output cases, because the rows are compared only
    // with its text.
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 4);
    // A record and the row expected for it. Here choose, edit and stop say which controls are
    // shown, checked is the state of the stop box, and italic also stands for the blue style of a
    // bound script. Parameter number 0 is a valid target ("Param number: 0"), while -1 or a
    // missing number counts as not chosen.
    struct Case
    {
        bool output;
        QJsonObject rec;
        QString entry;
        bool choose, edit, stop, checked;
        QString text;
        bool italic;
    };
    const QString none = QStringLiteral("(none)");
    const Case cases[] = {
            {false, {}, none, false, false, false, false, {}, false},
            {false, {{"id", 530}}, "IO pin value", true, false, false, false, "Choose IO Pin", false},
            {false,
             {{"id", 530}, {"pinDesc", pin.toString()}},
             "IO pin value",
             true,
             false,
             false,
             false,
             pin.toString(),
             false},
            {false, {{"id", 520}}, "Signal value", true, false, false, false, "Choose signal", false},
            {false,
             {{"id", 1340}, {"paramNr", 0}},
             "Machine param",
             true,
             false,
             false,
             false,
             "Param number: 0",
             false},
            {false,
             {{"id", 1340}, {"paramNr", -1}},
             "Machine param",
             true,
             false,
             false,
             false,
             "Choose machine param",
             false},
            {false, {{"id", 1340}}, "Machine param", true, false, false, false, "Choose machine param", false},
            // An id the list does not offer leaves "(none)" shown and the record as it was.
            {false, {{"id", 99999}}, none, false, false, false, false, {}, false},
            {true,
             {{"id", 10}, {"scriptName", "abc"}, {"ssosb", true}},
             "Run script",
             true,
             true,
             true,
             true,
             "'abc'",
             true},
            {true, {{"id", 10}, {"scriptName", "abc"}}, "Run script", true, true, true, false, "'abc'", true},
            {true, {{"id", 10}}, "Run script", true, true, true, false, "Choose script", false},
            {true,
             {{"id", 660}, {"pinDesc", pin.toString()}},
             "Set IO pin value",
             true,
             false,
             false,
             false,
             pin.toString(),
             false},
            {true,
             {{"id", 1210}, {"paramNr", 20000}},
             "Set machine param",
             true,
             false,
             false,
             false,
             "Param number: 20000",
             false},
    };
    for (const Case &c : cases) {
        const QString key = c.output ? QStringLiteral("clicked") : QStringLiteral("text");
        // The record has to be in the store before the row is built, since the row is preset from
        // it while it is made.
        w->setJsonValue(c.output ? "outputs" : "inputs", QJsonObject{{key, c.rec}});
        QWidget *made
                = c.output ? f.makeOutputConfWidget(
                          key, w->getDelegate(), [](int, bool, ScriptNameAndLocation, IOPinDescriptor, int) {},
                          [](bool) {}, {"GuiEventScript", "IOPinDescVal", "Param", "void"}, &parent)
                           : f.makeInputConfWidget(
                                   key, w->getDelegate(), [](int, bool, IOSignalDescriptor, IOPinDescriptor, int) {},
                                   {"IOSigDescVal", "IOPinDescVal", "Param", "QString"}, &parent);
        auto *row = qobject_cast<InOutConfWidget *>(made);
        ASSERT_TRUE(row);
        // The record as compact JSON names the failing case in the messages.
        const QByteArray what = QJsonDocument(c.rec).toJson(QJsonDocument::Compact);
        EXPECT_EQ(row->currentText(), c.entry) << what.constData();
        // isHidden() tells whether a control was hidden explicitly. The row itself is not shown
        // here, so isVisible() would be false for every control and prove nothing.
        EXPECT_EQ(!row->chooseButton()->isHidden(), c.choose) << what.constData();
        EXPECT_EQ(!row->editButton()->isHidden(), c.edit) << what.constData();
        EXPECT_EQ(!row->stopCheckBox()->isHidden(), c.stop) << what.constData();
        EXPECT_EQ(row->stopCheckBox()->isChecked(), c.checked) << what.constData();
        EXPECT_EQ(row->chooseButton()->text(), c.text) << what.constData();
        EXPECT_EQ(row->chooseButton()->font().italic(), c.italic) << what.constData();
        EXPECT_EQ(row->chooseButton()->styleSheet().contains("blue"), c.italic) << what.constData();
        // Building a row must leave its record untouched, even one with the id 99999 that the list
        // does not offer.
        EXPECT_EQ(w->getJsonValue(c.output ? "outputs" : "inputs").toObject().value(key).toObject(), c.rec);
        delete row;
    }
    // Thirteen rows were built and none of them recorded a step: showing a binding is not an
    // operation.
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 0);
}

// The choose button asks for the target again: a new target is one undo step; a chooser closed
// without a choice leaves the target as it was and records nothing.
TEST_F(FactoryTest, ChooseButtonChangesTheTargetAsOneStepOrLeavesIt)
{
    // Replaces the fixture's widget with one that restores its binding records; without that, the
    // undo further down could not bring the first pin back.
    w = std::make_unique<RecordsWidget>();
    w->initJson();
    // An input pin: the setter asks as the widgets do, through the widget's pin chooser.
    const IOPinDescriptor first(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 2);
    w->setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"id", 530}, {"pinDesc", first.toString()}}}});
    IOPinDescriptor answer; // what the operator picks next; unset: the chooser is cancelled
    int asked = 0;
    auto *row = qobject_cast<InOutConfWidget *>(f.makeInputConfWidget(
            "text", w->getDelegate(),
            [&](int id, bool init, IOSignalDescriptor, IOPinDescriptor p, int) {
                // init false means the setter is to ask for a target, so an answer that is still
                // unset (negative pin number) plays the cancelled chooser. With init true the pin
                // passed in is simply written and nobody is asked.
                const bool cancelled = !init && answer.pinNr < 0;
                if (!init)
                    ++asked;
                const QString stored
                        = w->getJsonValue("inputs").toObject().value("text").toObject().value("pinDesc").toString();
                // Three outcomes: the given pin on init, the pin text already in the record after
                // a cancel, or else the new answer.
                const QString pinText = init ? p.toString() : cancelled ? stored : answer.toString();
                w->setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"id", id}, {"pinDesc", pinText}}}});
            },
            {"IOPinDescVal"}, &parent));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->chooseButton()->text(), first.toString());
    row->chooseButton()->click();
    // Only calls that ask are counted, so a further call with init true that puts the old pin back
    // would not show here.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 0);
    EXPECT_EQ(row->chooseButton()->text(), first.toString());

    const IOPinDescriptor second(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 5);
    // From now on the setter finds a valid answer, so the same click becomes a real change from
    // pin 2 to pin 5.
    answer = second;
    row->chooseButton()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(row->chooseButton()->text(), second.toString());
    // Still one step in total: the cancelled click before added none.
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(w->getJsonValue("inputs").toObject().value("text").toObject().value("pinDesc").toString(),
              first.toString());

    // A script output whose chooser gives back no name (cancelled): the old script is bound again.
    w->setJsonValue("outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10}, {"scriptName", "probe"}}}});
    QList<QPair<bool, QString>> calls;
    auto *out = qobject_cast<InOutConfWidget *>(f.makeOutputConfWidget(
            "clicked", w->getDelegate(),
            [&](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor, int) {
                calls.append({init, s.scriptName});
                // The name is written even when it is empty, so after the asking call the record
                // has lost "probe". Only the second call, with init true, brings it back.
                w->setJsonValue("outputs",
                                QJsonObject{{"clicked", QJsonObject{{"id", id}, {"scriptName", s.scriptName}}}});
            },
            [](bool) {}, {"GuiEventScript"}, &parent));
    ASSERT_TRUE(out);
    // The pin part has already used the history, so the size is compared with this value and not
    // with zero.
    const int before = GuiOperationsHistory::instance().size();
    out->chooseButton()->click();
    // The order matters: first the call that asks and returns no name, then the one that binds the
    // old script again.
    EXPECT_EQ(calls, (QList<QPair<bool, QString>>{{false, QString()}, {true, QStringLiteral("probe")}}));
    EXPECT_EQ(out->chooseButton()->text(), QStringLiteral("'probe'"));
    EXPECT_EQ(GuiOperationsHistory::instance().size(), before);
}

// The script's edit button opens the bound script's file; without a plain name it does nothing.
// The stop check box is one undo step through the flag's setter.
TEST_F(FactoryTest, ScriptRowOpensTheScriptAndSetsTheStopFlag)
{
    w = std::make_unique<RecordsWidget>();
    w->initJson();
    QList<bool> flags;
    // Builds a row from whatever record the store holds at that moment, so set "outputs" before
    // each call.
    const auto make = [&] {
        return qobject_cast<InOutConfWidget *>(f.makeOutputConfWidget(
                "clicked", w->getDelegate(), [](int, bool, ScriptNameAndLocation, IOPinDescriptor, int) {},
                [&](bool v) {
                    flags << v;
                    // QJsonObject is a value type: the objects read here are copies. The changed
                    // record therefore has to be put back into outputs, and outputs into the
                    // store, or the flag would be lost.
                    QJsonObject outputs = w->getJsonValue("outputs").toObject();
                    QJsonObject rec = outputs.value("clicked").toObject();
                    rec.insert("ssosb", v);
                    outputs.insert("clicked", rec);
                    w->setJsonValue("outputs", outputs);
                },
                {"GuiEventScript"}, &parent));
    };
    // A script binding and the file its edit button should ask to open. A record without a
    // location is treated like "screen"; one without a name, or with a path in the name such as
    // "../abc.py", opens nothing.
    struct Case
    {
        QJsonObject rec;
        QString path; // empty: nothing is opened
    };
    const Case cases[] = {
            {{{"id", 10}, {"scriptName", "abc.py"}, {"scriptLocation", "profile"}}, profileScriptPath("abc.py")},
            {{{"id", 10}, {"scriptName", "abc.py"}, {"scriptLocation", "screen"}}, screenScriptPath("abc.py")},
            {{{"id", 10}, {"scriptName", "abc.py"}}, screenScriptPath("abc.py")},
            {{{"id", 10}}, {}},
            {{{"id", 10}, {"scriptName", "../abc.py"}, {"scriptLocation", "profile"}}, {}},
    };
    for (const Case &c : cases) {
        w->setJsonValue("outputs", QJsonObject{{"clicked", c.rec}});
        InOutConfWidget *row = make();
        ASSERT_TRUE(row);
        QStringList opened;
        // The button only emits the path, so a list is enough to see it. Deleting the row at the
        // end of the pass drops the connection before opened goes out of scope.
        QObject::connect(row, &InOutConfWidget::showScriptEditor_SIG, [&](const QString &p) { opened << p; });
        row->editButton()->click();
        // Comparing whole lists also catches a signal sent twice, or one sent for a record that
        // should open nothing.
        EXPECT_EQ(opened, c.path.isEmpty() ? QStringList() : QStringList{c.path}) << c.path.toStdString();
        delete row;
    }

    w->setJsonValue("outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10}, {"scriptName", "abc"}}}});
    InOutConfWidget *row = make();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->stopCheckBox()->isChecked());
    // The row gets a real size and is shown, because both the picture and the mouse click below
    // depend on its laid-out geometry.
    row->resize(320, row->sizeHint().height());
    row->show();
    // The row's picture, for a person to look at.
    EXPECT_TRUE(row->grab().save(testutil::artefactPath(QStringLiteral("binding-row.png"))));
    // A real click goes through the check box's own toggling, which must reach the flag's setter
    // exactly once.
    QTest::mouseClick(row->stopCheckBox(), Qt::LeftButton, {}, row->stopCheckBox()->rect().center());
    EXPECT_EQ(flags, QList<bool>{true});
    EXPECT_TRUE(w->getJsonValue("outputs").toObject().value("clicked").toObject().value("ssosb").toBool());
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    GuiOperationsHistory::instance().undo();
    // The record had no "ssosb" before the click, and a missing value reads as false, so this
    // holds once undo has brought the old record back.
    EXPECT_FALSE(w->getJsonValue("outputs").toObject().value("clicked").toObject().value("ssosb").toBool());
}

} // namespace
