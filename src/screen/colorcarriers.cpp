#include "screen/colorcarriers.h"

#include "config/colorpalettes.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {

const char *const kRoles[] = {"segment_G0",
                              "segment_G1",
                              "segment_G2_G3",
                              "segment_G32",
                              "segment_optymalisation",
                              "segment_connect",
                              "segment_rotate",
                              "segment_synch_io",
                              "segment_empty",
                              "axis_X",
                              "axis_Y",
                              "axis_Z",
                              "wo_axis_X",
                              "wo_axis_Y",
                              "wo_axis_Z",
                              "axes_letters",
                              "path_view_background",
                              "tool_length_visualisation",
                              "tool_cross",
                              "tangential_tool",
                              "soft_limit",
                              "gcode_axis_X",
                              "gcode_axis_Y",
                              "gcode_axis_Z"};

} // namespace

ColorCarriers::ColorCarriers() : holder(std::make_unique<QWidget>())
{
    for (const char *role : kRoles)
        carriers.insert(QString::fromLatin1(role), new QLabel(holder.get()));
    for (auto it = carriers.constBegin(); it != carriers.constEnd(); ++it)
        it.value()->setProperty("type", it.key());
    // Polished once now, so that every later style sheet of the holder repolishes the carriers
    // (an unpolished widget's sheet change reaches no child).
    holder->ensurePolished();
}

ColorCarriers::~ColorCarriers() = default;

void ColorCarriers::setDarkTheme(bool dark)
{
    for (QLabel *l : qAsConst(carriers))
        l->setProperty("darkTheme", dark);
}

void ColorCarriers::applyStyleSheet(const QString &styleSheet)
{
    // The holder's sheet is parsed once; each carrier is restyled from it, by the rules that
    // match its "type" and "darkTheme" now.
    holder->setStyleSheet(styleSheet);
    for (auto it = carriers.constBegin(); it != carriers.constEnd(); ++it) {
        QLabel *l = it.value();
        l->ensurePolished();
        QColor color = l->palette().color(QPalette::Text);
        // A colour the sheet gives out of range (rgba(510, 0, 0, 128)) comes out invalid, which no
        // view can draw with: the role keeps the colour it has without a rule of its own, the
        // application's text colour.
        if (!color.isValid())
            color = QApplication::palette(l).color(l->palette().currentColorGroup(), QPalette::Text);
        routeColor(it.key(), color);
    }
}

void ColorCarriers::routeColor(const QString &name, const QColor &color)
{
    colorpalettes::setColorByRole(name, color);
}
