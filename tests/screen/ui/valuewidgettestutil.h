#pragma once

#include "screen/checkbox.h"
#include "screen/dial.h"
#include "screen/frame.h"
#include "screen/innerlayout.h"
#include "screen/lineedit.h"
#include "screen/progressbar.h"
#include "screen/sliderbase.h"
#include "screen/tabwidgetframe.h"

#include <QJsonObject>
#include <stdexcept>

namespace valuewidgettest {

// Makes the layouts and this branch's widgets from their descriptions, as the widget factory
// does (constructor, defaults, then the description when it is not empty).
inline QWidget *makeWidget(const QString &typeStr, QWidget *parent, const QJsonObject &json)
{
    const QStringList layouts = {"Free Layout", "Horizontal Layout", "Vertical Layout", "Grid Layout", "Form Layout"};
    if (layouts.contains(typeStr)) {
        auto *w = new InterimLayout(layouts.indexOf(typeStr), parent);
        w->initJson();
        if (json != QJsonObject())
            w->fromJson(json);
        return w;
    }
    QWidget *w = nullptr;
    if (typeStr == QLatin1String("Frame"))
        w = new Frame(parent);
    else if (typeStr == QLatin1String("TabWidgetFrame"))
        w = new TabWidgetFrame(parent);
    else if (typeStr == QLatin1String("Dial"))
        w = new Dial(parent);
    else if (typeStr == QLatin1String("CheckBox"))
        w = new CheckBox(parent);
    else if (typeStr == QLatin1String("ProgressBar"))
        w = new ProgressBar(parent);
    else if (typeStr == QLatin1String("LineEdit"))
        w = new LineEdit(parent);
    else
        throw std::invalid_argument("Unknown typeStr: ");
    auto *base = dynamic_cast<WidgetBase *>(w);
    base->initJson();
    if (json != QJsonObject())
        base->fromJson(json);
    return w;
}

// Installs makeWidget for the layouts' children for the life of the object.
struct WidgetMakerScope
{
    WidgetMakerScope() { innerlayouts::install(nullptr, makeWidget); }
    ~WidgetMakerScope() { innerlayouts::reset(); }
};

// A slider as the screens hold it (the horizontal and vertical sliders derive from it).
class TestSlider : public Slider
{
public:
    explicit TestSlider(QWidget *parent = nullptr) : Slider(Qt::Horizontal, parent) { }
};

} // namespace valuewidgettest
