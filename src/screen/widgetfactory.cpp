/*
 * Builds live widgets from type strings and JSON descriptions. createWidget first asks the
 * innermost active Reuse for a kept widget, then finds the type's table row, prefers an installed
 * maker to the row's own, sizes the new widget and lets it read its description. Inner layouts
 * come back into createWidget through the callbacks that installLayoutMakers registers, so a tree
 * is built by recursion. The engine, the build observer, the installed makers and the active Reuse
 * are process-wide state in function-local statics, used without locking.
 */
#include "screen/widgetfactory.h"

#include "screen/analogiocontrol.h"
#include "screen/autoframe.h"
#include "screen/checkbox.h"
#include "screen/currentgcodeswidget.h"
#include "screen/dial.h"
#include "screen/digitaliocontrol.h"
#include "screen/formboxlayout.h"
#include "screen/frame.h"
#include "screen/freeboxlayout.h"
#include "screen/gcodelist.h"
#include "screen/gridboxlayout.h"
#include "screen/groupbox.h"
#include "screen/horizontalslider.h"
#include "screen/innerlayout.h"
#include "screen/label.h"
#include "screen/lineboxlayout.h"
#include "screen/lineedit.h"
#include "screen/mdilinewidget.h"
#include "screen/offsettable.h"
#include "screen/openfilebutton.h"
#include "screen/placeholderwidget.h"
#include "screen/progressbar.h"
#include "screen/pushbutton.h"
#include "screen/pythonconsole.h"
#include "screen/screenlog.h"
#include "screen/scrollarea.h"
#include "screen/splitter.h"
#include "screen/tabwidget.h"
#include "screen/tabwidgetframe.h"
#include "screen/toolbutton.h"
#include "screen/toolbuttonwithled.h"
#include "screen/toolbuttonwithprogress.h"
#include "screen/verticalslider.h"

#include "engine/engine.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <stdexcept>

namespace {

using Maker = std::function<QWidget *(QWidget *parent)>;

// One known type string. `container` decides the starting size and mouse handling in createWidget
// and stays in force when an installed maker replaces `make`.
struct WidgetTypeRow
{
    const char *typeStr;
    bool container;
    Maker make;
};

// Returns a reference to the one slot, so callers can read and swap it. The slot is made on first
// use, whatever the order of static initialisation.
std::function<void()> &buildObserver()
{
    static std::function<void()> observer;
    return observer;
}

// The QPointer turns null when the engine is destroyed, so later lookups fall back to the Engine
// class instead of using a dead pointer.
QPointer<Engine> &engineForWidgets()
{
    static QPointer<Engine> engine;
    return engine;
}

// Makers that areas above the screen install for their own type strings (the tool-path view).
QHash<QString, Maker> &installedMakers()
{
    static QHash<QString, Maker> makers;
    return makers;
}

Engine *machineEngine()
{
    Engine *e = engineForWidgets().data();
    return e ? e : Engine::getInstance();
}

// Fits classes whose constructor can take just the parent; types that also need a text or the
// engine have their own lambda in the table.
template<class T>
Maker plain()
{
    return [](QWidget *parent) -> QWidget * {
        return new T(parent);
    };
}

Maker placeholder(const char *typeStr)
{
    // The lambda keeps only the pointer, so `typeStr` has to outlive the maker, as a string
    // literal does.
    return [typeStr](QWidget *parent) -> QWidget * {
        return new PlaceholderWidget(QString::fromLatin1(typeStr), parent);
    };
}

// ---------------------------------------------------------------------------------------------
// "SimGLWidget" (the tool-path view) lives in an area above the screen: its row builds a
// PlaceholderWidget, which keeps its JSON and type string, until the view's area installs its
// maker (WidgetFactory::installMaker, done by registerPathViewWidget at program start).
// ---------------------------------------------------------------------------------------------
const QList<WidgetTypeRow> &table()
{
    static const QList<WidgetTypeRow> rows = {
            {"Free Layout", true, plain<FreeBoxLayout>()},
            {"Horizontal Layout", true, plain<HBoxLayout>()},
            {"Vertical Layout", true, plain<VBoxLayout>()},
            {"Grid Layout", true, plain<GridBoxLayout>()},
            {"Form Layout", true, plain<FormBoxLayout>()},
            {"TabWidgetFrame", true, plain<TabWidgetFrame>()},
            {"PushButton", false,
             [](QWidget *p) -> QWidget * {
                 return new PushButton(QStringLiteral("Push Button"), p);
             }},
            {"ToolButton", false, plain<ToolButton>()},
            {"ProgressBar", false, plain<ProgressBar>()},
            {"LineEdit", false, plain<LineEdit>()},
            {"Dial", false, plain<Dial>()},
            {"CheckBox", false, plain<CheckBox>()},
            {"Label", false, plain<Label>()},
            {"OpenFileButton", false, plain<OpenFileButton>()},
            {"ToolButtonWithLed", false, plain<ToolButtonWithLed>()},
            {"ToolButtonWithProgress", false, plain<ToolButtonWithProgress>()},
            {"VerticalSlider", false, plain<VerticalSlider>()},
            {"HorizontalSlider", false, plain<HorizontalSlider>()},
            {"DigitalIOControl", false, plain<DigitalIOControl>()},
            {"AnalogIOControl", false, plain<AnalogIOControl>()},
            {"CurrentGcodesWidget", false,
             [](QWidget *p) -> QWidget * {
                 // The engine is looked up when the widget is made, not when the table is, so a
                 // useEngine call counts for the widgets built after it.
                 return new CurrentGcodesWidget(p, machineEngine());
             }},
            {"MdiLineWidget", false,
             [](QWidget *p) -> QWidget * {
                 return new MdiLineWidget(p, machineEngine());
             }},
            {"PythonConsole", false,
             [](QWidget *p) -> QWidget * {
                 return new PythonConsole(p, machineEngine());
             }},
            {"GCodeList", false,
             [](QWidget *p) -> QWidget * {
                 return new GCodeList(p, machineEngine());
             }},
            {"SimGLWidget", false, placeholder("SimGLWidget")},
            {"OffsetTable", false,
             [](QWidget *p) -> QWidget * {
                 return new OffsetTable(p, machineEngine());
             }},
            {"GroupBox", true,
             [](QWidget *p) -> QWidget * {
                 return new GroupBox(QStringLiteral("Group Box"), p);
             }},
            {"Frame", true, plain<Frame>()},
            {"TabWidget", true, plain<TabWidget>()},
            {"ScrollArea", true, plain<ScrollArea>()},
            {"Splitter", true, plain<Splitter>()},
            {"AutoFrame", true, plain<AutoFrame>()},
    };
    return rows;
}

} // namespace

QStringList WidgetFactory::typeStrings()
{
    QStringList out;
    for (const WidgetTypeRow &r : table())
        out << QString::fromLatin1(r.typeStr);
    return out;
}

bool WidgetFactory::isContainer(const QString &typeStr)
{
    for (const WidgetTypeRow &r : table())
        if (typeStr == QLatin1String(r.typeStr))
            return r.container;
    // An unknown type string counts as a leaf here, while createWidget throws for it.
    return false;
}

// Null goes back to the Engine class's own instance.
void WidgetFactory::useEngine(Engine *engine)
{
    engineForWidgets() = engine;
}

Engine *WidgetFactory::machineWidgetsEngine()
{
    return machineEngine();
}

Engine *WidgetFactory::existingEngine()
{
    Engine *e = engineForWidgets().data();
    return e ? e : Engine::createdInstance();
}

void WidgetFactory::installMaker(const QString &typeStr, std::function<QWidget *(QWidget *parent)> make)
{
    // The table is searched first because createWidget needs a row before it looks at the
    // installed makers; without one the maker would never run. A second maker for the same type
    // replaces the first.
    for (const WidgetTypeRow &r : table()) {
        if (typeStr == QLatin1String(r.typeStr)) {
            if (make)
                installedMakers().insert(typeStr, std::move(make));
            else
                installedMakers().remove(typeStr);
            return;
        }
    }
    qCWarning(lcScreen) << "A maker for an unknown type string is not installed:" << typeStr;
}

std::function<void()> WidgetFactory::setBuildObserver(std::function<void()> observer)
{
    // After the swap the parameter holds the previous observer, which the caller can hand back
    // later to restore it.
    std::swap(buildObserver(), observer);
    return observer;
}

// The first callback builds a layout of a given kind without a description, the second builds from
// a type string and its description. Both go through createWidget, so installed makers apply to
// them too.
void WidgetFactory::installLayoutMakers()
{
    innerlayouts::install(
            [](int kind, QWidget *parent) -> QWidget * {
                const QString type = innerlayouts::typeStrOf(kind);
                // A kind without a type string gives null; passing the empty text on would make
                // createWidget throw.
                return type.isEmpty() ? nullptr : WidgetFactory().createWidget(type, parent, QJsonObject());
            },
            [](const QString &typeStr, QWidget *parent, const QJsonObject &json) -> QWidget * {
                return WidgetFactory().createWidget(typeStr, parent, json);
            });
}

namespace {
// Top of a stack of Reuse objects chained by `previous`; null when none lives.
WidgetFactory::Reuse *&activeWidgetReuse()
{
    static WidgetFactory::Reuse *reuse = nullptr;
    return reuse;
}
} // namespace

WidgetFactory::Reuse::Reuse(const QVector<QWidget *> &widgets) : previous(activeWidgetReuse())
{
    // Null entries and widgets that are no WidgetBase are passed over. For a repeated id the later
    // widget takes the earlier one's place.
    for (QWidget *w : widgets)
        if (auto *wb = dynamic_cast<WidgetBase *>(w))
            offered.insert(wb->getId(), w);
    activeWidgetReuse() = this;
}

// Puts the outer Reuse back, which holds only if the objects die in reverse order of their
// creation, as locals do. No widget is deleted here, so the caller has to fetch unused() before
// this runs.
WidgetFactory::Reuse::~Reuse()
{
    activeWidgetReuse() = previous;
}

// The widgets come in the hash's order, not in the order they were handed over.
QVector<QWidget *> WidgetFactory::Reuse::unused() const
{
    QVector<QWidget *> out;
    for (QWidget *w : offered)
        out << w;
    return out;
}

// Matches by id, then by the type string in the widget's own store. A mismatch in type leaves the
// widget on offer, so unused() still reports it.
QWidget *WidgetFactory::Reuse::take(const QString &typeStr, const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString())
        return nullptr;
    const auto it = offered.find(id.toString());
    if (it == offered.end())
        return nullptr;
    auto *wb = dynamic_cast<WidgetBase *>(it.value());
    if (!wb || wb->getJsonValue(QStringLiteral("typeStr")).toString() != typeStr)
        return nullptr;
    // Read before the erase, which invalidates the iterator. The erase keeps a second description
    // with the same id from getting the same widget.
    QWidget *w = it.value();
    offered.erase(it);
    // Where a layout keeps no place of its own (a free layout), the description's geometry is the
    // widget's place; it may have changed while the widget stood in another layout.
    const QJsonValue geometry = json.value(QStringLiteral("geometry"));
    // Widget and store change together, so the next comparison finds the geometry equal.
    if (geometry.isString() && wb->getJsonValue(QStringLiteral("geometry")) != geometry) {
        wb->setGeometry(WidgetBase::decodeGeometry(geometry.toString()), true);
        wb->setJsonValue(QStringLiteral("geometry"), geometry);
    }
    return w;
}

// An empty `json` means no description: the widget stays in its initial state and the observer is
// not called. Children are built inside fromJson, so the observer hears of them before their
// parent.
QWidget *WidgetFactory::createWidget(QString typeStr, QWidget *parent, const QJsonObject &json) const
{
    installLayoutMakers();
    // Only the innermost Reuse is asked. A kept widget skips everything below: starting size,
    // initJson, fromJson and the observer call.
    if (Reuse *reuse = activeWidgetReuse()) {
        if (QWidget *kept = reuse->take(typeStr, json)) {
            // Qt hides a widget that gets a new parent; one already under `parent` is left
            // untouched.
            if (kept->parentWidget() != parent)
                kept->setParent(parent);
            return kept;
        }
    }
    const WidgetTypeRow *row = nullptr;
    for (const WidgetTypeRow &r : table()) {
        if (typeStr == QLatin1String(r.typeStr)) {
            row = &r;
            break;
        }
    }
    // Thrown before anything is built, so there is nothing to clean up.
    if (!row) {
        qCDebug(lcScreen) << Q_FUNC_INFO << "Unknown typeStr:" << typeStr;
        throw std::invalid_argument("Unknown typeStr: ");
    }
    const auto installed = installedMakers().constFind(typeStr);
    QWidget *w = installed != installedMakers().constEnd() ? (*installed)(parent) : row->make(parent);
    if (row->container) {
        w->setGeometry(0, 0, 128, 128);
    } else {
        // adjustSize replaces this start with a size that fits the leaf's content. With the
        // attribute set, mouse events go to the widget beneath.
        w->setGeometry(0, 0, 16, 16);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        w->adjustSize();
    }
    // Qt enlarges a widget that is below its minimum: a leaf adjusted to 10 by 10 ends up 16 by
    // 16.
    w->setMinimumSize(16, 16);
    auto *wb = dynamic_cast<WidgetBase *>(w);
    if (wb) {
        // The store is set up before a description is read into it, and also when there is none.
        wb->initJson();
        if (json != QJsonObject()) {
            try {
                wb->fromJson(json);
            } catch (...) {
                // A description that fails part way leaves no half-built tree behind.
                delete w;
                // Passed on so that an enclosing createWidget can do the same for its own widget.
                throw;
            }
        }
    }
    // Only widgets of the description count: the default inner layout a container makes for
    // itself before its stored one replaces it is no widget of the file.
    if (buildObserver() && json != QJsonObject())
        buildObserver()();
    return w;
}
