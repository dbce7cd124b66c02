// The meta-object interfaces of the label, the buttons, the Python console and the IO controls:
// the methods each class declares, in index order with their normalised signatures, kinds, access
// and parameter names, the names its cast answers, and calls by name through them.
#include "screen/analogiocontrol.h"
#include "screen/digitaliocontrol.h"
#include "screen/label.h"
#include "screen/pixmapscalinglabel.h"
#include "screen/pushbutton.h"
#include "screen/pythonconsole.h"
#include "screen/toolbutton.h"
#include "widgetsrig.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// "s:" a signal, "p:" a private slot, otherwise a public slot; then the signature and, after a
// space, the parameter names.
QStringList ownMethods(const QMetaObject &mo)
{
    QStringList out;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        QString prefix;
        if (m.methodType() == QMetaMethod::Signal)
            prefix = QStringLiteral("s:");
        else if (m.access() == QMetaMethod::Private)
            prefix = QStringLiteral("p:");
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        out << prefix + QString::fromLatin1(m.methodSignature()) + QLatin1Char(' ') + names.join(QLatin1Char(','));
    }
    return out;
}

QStringList pairs(const QString &name, const QString &type)
{
    return {name + "(" + type + ",bool) data,toJson", name + "(" + type + ") data"};
}

QStringList inputs(const QString &name, const QStringList &types)
{
    QStringList out;
    for (const QString &t : types)
        out << name + "(" + t + ") data";
    return out;
}

const QStringList kTextTypes = {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"};

QStringList buttonMethods(bool tool)
{
    QStringList m = {"s:pressed_SIG() ", "s:clicked_SIG() ", "s:released_SIG() "};
    m << pairs("setText", "QString") << pairs("setDisplayFormat", "QString") << pairs("setFont", "QFont")
      << pairs("setIcon", "QIcon") << pairs("setIconWidth", "int") << pairs("setIconHeight", "int");
    if (tool)
        m << pairs("setToolButtonStyle", "Qt::ToolButtonStyle");
    return m << inputs("setTextInput", kTextTypes);
}

QStringList ioControlMethods(bool analog)
{
    QStringList m = pairs("setText", "QString");
    if (analog)
        m << pairs("setDisplayFormat", "QString") << pairs("setValue", "double");
    else
        m << pairs("setState", "bool") << pairs("setDisplayFormat", "QString");
    m << pairs("setClickable", "bool") << pairs("setColor", "QColor");
    if (analog)
        m << pairs("setMaximum", "int");
    m << inputs("setTextInput", kTextTypes);
    if (analog)
        return m << inputs("setValueInput", {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"});
    return m << inputs("setStateInput",
                       {"bool", "QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"});
}

TEST_F(DetachedWidgetsTest, DeclaredMethodsInIndexOrder)
{
    QStringList label = {"fromJson(QJsonObject) json",
                         "getTextId() ",
                         "setTextId(int,bool,IOSignalDescriptor,IOPinDescriptor,int) id,init,sigDesc,pinDesc,paramNr",
                         "setTextId(int,bool,IOSignalDescriptor,IOPinDescriptor) id,init,sigDesc,pinDesc",
                         "setTextId(int,bool,IOSignalDescriptor) id,init,sigDesc",
                         "setTextId(int,bool) id,init",
                         "setTextId(int) id"};
    label << pairs("setText", "QString") << pairs("setDisplayFormat", "QString") << pairs("setFont", "QFont")
          << pairs("setWordWrap", "bool") << pairs("setHorizontalAlignment", "Qt::Alignment")
          << pairs("setVerticalAlignment", "Qt::Alignment") << pairs("setPixmap", "QPixmap")
          << pairs("setScaleMode", "QPixmapAspectLabel::LabelPixScaling") << inputs("setTextInput", kTextTypes);
    ASSERT_EQ(label.size(), 30);

    const struct
    {
        const QMetaObject *mo;
        const QMetaObject *parent;
        QStringList methods;
    } table[] = {
            {&Label::staticMetaObject, &QPixmapAspectLabel::staticMetaObject, label},
            {&QPixmapAspectLabel::staticMetaObject,
             &QLabel::staticMetaObject,
             {"setPixmap(QPixmap) ", "setPixScaling(LabelPixScaling) mode"}},
            {&PythonConsole::staticMetaObject,
             &QPlainTextEdit::staticMetaObject,
             {"p:showInConsoleTextField_SLOT(QString) txt", "p:actClearAllTrigged_SLOT() ",
              "p:fromJson(QJsonObject) json"}},
            {&PushButton::staticMetaObject, &QPushButton::staticMetaObject, buttonMethods(false)},
            {&ToolButton::staticMetaObject, &QToolButton::staticMetaObject, buttonMethods(true)},
            {&AnalogIOControl::staticMetaObject, &AnalogIOWidgetProxy::staticMetaObject, ioControlMethods(true)},
            {&AnalogIOWidgetProxy::staticMetaObject, &AnalogIOWidgetClickable::staticMetaObject, {}},
            {&DigitalIOControl::staticMetaObject, &DigitalIOWidgetProxy::staticMetaObject, ioControlMethods(false)},
            {&DigitalIOWidgetProxy::staticMetaObject, &DigitalIOWidgetClickable::staticMetaObject, {}},
    };
    ASSERT_EQ(ioControlMethods(true).size(), 25);
    ASSERT_EQ(ioControlMethods(false).size(), 25);
    for (const auto &row : table) {
        EXPECT_EQ(row.mo->superClass(), row.parent) << row.mo->className();
        EXPECT_EQ(ownMethods(*row.mo), row.methods) << row.mo->className();
        // The label's own: QLabel's text and format, taken through the check of the text's pictures.
        QStringList properties;
        for (int i = row.mo->propertyOffset(); i < row.mo->propertyCount(); ++i)
            properties << QString::fromLatin1(row.mo->property(i).name());
        const QStringList expected
                = row.mo == &Label::staticMetaObject ? QStringList{"text", "textFormat"} : QStringList();
        EXPECT_EQ(properties, expected) << row.mo->className();
    }
}

TEST_F(DetachedWidgetsTest, CastsByNameAnswerTheBases)
{
    Label label;
    PushButton push;
    ToolButton tool;
    PythonConsole console(nullptr, nullptr);
    AnalogIOControl analog;
    DigitalIOControl digital;
    const struct
    {
        QObject *object;
        const char *name;
        void *expected;
    } table[] = {
            {&label, "Label", static_cast<Label *>(&label)},
            {&label, "WidgetBase", static_cast<WidgetBase *>(&label)},
            {&label, "FormatAdd<QLabel>", static_cast<FormatAdd<QLabel> *>(&label)},
            {&label, "QPixmapAspectLabel", static_cast<QPixmapAspectLabel *>(&label)},
            {&label, "QLabel", static_cast<QLabel *>(&label)},
            {&push, "PushButton", static_cast<PushButton *>(&push)},
            {&push, "WidgetBase", static_cast<WidgetBase *>(&push)},
            {&push, "FormatAdd<QPushButton>", static_cast<FormatAdd<QPushButton> *>(&push)},
            {&push, "QAbstractButton", static_cast<QAbstractButton *>(&push)},
            {&tool, "ToolButton", static_cast<ToolButton *>(&tool)},
            {&tool, "WidgetBase", static_cast<WidgetBase *>(&tool)},
            {&tool, "FormatAdd<QToolButton>", static_cast<FormatAdd<QToolButton> *>(&tool)},
            {&console, "PythonConsole", static_cast<PythonConsole *>(&console)},
            {&console, "WidgetBase", static_cast<WidgetBase *>(&console)},
            {&analog, "AnalogIOControl", static_cast<AnalogIOControl *>(&analog)},
            {&analog, "WidgetBase", static_cast<WidgetBase *>(&analog)},
            {&analog, "FormatAdd<AnalogIOControl>", static_cast<FormatAdd<AnalogIOControl> *>(&analog)},
            {&analog, "AnalogIOWidgetProxy", static_cast<AnalogIOWidgetProxy *>(&analog)},
            {&analog, "AnalogIOWidgetClickable", static_cast<AnalogIOWidgetClickable *>(&analog)},
            {&analog, "IOWidget", static_cast<IOWidget *>(&analog)},
            {&digital, "DigitalIOControl", static_cast<DigitalIOControl *>(&digital)},
            {&digital, "WidgetBase", static_cast<WidgetBase *>(&digital)},
            {&digital, "FormatAdd<DigitalIOControl>", static_cast<FormatAdd<DigitalIOControl> *>(&digital)},
            {&digital, "DigitalIOWidgetProxy", static_cast<DigitalIOWidgetProxy *>(&digital)},
            {&digital, "DigitalIOWidget", static_cast<DigitalIOWidget *>(&digital)},
            {&digital, "AnalogIOWidget", nullptr},
            {&analog, "", nullptr},
            {&label, "FormatAdd<QToolButton>", nullptr},
            {&console, "FormatAdd<QPlainTextEdit>", nullptr},
            {&label, "", nullptr},
    };
    for (const auto &row : table)
        EXPECT_EQ(row.object->qt_metacast(row.name), row.expected)
                << row.object->metaObject()->className() << " " << row.name;
}

TEST_F(DetachedWidgetsTest, CallsByNameFillTheOmittedArguments)
{
    Label label;
    label.initJson();
    // The short form writes the store; the long one with false only the label.
    ASSERT_TRUE(QMetaObject::invokeMethod(&label, "setText", Q_ARG(QString, QStringLiteral("stored"))));
    EXPECT_EQ(label.toJson().value("text").toString(), QStringLiteral("stored"));
    ASSERT_TRUE(
            QMetaObject::invokeMethod(&label, "setText", Q_ARG(QString, QStringLiteral("shown")), Q_ARG(bool, false)));
    EXPECT_EQ(label.QLabel::text(), QStringLiteral("shown"));
    EXPECT_EQ(label.toJson().value("text").toString(), QStringLiteral("stored"));
    int id = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(&label, "getTextId", Q_RETURN_ARG(int, id)));
    EXPECT_EQ(id, 0);

    // setTextId with only the id binds as the editor does: the parameter dialog asks.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        asked = true;
        if (auto *edit = dlg->findChild<QLineEdit *>()) {
            edit->selectAll();
            edit->insert(QStringLiteral("77"));
        }
        dlg->accept();
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(&label, "setTextId", Q_ARG(int, 1340)));
    EXPECT_TRUE(asked);
    EXPECT_EQ(label.textInput().getParamNr(), 77);

    // fromJson by name runs the label's own load.
    ASSERT_TRUE(QMetaObject::invokeMethod(&label, "fromJson",
                                          Q_ARG(QJsonObject, QJsonObject({{"typeStr", "Label"}, {"text", "loaded"}}))));
    EXPECT_EQ(label.QLabel::text(), QStringLiteral("loaded"));
    EXPECT_EQ(label.getTextId(), 0);

    ToolButton tool;
    tool.initJson();
    int pressed = 0;
    QObject::connect(&tool, &ToolButton::pressed_SIG, [&] { ++pressed; });
    ASSERT_TRUE(QMetaObject::invokeMethod(&tool, "pressed_SIG"));
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&tool, "setToolButtonStyle",
                                          Q_ARG(Qt::ToolButtonStyle, Qt::ToolButtonTextUnderIcon)));
    EXPECT_EQ(tool.toJson().value("tool button style").toInt(), 3);
}

} // namespace
