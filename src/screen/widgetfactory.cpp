#include "screen/widgetfactory.h"

#include "screen/formboxlayout.h"
#include "screen/freeboxlayout.h"
#include "screen/gridboxlayout.h"
#include "screen/lineboxlayout.h"
#include "screen/placeholderwidget.h"
#include "screen/screenlog.h"
#include "screen/splitter.h"

#include <QWidget>
#include <functional>
#include <stdexcept>

namespace {

using Maker = std::function<QWidget *(QWidget *parent)>;

struct Row
{
    const char *typeStr;
    bool container;
    Maker make;
};

Maker placeholder(const char *typeStr)
{
    return [typeStr](QWidget *parent) -> QWidget * {
        return new PlaceholderWidget(QString::fromLatin1(typeStr), parent);
    };
}

// ---------------------------------------------------------------------------------------------
// PLACEHOLDER TYPES: the classes of these type strings are not in the program yet. Each row
// builds a PlaceholderWidget that keeps its JSON and type string; swap in the real class when it
// lands. "SimGLWidget" (the tool-path view) stays a placeholder until its own work.
// ---------------------------------------------------------------------------------------------
const QList<Row> &table()
{
    static const QList<Row> rows = {
            {"Free Layout", true,
             [](QWidget *p) -> QWidget * {
                 return new FreeBoxLayout(p);
             }},
            {"Horizontal Layout", true,
             [](QWidget *p) -> QWidget * {
                 return new HBoxLayout(p);
             }},
            {"Vertical Layout", true,
             [](QWidget *p) -> QWidget * {
                 return new VBoxLayout(p);
             }},
            {"Grid Layout", true,
             [](QWidget *p) -> QWidget * {
                 return new GridBoxLayout(p);
             }},
            {"Form Layout", true,
             [](QWidget *p) -> QWidget * {
                 return new FormBoxLayout(p);
             }},
            {"TabWidgetFrame", true, placeholder("TabWidgetFrame")},
            {"PushButton", false, placeholder("PushButton")},
            {"ToolButton", false, placeholder("ToolButton")},
            {"ProgressBar", false, placeholder("ProgressBar")},
            {"LineEdit", false, placeholder("LineEdit")},
            {"Dial", false, placeholder("Dial")},
            {"CheckBox", false, placeholder("CheckBox")},
            {"Label", false, placeholder("Label")},
            {"OpenFileButton", false, placeholder("OpenFileButton")},
            {"ToolButtonWithLed", false, placeholder("ToolButtonWithLed")},
            {"ToolButtonWithProgress", false, placeholder("ToolButtonWithProgress")},
            {"VerticalSlider", false, placeholder("VerticalSlider")},
            {"HorizontalSlider", false, placeholder("HorizontalSlider")},
            {"DigitalIOControl", false, placeholder("DigitalIOControl")},
            {"AnalogIOControl", false, placeholder("AnalogIOControl")},
            {"CurrentGcodesWidget", false, placeholder("CurrentGcodesWidget")},
            {"MdiLineWidget", false, placeholder("MdiLineWidget")},
            {"PythonConsole", false, placeholder("PythonConsole")},
            {"GCodeList", false, placeholder("GCodeList")},
            {"SimGLWidget", false, placeholder("SimGLWidget")},
            {"OffsetTable", false, placeholder("OffsetTable")},
            {"GroupBox", true, placeholder("GroupBox")},
            {"Frame", true, placeholder("Frame")},
            {"TabWidget", true, placeholder("TabWidget")},
            {"ScrollArea", true, placeholder("ScrollArea")},
            {"Splitter", true,
             [](QWidget *p) -> QWidget * {
                 return new Splitter(p);
             }},
            {"AutoFrame", true, placeholder("AutoFrame")},
    };
    return rows;
}

} // namespace

QStringList WidgetFactory::typeStrings()
{
    QStringList out;
    for (const Row &r : table())
        out << QString::fromLatin1(r.typeStr);
    return out;
}

bool WidgetFactory::isContainer(const QString &typeStr)
{
    for (const Row &r : table())
        if (typeStr == QLatin1String(r.typeStr))
            return r.container;
    return false;
}

QWidget *WidgetFactory::createWidget(QString typeStr, QWidget *parent, const QJsonObject &json) const
{
    const Row *row = nullptr;
    for (const Row &r : table()) {
        if (typeStr == QLatin1String(r.typeStr)) {
            row = &r;
            break;
        }
    }
    if (!row) {
        qCDebug(lcScreen) << Q_FUNC_INFO << "Unknown typeStr:" << typeStr;
        throw std::invalid_argument("Unknown typeStr: ");
    }
    QWidget *w = row->make(parent);
    if (row->container) {
        w->setGeometry(0, 0, 128, 128);
    } else {
        w->setGeometry(0, 0, 16, 16);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        w->adjustSize();
    }
    w->setMinimumSize(16, 16);
    auto *wb = dynamic_cast<WidgetBase *>(w);
    if (wb) {
        wb->initJson();
        if (json != QJsonObject())
            wb->fromJson(json);
    }
    return w;
}
