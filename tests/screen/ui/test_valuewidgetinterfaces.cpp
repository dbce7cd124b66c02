// The meta-object interfaces of the frame, the tab page and the value, text and state widgets:
// the signals and slots each class declares, in order, with their argument names, and the class
// names each answers in a cast by name. Scripts and the screen's attribute access reach these
// by name and by index.
#include "screen/engineuiadapter.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "valuewidgettestutil.h"

#include <QMetaMethod>
#include <gtest/gtest.h>
#include <memory>

namespace valuewidgetinterfacetest {

// Runs from methodOffset() to methodCount(), so methods inherited from a base are left out and the
// list holds what the class itself declares, in index order. An entry reads like "signal
// titleChanged_SIG(int,QString) nr,v" or "setTitle(QString) data", so a failed comparison shows
// the difference as text.
QStringList ownMethods(const QMetaObject &meta)
{
    QStringList list;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        // A public slot gets neither prefix nor suffix. A slot that became protected or private
        // would gain " (not public)" and fail the comparison, as no expected text carries it.
        list << QStringLiteral("%1%2 %3%4")
                        .arg(m.methodType() == QMetaMethod::Signal ? "signal " : "")
                        .arg(QString::fromLatin1(m.methodSignature()))
                        .arg(names.join(','))
                        .arg(m.access() == QMetaMethod::Public ? "" : " (not public)");
    }
    return list;
}

// The two forms of a setter.
QStringList setter(const QString &name, const QString &type)
{
    // Qt's moc registers a slot with a default argument twice, in full first and then without that
    // argument, so the order here matters. For setTitle and QString this gives
    // "setTitle(QString,bool) data,toJson" and then "setTitle(QString) data".
    return {QStringLiteral("%1(%2,bool) data,toJson").arg(name, type), QStringLiteral("%1(%2) data").arg(name, type)};
}

// Overloads are separate methods with indexes of their own, so the types must be listed in the
// order the class declares them.
QStringList typedInputs(const QString &name, const QStringList &types)
{
    QStringList list;
    for (const QString &t : types)
        list << QStringLiteral("%1(%2) data").arg(name, t);
    return list;
}

// The two lists differ in more than QString: double comes first here but after float in the text
// list. Sorting or merging them would break the comparison by index order.
const QStringList kValueTypes = {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"};
const QStringList kTextTypes = {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"};

struct Interface
{
    const char *className;
    // Returns a new object without a parent, which the test then owns. It is called inside the
    // loop, so the objects of two rows do not exist at the same time.
    std::function<QObject *()> make;
    QStringList methods;
    QStringList casts; // names answered besides the class's own, each with its part
};

// Seven setters in two forms make fourteen methods, used by the Dial and Slider rows. Since
// ownMethods leaves out inherited methods, their place in the Dial row means that Dial declares
// them itself; moving them into a common QObject base would change both rows.
QStringList sliderSetters()
{
    return setter("setValue", "double") + setter("setMinimum", "int") + setter("setMaximum", "int")
           + setter("setSingleStep", "int") + setter("setPageStep", "int") + setter("setInvertedAppearance", "bool")
           + setter("setInvertedControls", "bool");
}

class InterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        adapter = std::make_unique<EngineUiAdapter>(nullptr, nullptr);
        InputBinding::useAdapter(adapter.get());
    }
    void TearDown() override
    {
        // InputBinding was given a raw pointer, so it is withdrawn before the adapter behind it is
        // destroyed. Widgets local to a test body are already gone here, because the body returns
        // before TearDown runs.
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        WidgetBase::clearIdMap();
    }
    std::unique_ptr<EngineUiAdapter> adapter;
};

TEST_F(InterfaceTest, SignalsSlotsAndCastsOfEachClass)
{
    const Interface interfaces[] = {
            {"Frame",
             [] { return new Frame; },
             QStringList{"fromJson(QJsonObject) json"} + setter("setShadow", "QFrame::Shadow")
                     + setter("setShape", "QFrame::Shape") + setter("setLineWidth", "int")
                     + setter("setMidLineWidth", "int"),
             {"LayoutContainer"}},
            {"TabWidgetFrame",
             [] { return new TabWidgetFrame; },
             QStringList{"signal titleChanged_SIG(int,QString) nr,v"} + setter("setTitle", "QString"),
             {"Frame", "LayoutContainer"}},
            {"ProgressBar",
             [] { return new ProgressBar; },
             setter("setTextVisible", "bool") + setter("setOrientation", "Qt::Orientation")
                     + setter("setInvertedAppearance", "bool") + setter("setDisplayFormat", "QString")
                     + setter("setValue", "double") + setter("setMinimum", "int") + setter("setMaximum", "int")
                     + typedInputs("setValueInput", kValueTypes),
             {"WidgetBase", "FormatAdd<QProgressBar>"}},
            {"Dial",
             [] { return new Dial; },
             setter("setWrapping", "bool") + setter("setNotchesVisible", "bool") + setter("setNotchTarget", "double")
                     + sliderSetters() + typedInputs("setValueInput", kValueTypes),
             {"WidgetBase"}},
            {"Slider",
             [] { return new valuewidgettest::TestSlider; },
             sliderSetters() + typedInputs("setValueInput", kValueTypes),
             {"WidgetBase"}},
            {"LineEdit",
             [] { return new LineEdit; },
             setter("setText", "QString") + setter("setDisplayFormat", "QString") + setter("setFont", "QFont")
                     + setter("setHorizontalAlignment", "Qt::Alignment")
                     + setter("setVerticalAlignment", "Qt::Alignment") + setter("setReadOnly", "bool")
                     + typedInputs("setTextInput", kTextTypes),
             {"WidgetBase", "FormatAdd<QLineEdit>"}},
            {"CheckBox",
             [] { return new CheckBox; },
             setter("setText", "QString") + setter("setCheckboxState", "bool") + setter("setDisplayFormat", "QString")
                     + setter("setFont", "QFont")
                     + typedInputs("setCheckboxStateInput", QStringList{"bool"} + kTextTypes)
                     + typedInputs("setTextInput", kTextTypes),
             {"WidgetBase", "FormatAdd<QCheckBox>"}},
    };
    for (const Interface &i : interfaces) {
        SCOPED_TRACE(i.className);
        std::unique_ptr<QObject> object(i.make());
        // The slider is reached through a class of its own in the screens; its meta-object is
        // the one above that class.
        const QMetaObject *meta = object->metaObject();
        // Stops at the first step when the object's own class has the wanted name. A name found
        // nowhere in the chain leaves null, which the assertion below catches before the pointer
        // is used.
        while (meta && QLatin1String(meta->className()) != QLatin1String(i.className))
            meta = meta->superClass();
        ASSERT_TRUE(meta);
        EXPECT_EQ(ownMethods(*meta), i.methods);
        // The cast to the object's own class gives the same address as the QObject, because moc
        // requires QObject to be the first base. An empty name must match no class at all.
        EXPECT_EQ(object->qt_metacast(i.className), static_cast<void *>(object.get()));
        EXPECT_EQ(object->qt_metacast(""), nullptr);
        auto *base = dynamic_cast<WidgetBase *>(object.get());
        ASSERT_TRUE(base);
        for (const QString &name : i.casts) {
            // qt_metacast returns an untyped pointer that callers convert directly to the
            // requested type, so it must already point at the right base subobject and not merely
            // at the object. Names that reach no branch below, such as Frame for the tab page or
            // FormatAdd<QProgressBar>, are checked for being non-null alone.
            void *part = object->qt_metacast(name.toLatin1().constData());
            ASSERT_TRUE(part) << qPrintable(name);
            if (name == QLatin1String("WidgetBase")) {
                EXPECT_EQ(part, static_cast<void *>(base));
            } else if (name == QLatin1String("LayoutContainer")) {
                EXPECT_EQ(part, static_cast<void *>(dynamic_cast<LayoutContainer *>(base)));
            } else if (auto *edit = qobject_cast<LineEdit *>(object.get())) {
                EXPECT_EQ(part, static_cast<void *>(static_cast<FormatAdd<QLineEdit> *>(edit)));
            } else if (auto *box = qobject_cast<CheckBox *>(object.get())) {
                EXPECT_EQ(part, static_cast<void *>(static_cast<FormatAdd<QCheckBox> *>(box)));
            }
        }
    }
}

TEST_F(InterfaceTest, SlotsInvokedByNameWriteTheStoreInTheirShortForm)
{
    Dial dial;
    dial.initJson();
    // invokeMethod chooses the slot by name and argument types, so one argument finds the short
    // form, where toJson takes its default. The control shows 12 while the store keeps 12.5.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dial, "setValue", Q_ARG(double, 12.5)));
    EXPECT_EQ(dial.value(), 12);
    EXPECT_EQ(dial.getJsonValue("value").toDouble(), 12.5);
    // With toJson false the control moves to 30, but the store still holds the 12.5 of the call
    // before.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dial, "setValue", Q_ARG(double, 30.0), Q_ARG(bool, false)));
    EXPECT_EQ(dial.value(), 30);
    EXPECT_EQ(dial.getJsonValue("value").toDouble(), 12.5);

    // Frame's load slot runs the most derived load: a tab page invoked through it takes its title.
    TabWidgetFrame page;
    page.initJson();
    // The lookup needs the normalised signature, without spaces or parameter names, and gives -1
    // if there is no such slot. The index counts from the root of the class chain, so it can be
    // passed to method() as it is.
    const int index = Frame::staticMetaObject.indexOfSlot("fromJson(QJsonObject)");
    ASSERT_GE(index, 0);
    const QJsonObject description{{"title", "Jog"}};
    ASSERT_TRUE(Frame::staticMetaObject.method(index).invoke(&page, Q_ARG(QJsonObject, description)));
    EXPECT_EQ(page.getTitle(), QStringLiteral("Jog"));

    CheckBox box;
    box.initJson();
    // The QString argument picks the text overload among the typed ones. The box is then checked
    // while the store keeps the false that initJson wrote, since an input does not write it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&box, "setCheckboxStateInput", Q_ARG(QString, QStringLiteral("active"))));
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(box.getJsonValue("checkbox state").toBool());
}

} // namespace valuewidgetinterfacetest

namespace valuewidgetinterfacetest {

// Builds the editor rows of a freshly initialised widget and compares the captions of its own
// part, in order. An input or output has a row of its own after the properties, so a new property,
// input or output needs an entry here at the right place.
TEST_F(InterfaceTest, EditorRowsFollowTheCommonOnesInTheirOrder)
{
    struct Case
    {
        std::function<WidgetBase *()> make;
        QStringList rows; // after the common rows
    };
    const Case cases[] = {
            {[] { return new ProgressBar; },
             {"classLabel", "text visible", "orientation", "inverted appearance", "display format", "value", "minimum",
              "maximum", "Input: value"}},
            {[] { return new Dial; },
             {"classLabel", "wrapping", "notches visible", "notch target", "value", "minimum", "maximum", "single step",
              "page step", "inverted appearance", "inverted controls", "Input: value", "Output: valueChanged"}},
            {[] { return new valuewidgettest::TestSlider; },
             {"classLabel", "value", "minimum", "maximum", "single step", "page step", "inverted appearance",
              "inverted controls", "Input: value", "Output: valueChanged"}},
            {[] { return new LineEdit; },
             {"classLabel", "text", "display format", "font", "horizontal alignment", "vertical alignment", "read only",
              "Input: text", "Output: returnPressed"}},
            {[] { return new CheckBox; },
             {"classLabel", "text", "checkbox state", "display format", "font", "Input: checkbox state", "Input: text",
              "Output: stateChanged"}},
    };
    TableWidgetsFactory factory;
    QWidget parent;
    for (const Case &c : cases) {
        std::unique_ptr<WidgetBase> w(c.make());
        w->initJson();
        const QList<EditorRow> rows = w->getEditorRows(factory, &parent);
        QStringList captions;
        for (const EditorRow &r : rows)
            captions << r.first;
        SCOPED_TRACE(w->getId().toStdString());
        // Rows before the last classLabel are the common ones, and a classLabel among them is
        // passed over because the search runs from the end. The comparison then covers that label
        // and all that follows, so an extra row at the end fails too.
        const int own = captions.lastIndexOf(QStringLiteral("classLabel"));
        EXPECT_EQ(captions.mid(own), c.rows);
        for (const EditorRow &r : rows)
            EXPECT_TRUE(r.second) << qPrintable(r.first);
    }
}

} // namespace valuewidgetinterfacetest
