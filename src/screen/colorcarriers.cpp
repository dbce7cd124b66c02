#include "screen/colorcarriers.h"

#include "config/colorpalettes.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {

// Segment types as the path segments number them.
enum : int {
    kSegEmpty = 0,
    kSegTraverse = 1,
    kSegFeed = 2,
    kSegArc = 3,
    kSegBlend = 4,
    kSegRotate = 10,
    kSegFreeArc = 13,
    kSegThread = 14,
    kSegSyncOn = 19,
    kSegSyncOff = 20,
};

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
        routeColor(it.key(), l->palette().color(QPalette::Text));
    }
}

void ColorCarriers::routeColor(const QString &name, const QColor &color)
{
    using namespace colorpalettes;
    static const QMap<QString, std::function<void(const QColor &)>> routes = {
            {"segment_G0",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegTraverse, c);
             }},
            {"segment_G1",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegFeed, c);
             }},
            {"segment_G2_G3",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegArc, c);
             }},
            {"segment_G32",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegThread, c);
             }},
            {"segment_optymalisation",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegFreeArc, c);
             }},
            {"segment_connect",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegBlend, c);
             }},
            {"segment_rotate",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegRotate, c);
             }},
            {"segment_synch_io",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegSyncOn, c);
                 setSegmentTypeColor(kSegSyncOff, c);
             }},
            {"segment_empty",
             [](const QColor &c) {
                 setSegmentTypeColor(kSegEmpty, c);
             }},
            {"axis_X",
             [](const QColor &c) {
                 setAxisColor(0, c);
             }},
            {"axis_Y",
             [](const QColor &c) {
                 setAxisColor(1, c);
             }},
            {"axis_Z",
             [](const QColor &c) {
                 setAxisColor(2, c);
             }},
            {"wo_axis_X",
             [](const QColor &c) {
                 setWorkOffsetAxisColor(0, c);
             }},
            {"wo_axis_Y",
             [](const QColor &c) {
                 setWorkOffsetAxisColor(1, c);
             }},
            {"wo_axis_Z",
             [](const QColor &c) {
                 setWorkOffsetAxisColor(2, c);
             }},
            {"axes_letters",
             [](const QColor &c) {
                 setAxesLettersColor(c);
             }},
            {"path_view_background",
             [](const QColor &c) {
                 setPathViewBackgroundColor(c);
             }},
            {"tool_length_visualisation",
             [](const QColor &c) {
                 setToolLengthColor(c);
             }},
            {"tool_cross",
             [](const QColor &c) {
                 setToolCrossColor(c);
             }},
            {"tangential_tool",
             [](const QColor &c) {
                 setTangentialToolColor(c);
             }},
            {"soft_limit",
             [](const QColor &c) {
                 setSoftLimitColor(c);
             }},
            {"gcode_axis_X",
             [](const QColor &c) {
                 setGCodeAxisColor(0, c);
             }},
            {"gcode_axis_Y",
             [](const QColor &c) {
                 setGCodeAxisColor(1, c);
             }},
            {"gcode_axis_Z",
             [](const QColor &c) {
                 setGCodeAxisColor(2, c);
             }},
    };
    const auto it = routes.constFind(name);
    if (it != routes.constEnd())
        (*it)(color);
}
