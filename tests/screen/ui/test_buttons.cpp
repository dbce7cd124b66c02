// The push and tool buttons: their keys and defaults, their event outputs (which fire only from
// the mouse handlers), and the script names a screen file may give them.
#include "screen/label.h"
#include "screen/pushbutton.h"
#include "screen/toolbutton.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "scripting/guipythonactions.h"
#include "widgetsrig.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each button class the type name and default caption expected in its JSON, so that one test
// body serves both classes. The general template has no definition, so a class added to
// ButtonTypes needs its own specialization before the tests compile.
template<class B>
struct ButtonTraits;
template<>
struct ButtonTraits<PushButton>
{
    static constexpr const char *type = "PushButton";
    static constexpr const char *text = "Push Button";
};
template<>
struct ButtonTraits<ToolButton>
{
    static constexpr const char *type = "ToolButton";
    static constexpr const char *text = "Tool Button";
};

template<class B>
class ButtonTest : public DetachedWidgetsTest
{
protected:
    // Runs before a test makes its spies: QSignalSpy records arguments as QVariants, and the
    // script tests read a GuiEventScript back out of them.
    void SetUp() override
    {
        DetachedWidgetsTest::SetUp();
        registerGuiPythonActionsMetaTypes();
    }
    // The button is shown at a fixed 80 by 30, so QTest's default position, the centre, hits it,
    // and a test can choose a point that is surely outside.
    std::unique_ptr<B> make()
    {
        auto b = std::make_unique<B>();
        b->initJson();
        b->resize(80, 30);
        b->show();
        return b;
    }
    // Holds just the type, a text and the given outputs, so the other keys take their load
    // defaults and a test names only the records it is about.
    static QJsonObject withOutputs(const QJsonObject &outputs)
    {
        return QJsonObject{{"typeStr", ButtonTraits<B>::type}, {"text", "t"}, {"outputs", outputs}};
    }
    // Both members are signals in spite of their ending, as QSignalSpy accepts nothing else. A spy
    // can be neither copied nor moved; returning it straight from the expression builds it in the
    // caller, which a named local would not allow. It counts from its creation, so a test takes it
    // before the action.
    QSignalSpy scripts() { return QSignalSpy(adapter.get(), &EngineUiAdapter::engine_runGuiPythonAction_SLOT); }
    QSignalSpy starts() { return QSignalSpy(adapter.get(), &EngineUiAdapter::engine_startTrajFromGUI_SLOT); }
};

using ButtonTypes = ::testing::Types<PushButton, ToolButton>;
TYPED_TEST_SUITE(ButtonTest, ButtonTypes);

TYPED_TEST(ButtonTest, NewButtonKeysAndLoadDefaults)
{
    // The fixture's base depends on the type parameter, so its members are reached through this->
    // in typed tests.
    auto b = this->make();
    const QString type = QString::fromLatin1(ButtonTraits<TypeParam>::type);
    QJsonObject j = b->toJson();
    EXPECT_EQ(j.value("typeStr").toString(), type);
    // The number 1 needs an id map without earlier buttons of this type.
    EXPECT_EQ(j.value("id").toString(), type + QStringLiteral("_1"));
    EXPECT_EQ(j.value("text").toString(), QString::fromLatin1(ButtonTraits<TypeParam>::text));
    EXPECT_EQ(j.value("display format").toString(), QString());
    EXPECT_EQ(j.value("font").toString(), b->QWidget::font().toString());
    EXPECT_EQ(j.value("icon").toString(), ButtonWidgetCore::encodeIcon(QIcon()));
    EXPECT_EQ(j.value("icon width").toInt(), b->iconSize().width());
    EXPECT_EQ(j.value("icon height").toInt(), b->iconSize().height());
    // A new button writes no binding records; a load creates them, even from an object that has
    // none, as the second half shows.
    EXPECT_FALSE(j.contains("inputs"));
    EXPECT_FALSE(j.contains("outputs"));

    // Loaded without its keys: empty text, icon size 0, and every binding record written whole.
    b->fromJson(QJsonObject{{"typeStr", type}, {"unknown", "kept?"}});
    j = b->toJson();
    // The qualified call reads what Qt displays, while toJson gives what is stored; the two can
    // differ.
    EXPECT_EQ(b->QAbstractButton::text(), QString());
    EXPECT_EQ(b->iconSize(), QSize(0, 0));
    // The fallback of -1 tells a stored 0 from a missing key, which would otherwise read as 0 too.
    // The id and script name checks below use the same means.
    EXPECT_EQ(j.value("icon width").toInt(-1), 0);
    EXPECT_EQ(j.value("inputs").toObject().value("text").toObject().value("paramNr").toInt(), -1);
    for (const char *event : {"clicked", "pressed", "released"}) {
        const QJsonObject rec = j.value("outputs").toObject().value(event).toObject();
        EXPECT_EQ(rec.value("id").toInt(-1), 0) << event;
        EXPECT_EQ(rec.value("scriptName").toString("x"), QString()) << event;
        EXPECT_EQ(rec.value("scriptLocation").toString(), QStringLiteral("profile")) << event;
        EXPECT_EQ(rec.value("pinDesc").toString(), bindingkeys::unsetPinText()) << event;
        EXPECT_EQ(rec.value("paramNr").toInt(), -1) << event;
        // Compared as a JSON value because toBool() would also give false for a missing key.
        EXPECT_EQ(rec.value("ssosb"), QJsonValue(false)) << event;
    }
}

TYPED_TEST(ButtonTest, SettersStoreOnlyWhenAskedAndBoundValuesGoThroughTheFormat)
{
    auto b = this->make();
    // With false, the text is displayed but not stored, so the JSON still holds the default
    // caption.
    b->setText(QStringLiteral("script's"), false);
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("script's"));
    EXPECT_EQ(b->toJson().value("text").toString(), QString::fromLatin1(ButtonTraits<TypeParam>::text));
    b->setIconWidth(40);
    EXPECT_EQ(b->iconSize().width(), 40);
    EXPECT_EQ(b->toJson().value("icon width").toInt(), 40);
    QFont f = b->QWidget::font();
    f.setPointSize(23);
    b->setFont(f);
    // "Sans,x,y" is not a font description that Qt can parse, so the load leaves the 23 point font
    // in place.
    b->fromJson(QJsonObject{{"typeStr", ButtonTraits<TypeParam>::type}, {"font", "Sans,x,y"}});
    EXPECT_EQ(b->QWidget::font().pointSize(), 23);

    // The text input is bound to id 20, so at load the formatted engine value replaces "design" on
    // the button.
    b->fromJson(QJsonObject{{"typeStr", ButtonTraits<TypeParam>::type},
                            {"text", "design"},
                            {"display format", "%d rpm"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 20}}}}}});
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("0 rpm")); // the current value, at load
    // A new format does not redraw the value already shown: "0 rpm" stays until 1200 arrives and
    // becomes "S1200".
    b->setDisplayFormat(QStringLiteral("S%d"));
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("0 rpm"));
    // getIntSignal returns a pointer to the member signal for the id, so this emits the very
    // signal that the binding listens to.
    Q_EMIT(this->adapter.get()->*EngineUiAdapter::getIntSignal(20))(1200);
    QCoreApplication::processEvents();
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("S1200"));
    // Bound values change the display alone; saving the screen keeps the designed text.
    EXPECT_EQ(b->toJson().value("text").toString(), QStringLiteral("design"));

    // A new icon is stored as what the button holds, and comes back.
    QPixmap px(8, 8);
    px.fill(Qt::blue);
    b->setIcon(QIcon(px));
    const QString icon = b->toJson().value("icon").toString();
    TypeParam other;
    other.initJson();
    // The second button must encode the loaded icon to the same string, so loading and saving
    // again does not alter the file.
    other.fromJson(QJsonObject{{"typeStr", ButtonTraits<TypeParam>::type}, {"icon", icon}});
    EXPECT_FALSE(other.QAbstractButton::icon().isNull());
    EXPECT_EQ(other.toJson().value("icon").toString(), icon);
}

// A format of literal text and "%%" alone shows that text for every bound value.
TYPED_TEST(ButtonTest, PercentOnlyFormatShowsItsTextForEveryValue)
{
    auto b = this->make();
    b->fromJson(QJsonObject{{"typeStr", ButtonTraits<TypeParam>::type},
                            {"display format", "Feed 100%%"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 20}}}}}});
    // The format has no place for the 7, so the value is ignored and "%%" comes out as a single
    // percent sign.
    Q_EMIT(this->adapter.get()->*EngineUiAdapter::getIntSignal(20))(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("Feed 100%"));
    b->setDisplayFormat(QStringLiteral("%%"));
    // The integer, the double and the string forms of setTextInput each have to cope with a format
    // that takes no argument.
    b->setTextInput(5);
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("%"));
    b->setTextInput(2.5);
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("%"));
    b->setTextInput(QStringLiteral("abc"));
    EXPECT_EQ(b->QAbstractButton::text(), QStringLiteral("%"));
}

TYPED_TEST(ButtonTest, MouseHandlersFireTheEventsInOrder)
{
    auto b = this->make();
    QStringList order;
    QObject::connect(b.get(), &TypeParam::pressed_SIG, [&] { order << "pressed"; });
    QObject::connect(b.get(), &TypeParam::released_SIG, [&] { order << "released"; });
    QObject::connect(b.get(), &TypeParam::clicked_SIG, [&] { order << "clicked"; });

    QTest::mousePress(b.get(), Qt::LeftButton);
    EXPECT_EQ(order, QStringList({"pressed"}));
    QTest::mouseRelease(b.get(), Qt::LeftButton);
    // The release emits released before clicked, so an output on released runs ahead of one on
    // clicked.
    EXPECT_EQ(order, QStringList({"pressed", "released", "clicked"}));

    // A right button, and a release far outside the button, fire all three too.
    order.clear();
    // Qt's own clicked() needs the left button and a release inside the widget; the _SIG signals
    // need neither.
    QTest::mousePress(b.get(), Qt::RightButton);
    QTest::mouseRelease(b.get(), Qt::RightButton, Qt::NoModifier, QPoint(500, 500));
    EXPECT_EQ(order, QStringList({"pressed", "released", "clicked"}));

    // Keyboard activation and a programmatic click fire none.
    order.clear();
    b->setFocus();
    // Space and click() make QAbstractButton emit its own clicked(), so outputs connected to that
    // signal instead of clicked_SIG would fire here.
    QTest::keyClick(b.get(), Qt::Key_Space);
    b->click();
    b->animateClick(0);
    // animateClick lets the button go from a timer, so the events need time to run before the
    // check.
    QTest::qWait(20);
    EXPECT_TRUE(order.isEmpty()) << qPrintable(order.join(','));
}

TYPED_TEST(ButtonTest, TriggerOutputsFireOncePerEventAndOnlyFromTheMouse)
{
    auto b = this->make();
    auto starts = this->starts();
    // A script name in the file is dropped for a trigger id; bound twice, one connection.
    b->fromJson(this->withOutputs(
            {{"released", QJsonObject{{"id", 20}, {"scriptName", "x"}, {"scriptLocation", "screen"}}}}));
    // Binds the same event to the same id again; a second connection would make the count after
    // the release 2 instead of 1.
    b->setReleasedOutput(20, true, ScriptNameAndLocation(), IOPinDescriptor(), -1);
    const QJsonObject rec = b->toJson().value("outputs").toObject().value("released").toObject();
    EXPECT_EQ(rec.value("scriptName").toString("?"), QString());
    EXPECT_EQ(rec.value("scriptLocation").toString(), QStringLiteral("profile"));

    QTest::mousePress(b.get(), Qt::LeftButton);
    // The output belongs to released, so the press sends nothing.
    EXPECT_EQ(starts.count(), 0);
    QTest::mouseRelease(b.get(), Qt::LeftButton);
    EXPECT_EQ(starts.count(), 1);

    // Whatever the program, the editor or a script does to the button fires nothing.
    b->click();
    b->setText(QStringLiteral("x"));
    b->setTextInput(5);
    b->fromJson(b->toJson());
    EXPECT_EQ(starts.count(), 1);
    // The reload above bound the output again, yet the count goes from 1 to 2 and not to 3: still
    // one connection.
    QTest::mouseClick(b.get(), Qt::LeftButton);
    EXPECT_EQ(starts.count(), 2);
}

TYPED_TEST(ButtonTest, IdsButtonsDoNotServeAreKeptAndDoNothing)
{
    auto b = this->make();
    auto scripts = this->scripts();
    auto starts = this->starts();
    b->fromJson(this->withOutputs({{"clicked", QJsonObject{{"id", 660}, {"pinDesc", "IP;0;dig;out;3"}}},
                                   {"pressed", QJsonObject{{"id", 1210}, {"paramNr", 100}}},
                                   {"released", QJsonObject{{"id", 12345}}}}));
    // The ids survive a load and save, but the pin and the parameter that came with them fall back
    // to unset and -1.
    const QJsonObject outputs = b->toJson().value("outputs").toObject();
    EXPECT_EQ(outputs.value("clicked").toObject().value("id").toInt(), 660);
    EXPECT_EQ(outputs.value("clicked").toObject().value("pinDesc").toString(), bindingkeys::unsetPinText());
    EXPECT_EQ(outputs.value("pressed").toObject().value("id").toInt(), 1210);
    EXPECT_EQ(outputs.value("pressed").toObject().value("paramNr").toInt(), -1);
    EXPECT_EQ(outputs.value("released").toObject().value("id").toInt(), 12345);
    EXPECT_FALSE(b->clickedOutput().isConnected());
    EXPECT_FALSE(b->pressedOutput().isConnected());
    EXPECT_FALSE(b->releasedOutput().isConnected());
    QTest::mouseClick(b.get(), Qt::LeftButton);
    // The sum is zero only if neither spy saw a signal.
    EXPECT_EQ(scripts.count() + starts.count(), 0);
}

TYPED_TEST(ButtonTest, ScriptOutputSendsTheEventAndScriptReadWhenItFires)
{
    auto b = this->make();
    auto scripts = this->scripts();
    // No "scriptLocation": the screen's scripts folder.
    b->fromJson(this->withOutputs(
            {{"pressed", QJsonObject{{"id", 10}, {"scriptName", "probe"}}},
             {"clicked",
              QJsonObject{{"id", 10}, {"scriptName", "count"}, {"scriptLocation", "profile"}, {"ssosb", true}}}}));
    // A record present without a location means Screen, whereas a record absent from the file is
    // written out as "profile", as NewButtonKeysAndLoadDefaults checks.
    EXPECT_EQ(b->pressedOutput().getScript().location, Screen);
    EXPECT_TRUE(b->clickedOutput().getSsosb());
    QTest::mousePress(b.get(), Qt::LeftButton);
    ASSERT_EQ(scripts.count(), 1);
    const QString id = b->getId();
    auto request = qvariant_cast<GuiEventScript>(scripts.takeFirst().at(0));
    // The key is the event's number, a colon and the widget's id: 1 for pressed, and 3 for clicked
    // below.
    EXPECT_EQ(request.eventKey, QStringLiteral("1:") + id);
    // Only the end is compared because the screen's scripts folder comes before the name; the
    // profile script below is sent as the bare "count.py".
    EXPECT_TRUE(request.scriptPath.endsWith(QStringLiteral("probe.py"))) << qPrintable(request.scriptPath);
    QTest::mouseRelease(b.get(), Qt::LeftButton);
    // takeFirst removed the pressed request, so this one is clicked's; released has no script.
    ASSERT_EQ(scripts.count(), 1);
    request = qvariant_cast<GuiEventScript>(scripts.takeFirst().at(0));
    EXPECT_EQ(request.eventKey, QStringLiteral("3:") + id);
    EXPECT_EQ(request.scriptPath, QStringLiteral("count.py"));
    EXPECT_TRUE(request.stoppedByStopBtn); // the binding's "ssosb"
    // The program, the keyboard and a reload start no script.
    b->click();
    b->setFocus();
    QTest::keyClick(b.get(), Qt::Key_Space);
    b->setTextInput(QStringLiteral("v"));
    b->fromJson(b->toJson());
    EXPECT_EQ(scripts.count(), 0);

    // A renamed widget's next request carries its new id, without rebinding.
    ASSERT_TRUE(b->setId(QStringLiteral("Renamed"), true));
    b->setClickedSsosb(false);
    // The fallback of true makes a missing key fail the check.
    EXPECT_FALSE(b->toJson().value("outputs").toObject().value("clicked").toObject().value("ssosb").toBool(true));
    // A release without a press is enough for clicked, and it leaves the script bound to pressed
    // out of the count.
    QTest::mouseRelease(b.get(), Qt::LeftButton);
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(qvariant_cast<GuiEventScript>(scripts.takeFirst().at(0)).eventKey, QStringLiteral("3:Renamed"));
}

TYPED_TEST(ButtonTest, ScriptNamesFromAFileMustBeOnePlainFileName)
{
    // Parent steps, both kinds of slash, a drive colon, names made of dots alone, and a control
    // character: the last entry contains a real tab.
    const char *refused[] = {"../escape", "sub/dir", "sub\\dir", "C:evil", "..", ".", "tab\there"};
    for (const char *name : refused) {
        auto b = this->make();
        auto scripts = this->scripts();
        b->fromJson(this->withOutputs(
                {{"clicked", QJsonObject{{"id", 10}, {"scriptName", name}, {"scriptLocation", "profile"}}}}));
        // A refused name leaves the output unconnected and is stored as empty, so it does not
        // return with the next save.
        EXPECT_FALSE(b->clickedOutput().isConnected()) << name;
        EXPECT_EQ(b->toJson().value("outputs").toObject().value("clicked").toObject().value("scriptName").toString("?"),
                  QString())
                << name;
        QTest::mouseClick(b.get(), Qt::LeftButton);
        EXPECT_EQ(scripts.count(), 0) << name;
        WidgetBase::clearIdMap();
    }
    // Spaces and inner dots are allowed: "a..b" contains two dots but is not the name "..".
    for (const char *name : {"probe", "my.probe", "Werkzeug wechseln", "a..b"})
        EXPECT_TRUE(WidgetBase::isPlainScriptName(QString::fromUtf8(name))) << name;
}

TEST_F(DetachedWidgetsTest, ToolButtonStyleLoadsAsANumberQtKnows)
{
    ToolButton b;
    b.initJson();
    EXPECT_EQ(b.toJson().value("tool button style").toInt(-1), 0);
    // Numbers from 0 to 4 are styles Qt defines; 5 and -1 fall outside and load as 0, as does the
    // string "3", which is not a number. 1e300 does not fit an int, so the range has to be settled
    // before any conversion.
    const struct
    {
        QJsonValue stored;
        int style;
    } cases[] = {{QJsonValue(), 0}, {3, 3}, {"3", 0}, {4, 4}, {5, 0}, {-1, 0}, {1e300, 0}};
    // One button serves all rows, so "3" after 3 and 5 after 4 show that a bad value resets the
    // style to 0 and does not keep the previous one.
    for (const auto &c : cases) {
        QJsonObject j{{"typeStr", "ToolButton"}};
        if (!c.stored.isUndefined())
            j.insert("tool button style", c.stored);
        b.fromJson(j);
        EXPECT_EQ(int(b.toolButtonStyle()), c.style);
        // The corrected style is what gets saved, not the value from the file.
        EXPECT_EQ(b.toJson().value("tool button style").toInt(-1), c.style);
    }
}

} // namespace

namespace {

// Keeps row order and repeated captions, since the test compares sequences and counts
// "classLabel".
QStringList captions(const QList<EditorRow> &rows)
{
    QStringList out;
    for (const EditorRow &r : rows)
        out << r.first;
    return out;
}

TEST_F(DetachedWidgetsTest, EditorRowsFollowTheCommonOnesOnceEach)
{
    const TableWidgetsFactory factory;
    QWidget parent;
    PushButton push;
    push.initJson();
    ToolButton tool;
    tool.initJson();
    Label label;
    label.initJson();
    const QStringList buttonOwn = {"text", "display format", "font", "icon", "icon width", "icon height"};
    // Kept apart from buttonOwn because the tool button's style row stands between the two groups.
    const QStringList buttonBindings = {"Input: text", "Output: clicked", "Output: pressed", "Output: released"};
    const struct
    {
        WidgetBase *widget;
        QString header;
        QStringList own;
    } table[] = {
            {&push, "PushButton", buttonOwn + buttonBindings},
            {&tool, "ToolButton", buttonOwn + QStringList{"tool button style"} + buttonBindings},
            {&label,
             "Label",
             {"text", "display format", "font", "word wrap", "horizontal alignment", "vertical alignment", "pixmap",
              "scale mode", "Input: text"}},
    };
    for (const auto &row : table) {
        const QStringList all = captions(row.widget->getEditorRows(factory, &parent));
        // The qualified call skips the virtual override and gives the common rows alone, for the
        // same widget.
        const QStringList common
                = captions(static_cast<WidgetBase *>(row.widget)->WidgetBase::getEditorRows(factory, &parent));
        // Stops here if the widget adds no row, before the list is split at common.size().
        ASSERT_GE(all.size(), common.size() + 1);
        EXPECT_EQ(all.mid(0, common.size()), common);
        // One heads the common rows and one the widget's own, so a class that added the common
        // rows twice would show more.
        EXPECT_EQ(all.count("classLabel"), 2);
        EXPECT_EQ(all.mid(common.size()), QStringList{"classLabel"} + row.own) << qPrintable(row.header);
    }
}

} // namespace
