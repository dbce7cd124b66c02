#pragma once

// A cam profile file written by the test: a round cam (base diameter 40 unless given; its points every 30°
// of cam angle, the last one closing the turn), with the grinding settings small enough that a
// program has a handful of passes.

#include "config/configlist.h"

#include <QByteArray>
#include <QString>
#include <cmath>

namespace camtest {

// "X<angle>Y<-x>Z<y>" lines after the header and the start marker; `lobe` raises the profile
// by lobe·(1 + cos angle) so that it is not a circle.
inline QByteArray roundCamProfile(int points = 13, double lobe = 0.0, const QByteArray &diameter = "40.0")
{
    QByteArray text = "%\n( Dko " + diameter + " [mm] " + diameter + " )\nG90\nG1\n";
    for (int i = 0; i < points; ++i) {
        const double angle = 30.0 * i;
        const double rise = lobe * (1.0 + std::cos(angle * M_PI / 180.0));
        text += "X" + QByteArray::number(angle) + " Y0 Z" + QByteArray::number(rise, 'f', 6) + "\n";
    }
    text += "M30\n";
    return text;
}

// The cam interpreter's node with both path makers' values; velocities distinct per use so that
// a program shows which rule made each move.
inline ConfigList *camSettings(double startAllow, double decrement, int finishCycles, int afterCycles,
                               const QString &grindRad, const QString &reverse)
{
    auto *cam = new ConfigList(QStringLiteral("camInterpreter"));
    auto *grind = new ConfigList(QStringLiteral("grindPathMaker"));
    const auto add = [](ConfigList *node, const char *key, const QString &value) {
        node->addChild(new ConfigList(QString::fromLatin1(key), value));
    };
    add(grind, "allowDecrPerRound", QString::number(decrement));
    add(grind, "startAllow", QString::number(startAllow));
    add(grind, "finishCyclesNr", QString::number(finishCycles));
    add(grind, "afterFinishCyclesNr", QString::number(afterCycles));
    add(grind, "almostFinishCyclesNr", QStringLiteral("3"));
    add(grind, "linSpeed", QStringLiteral("1"));
    add(grind, "almostFinishVelocity", QStringLiteral("2"));
    add(grind, "finishVelocity", QStringLiteral("3"));
    add(grind, "afterFinishVelocity", QStringLiteral("4.9"));
    add(grind, "safeDist", QStringLiteral("5"));
    add(grind, "prec", QStringLiteral("0.02"));
    cam->addChild(grind);
    auto *gts = new ConfigList(QStringLiteral("GTSPathMaker"));
    add(gts, "safeDist", QStringLiteral("5"));
    add(gts, "gtsSpeed", QStringLiteral("5"));
    add(gts, "gtsArcSpeed", QStringLiteral("6"));
    add(gts, "prec", QStringLiteral("0.02"));
    cam->addChild(gts);
    add(cam, "reverse", reverse);
    if (!grindRad.isNull())
        add(cam, "grindRad", grindRad);
    return cam;
}

} // namespace camtest
