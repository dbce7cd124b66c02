#include "screen/colorcarriers.h"

#include "config/colorpalettes.h"

#include <QLabel>
#include <QPalette>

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

ColorCarriers::ColorCarriers()
{
    for (const char *role : kRoles) {
        owned.push_back(std::make_unique<QLabel>());
        carriers.insert(QString::fromLatin1(role), owned.back().get());
    }
    for (auto it = carriers.constBegin(); it != carriers.constEnd(); ++it)
        it.value()->setProperty("type", it.key());
}

ColorCarriers::~ColorCarriers() = default;

void ColorCarriers::setDarkTheme(bool dark)
{
    for (QLabel *l : qAsConst(carriers))
        l->setProperty("darkTheme", dark);
}

void ColorCarriers::applyStyleSheet(const QString &styleSheet)
{
    for (auto it = carriers.constBegin(); it != carriers.constEnd(); ++it) {
        QLabel *l = it.value();
        l->setStyleSheet(styleSheet);
        // Polishing now resolves the rules without showing the carrier.
        l->ensurePolished();
        routeColor(it.key(), l->palette().color(QPalette::Text));
    }
}

void ColorCarriers::routeColor(const QString &name, const QColor &color)
{
    colorpalettes::setColorByRole(name, color);
}
