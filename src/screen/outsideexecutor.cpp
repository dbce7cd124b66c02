#include "screen/outsideexecutor.h"

#include "diagnostics/objectsdebugger.h"
#include "outside/outsidemanager.h"
#include "screen/screenextent.h"
#include "screen/screenlog.h"
#include "screen/screenopenguard.h"
#include "screen/sheetpictures.h"
#include "screen/widgetbase.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTreeWidgetItem>
#include <QWidget>
#include <cmath>
#include <limits>

namespace {

// The widget classes that carry attributes, in the order their lists are merged.
const QList<QPair<const char *, QList<QPair<QString, QString>>>> &classAttributes()
{
    static const QList<QPair<const char *, QList<QPair<QString, QString>>>> table = {
            {"PushButton", {{"text", "str"}}},
            {"ToolButton", {{"text", "str"}}},
            {"ProgressBar", {{"value", "float"}}},
            {"LineEdit", {{"text", "str"}}},
            {"Dial", {{"value", "float"}}},
            {"Slider", {{"value", "float"}}},
            {"CheckBox", {{"checkbox state", "bool"}, {"text", "str"}}},
            {"Label", {{"text", "str"}}},
            {"OpenFileButton", {{"text", "str"}}},
            {"ToolButtonWithLed", {{"text", "str"}, {"LED state", "bool"}, {"LED interval", "int"}}},
            {"ToolButtonWithProgress", {{"text", "str"}, {"value", "float"}}},
            {"VerticalSlider", {{"value", "float"}}},
            {"HorizontalSlider", {{"value", "float"}}},
            {"DigitalIOControl", {{"text", "str"}, {"state", "bool"}}},
            {"AnalogIOControl", {{"text", "str"}, {"value", "float"}}},
    };
    return table;
}

enum class Kind { Text, Value, Checked, LedState, LedInterval, State, ValueTruncated, FloatValue };

struct Access
{
    Kind kind;
    const char *setter; // the two-argument slot (value, writeJson)
    int setterType;     // QMetaType of the converted value
};

// The typed accesses per type string and attribute name; anything else is read and written as a
// Qt property.
bool lookup(const QString &type, const QString &attrib, Access *out)
{
    static const QMap<QString, QMap<QString, Access>> table = {
            {"PushButton", {{"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"ToolButton", {{"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"ProgressBar", {{"Value", {Kind::Value, "setValue", QMetaType::Double}}}},
            {"LineEdit", {{"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"Dial", {{"Value", {Kind::Value, "setValue", QMetaType::Double}}}},
            {"Slider", {{"Value", {Kind::Value, "setValue", QMetaType::Double}}}},
            {"CheckBox",
             {{"CheckboxState", {Kind::Checked, "setCheckboxState", QMetaType::Bool}},
              {"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"Label", {{"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"OpenFileButton", {{"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"ToolButtonWithLed",
             {{"LedState", {Kind::LedState, "setLedState", QMetaType::Bool}},
              {"LedInterval", {Kind::LedInterval, "setLedInterval", QMetaType::Int}},
              {"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"ToolButtonWithProgress",
             {{"Value", {Kind::ValueTruncated, "setValue", QMetaType::Double}},
              {"Text", {Kind::Text, "setText", QMetaType::QString}}}},
            {"VerticalSlider", {{"Value", {Kind::Value, "setValue", QMetaType::Double}}}},
            {"HorizontalSlider", {{"Value", {Kind::Value, "setValue", QMetaType::Double}}}},
            {"DigitalIOControl",
             {{"Text", {Kind::Text, "setText", QMetaType::QString}},
              {"State", {Kind::State, "setState", QMetaType::Bool}}}},
            {"AnalogIOControl",
             {{"Text", {Kind::Text, "setText", QMetaType::QString}},
              {"Value", {Kind::FloatValue, "setValue", QMetaType::Double}}}},
    };
    const auto t = table.constFind(type);
    if (t == table.constEnd())
        return false;
    const auto a = t->constFind(attrib);
    if (a == t->constEnd())
        return false;
    *out = *a;
    return true;
}

// Calls a getter the widget's class declares invokable or as a slot; false when it has none.
bool callGetter(QWidget *w, const char *name, QVariant *result)
{
    const QMetaObject *mo = w->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == name && m.parameterCount() == 0 && m.returnType() != QMetaType::Void) {
            QVariant r(m.returnType(), nullptr);
            if (m.invoke(w, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), r.data()))) {
                *result = r;
                return true;
            }
        }
    }
    return false;
}

// Whether Qt reads the attribute's name as the script wrote it: a property name is a C string to
// Qt, which stops at a NUL ("styleSheet\0" is the style sheet to it), so such a name is refused.
bool isReadAsWritten(const QString &attrib)
{
    return !attrib.isEmpty() && !attrib.contains(QChar(0));
}

// A value for a Qt property bounded to what one widget may take of the display when the
// property is a size or a place (minimumSize, geometry, iconSize, minimumWidth, ...) or a font
// (screen/screenextent.h), so that a script cannot stretch the screen past the display; any other
// value as it is. A maximum size (maximumWidth, maximumSize, ...) is set as given: it cannot
// stretch the screen, and a script that gives Qt's "no maximum" (16777215) back, after folding a
// panel away, must get the panel back as it was. bounded tells whether it was made smaller.
QVariant boundedValue(const QWidget *w, const QByteArray &name, const QVariant &value, bool *bounded)
{
    *bounded = false;
    const int index = w->metaObject()->indexOfProperty(name.constData());
    if (index < 0)
        return value;
    if (name.toLower().startsWith("maximum"))
        return value;
    const QMetaProperty property = w->metaObject()->property(index);
    const QSize most = screenextent::maxPartSize();
    QVariant converted = value;
    switch (property.userType()) {
    case QMetaType::QFont:
        // A font's text ("family,size,..."), as Qt reads it for the property.
        if (converted.convert(QMetaType::QFont)) {
            const QFont font = screenextent::bounded(converted.value<QFont>(), bounded);
            if (*bounded)
                return font;
        }
        break;
    case QMetaType::QSize:
        if (converted.convert(QMetaType::QSize)) {
            const QSize size = converted.toSize().boundedTo(most);
            *bounded = size != converted.toSize();
            return size;
        }
        break;
    case QMetaType::QRect:
        if (converted.convert(QMetaType::QRect)) {
            const QRect given = converted.toRect();
            const QRect placed = screenextent::bounded(given);
            const QRect rect(placed.topLeft(), placed.size().boundedTo(most));
            *bounded = rect != given;
            return rect;
        }
        break;
    case QMetaType::Int: {
        // Read as a number first, so that a float past int's range is bounded, not wrapped.
        const QString lower = QString::fromLatin1(name).toLower();
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            break;
        double out = v;
        if (lower.contains(QLatin1String("height"))) {
            out = qMin(v, double(most.height()));
        } else if (lower.contains(QLatin1String("width"))) {
            out = qMin(v, double(most.width()));
        } else if (lower.contains(QLatin1String("margin")) || lower.contains(QLatin1String("indent"))
                   || lower.contains(QLatin1String("spacing"))) {
            // On both sides of the widget's contents, or between each two of them.
            const double side = qMin(most.width(), most.height()) / 2;
            out = qBound(-side, v, side);
        } else {
            break;
        }
        // (A negative size, which Qt refuses, within int.)
        out = qBound(double(std::numeric_limits<int>::min()), out, double(std::numeric_limits<int>::max()));
        *bounded = out != v;
        return *bounded ? QVariant(int(out)) : value;
    }
    default:
        break;
    }
    return value;
}

// A value as the operator reads it in a message.
QString shownValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QFont:
        return value.value<QFont>().toString();
    case QMetaType::QSize:
        return QStringLiteral("%1 x %2").arg(value.toSize().width()).arg(value.toSize().height());
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("%1, %2, %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    default:
        return value.toString();
    }
}

} // namespace

OutsideExecutor::OutsideExecutor()
{
    setObjectName(QStringLiteral("OutsideExecutor"));
    debug = ObjectsDebugger::createDebugData(QStringLiteral("OutsideExecutor"), ObjectDebugOutsideExecutor);
}

OutsideExecutor::~OutsideExecutor()
{
    KESTRIN_TRACE(debug, QString(), QString());
    if (debug)
        debug->deactivate();
    qCDebug(lcScreen) << "~~OutsideExecutor";
}

void OutsideExecutor::setOutsideManager(OutsideManager *m)
{
    manager = m;
    connect(manager, &OutsideManager::setAttribute_SIG, this, &OutsideExecutor::setAttribute_SLOT);
    connect(manager, &OutsideManager::getAttributeRequest_SIG, this, &OutsideExecutor::getAttributeRequest_SLOT);
}

QList<QPair<QString, QString>> OutsideExecutor::attributeListOf(const QWidget *w)
{
    QList<QPair<QString, QString>> out;
    if (!w)
        return out;
    for (const auto &row : classAttributes()) {
        if (!w->inherits(row.first))
            continue;
        for (const auto &pair : row.second) {
            bool present = false;
            for (const auto &have : out)
                present = present || have.first == pair.first;
            if (!present)
                out << pair;
        }
    }
    return out;
}

void OutsideExecutor::update(WidgetBase *root)
{
    KESTRIN_TRACE(debug, QString(), QString());
    widgets.clear();
    saidBounded.clear();
    QStringList ids;
    QMap<QString, QString> types;
    QMap<QString, QList<QPair<QString, QString>>> lists;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        auto *wb = dynamic_cast<WidgetBase *>(item);
        if (wb) {
            const QString id = wb->getId();
            if (!ids.contains(id)) {
                ids << id;
                widgets.insert(id, wb->qwidget());
            }
            const QString type = wb->getJsonValue(QStringLiteral("typeStr")).toString();
            if (!types.contains(id))
                types.insert(id, type);
            if (!lists.contains(type))
                lists.insert(type, attributeListOf(wb->qwidget()));
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    if (root)
        walk(root);
    if (manager) {
        manager->setWidgetIds(ids);
        manager->setWidgetTypes(types);
        manager->setAttributeLists(lists);
    }
}

QWidget *OutsideExecutor::widget(const QString &id) const
{
    const auto it = widgets.constFind(id);
    return it == widgets.constEnd() ? nullptr : it->data();
}

QVariant OutsideExecutor::read(QWidget *w, const QString &type, const QString &attrib, bool *handled) const
{
    *handled = false;
    Access a{};
    if (!lookup(type, attrib, &a))
        return QVariant();
    *handled = true;
    QVariant v;
    switch (a.kind) {
    case Kind::Text:
        return w->property("text").toString();
    case Kind::Value:
        return w->property("value").toInt();
    case Kind::Checked:
        return w->property("checked").toBool();
    case Kind::LedState:
        return callGetter(w, "getLedState", &v) ? QVariant(v.toBool()) : QVariant(w->property("ledState").toBool());
    case Kind::LedInterval:
        return callGetter(w, "getLedInterval", &v) ? QVariant(v.toInt()) : QVariant(w->property("ledInterval").toInt());
    case Kind::State:
        return callGetter(w, "getState", &v) ? QVariant(v.toBool()) : QVariant(w->property("state").toBool());
    case Kind::ValueTruncated:
        if (callGetter(w, "getValue", &v) || (v = w->property("value")).isValid())
            return static_cast<int>(std::trunc(v.toDouble()));
        return 0;
    case Kind::FloatValue:
        if (callGetter(w, "getValue", &v) || (v = w->property("value")).isValid())
            return QVariant(static_cast<float>(v.toDouble()));
        return QVariant(0.0f);
    }
    return QVariant();
}

bool OutsideExecutor::write(QWidget *w, const QString &type, const QString &attrib, const QVariant &value) const
{
    Access a{};
    if (!lookup(type, attrib, &a))
        return false;
    bool ok = false;
    switch (a.setterType) {
    case QMetaType::QString:
        ok = QMetaObject::invokeMethod(w, a.setter, Qt::DirectConnection, Q_ARG(QString, value.toString()),
                                       Q_ARG(bool, false));
        break;
    case QMetaType::Double:
        ok = QMetaObject::invokeMethod(w, a.setter, Qt::DirectConnection, Q_ARG(double, value.toDouble()),
                                       Q_ARG(bool, false));
        break;
    case QMetaType::Int:
        ok = QMetaObject::invokeMethod(w, a.setter, Qt::DirectConnection, Q_ARG(int, value.toInt()),
                                       Q_ARG(bool, false));
        break;
    case QMetaType::Bool:
        ok = QMetaObject::invokeMethod(w, a.setter, Qt::DirectConnection, Q_ARG(bool, value.toBool()),
                                       Q_ARG(bool, false));
        break;
    default:
        break;
    }
    if (!ok)
        qCWarning(lcScreen) << "The widget has no setter" << a.setter << "for" << attrib;
    return true;
}

void OutsideExecutor::getAttributeRequest_SLOT(const QString &id, const QString &attrib, int opNr)
{
    QWidget *w = widget(id);
    if (!w || !manager) {
        if (manager)
            Q_EMIT manager->returnAttribute_SIG(opNr, QString());
        return;
    }
    if (!isReadAsWritten(attrib)) {
        Q_EMIT manager->returnAttribute_SIG(opNr, QString());
        return;
    }
    const QString type = manager->getWidgetType(id);
    KESTRIN_TRACE(debug, QStringLiteral("get type: ") + type, QString());
    const bool known = std::any_of(classAttributes().cbegin(), classAttributes().cend(),
                                   [&type](const auto &row) { return type == QLatin1String(row.first); });
    if (known) {
        if (!w->inherits(type.toLatin1().constData())) {
            KESTRIN_TRACE(debug, QStringLiteral("w == nullptr"), QString());
            Q_EMIT manager->returnAttribute_SIG(opNr, QString());
            return;
        }
        bool handled = false;
        const QVariant v = read(w, type, attrib, &handled);
        if (handled) {
            Q_EMIT manager->returnAttribute_SIG(opNr, v);
            return;
        }
    }
    KESTRIN_TRACE(debug, QStringLiteral("different widget type"), QString());
    KESTRIN_TRACE(debug, QStringLiteral("qw != nullptr"), QString());
    const QVariant v = w->property(attrib.toUtf8().constData());
    KESTRIN_TRACE(debug, v.isValid() ? QStringLiteral("is valid") : QStringLiteral("is not valid"), QString());
    Q_EMIT manager->returnAttribute_SIG(opNr, v.isValid() ? v : QVariant(QString()));
}

void OutsideExecutor::setAttribute_SLOT(const QString &id, const QString &attrib, const QVariant &value)
{
    // What a script sets on a widget is Qt's work for the screen (its setters and styling).
    const ScreenOpenGuard::ScreenWork forTheScreen;
    KESTRIN_TRACE(debug, QStringLiteral("start"),
                  QStringLiteral("id: ") + id + QStringLiteral(", attrib: ") + attrib + QStringLiteral(", value")
                          + value.toString());
    QWidget *w = widget(id);
    if (!w || !manager)
        return;
    if (!isReadAsWritten(attrib)) {
        qCWarning(lcScreen) << "a script's attribute name with a NUL is refused:" << attrib;
        return;
    }
    const QString type = manager->getWidgetType(id);
    KESTRIN_TRACE(debug, QStringLiteral("set type: ") + type, QString());
    const bool known = std::any_of(classAttributes().cbegin(), classAttributes().cend(),
                                   [&type](const auto &row) { return type == QLatin1String(row.first); });
    if (known) {
        if (!w->inherits(type.toLatin1().constData())) {
            KESTRIN_TRACE(debug, QStringLiteral("w == nullptr"), QString());
            return;
        }
        if (write(w, type, attrib, value))
            return;
    }
    KESTRIN_TRACE(debug, QStringLiteral("set property"), QString());
    auto *wb = dynamic_cast<WidgetBase *>(w);
    if (!wb)
        return;
    // A style sheet reaches Qt only through the check of the pictures it names: Qt would open
    // and decode them as it applies the sheet.
    if (attrib == QLatin1String("styleSheet")) {
        if (applyStyleSheet)
            applyStyleSheet(w, value.toString());
        return;
    }
    // So does a text Qt may show as rich text (a tool tip, a label's text) with the pictures it
    // names. The screen's label checks its text and its format itself, whichever way they come (a
    // format set after the text checks it again).
    const bool rich = attrib == QLatin1String("toolTip") || attrib == QLatin1String("whatsThis")
                      || (attrib == QLatin1String("text") && qobject_cast<QLabel *>(w) && !w->inherits("Label"));
    if (rich && value.canConvert<QString>()) {
        const QByteArray name = attrib.toUtf8();
        wb->setQtProperty(name, SheetPictures::textFor(w, value.toString(), name.constData()));
        return;
    }
    const QByteArray name = attrib.toUtf8();
    bool bounded = false;
    const QVariant shown = boundedValue(w, name, value, &bounded);
    if (bounded && !saidBounded.contains(id + QLatin1Char('|') + attrib)) {
        saidBounded.insert(id + QLatin1Char('|') + attrib);
        const QString reason = shown.userType() == QMetaType::QFont ? screenextent::fontBoundReason()
                                                                    : screenextent::partBoundReason();
        const QString message = tr("A script set the %1 of the widget %2 to %3, which is taken as %4: %5")
                                        .arg(attrib, id, shownValue(value), shownValue(shown), reason);
        qCWarning(lcScreen).noquote() << message;
        if (tell)
            tell(message);
    }
    wb->setQtProperty(name, shown);
    KESTRIN_TRACE(debug, QStringLiteral("finish"), QString());
}
