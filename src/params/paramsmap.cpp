// The fixed numbers of the parameter store: descriptions, initial values, limits and flags.
#include "params/params.h"

#include "machine/axes.h"
#include "segments/pathsegment.h"

#include <QMutexLocker>
#include <limits>

namespace {

constexpr double M = std::numeric_limits<double>::max();

QString axisLetter(int axis)
{
    return axisIndexToName(axis);
}

} // namespace

void Params::defineParam(int nr, const QString &name, double value, const QString &valueText, double min, double max,
                         bool integerOnly, bool readOnly)
{
    addNewParam(nr);
    Param *prm = p(nr);
    prm->setName(name);
    prm->setMin(min);
    prm->setMax(max);
    prm->setIntegerOnly(integerOnly);
    prm->setReadOnly(readOnly);
    prm->setValue(value, valueText);
}

void Params::registerAllParams()
{
    QMutexLocker lock(&m_mutex);
    const bool INT = true, REAL = false, RO = true, RW = false;
    const QString none;

    defineParam(4001, QStringLiteral("motion (group 1)"), 80, QStringLiteral("G80"), 0, 89, INT, RO);
    defineParam(4002, QStringLiteral("plane selection (group 2)"), 17, QStringLiteral("XY"), 17, 19, INT, RW);
    defineParam(4003, QStringLiteral("distance mode (group 3)"), 90, QStringLiteral("abs"), 90, 91, INT, RW);
    defineParam(4006, QStringLiteral("units (group 6)"), 21, QStringLiteral("mm"), 20, 21, INT, RW);
    defineParam(4007, QStringLiteral("canned cycles return mode (group 10)"), 98, QStringLiteral("init level"), 98, 99,
                INT, RW);
    defineParam(4008, QStringLiteral("canned cycles r plane"), 0, none, -M, M, REAL, RW);
    defineParam(4009, QStringLiteral("canned cycles pos"), 0, none, -M, M, REAL, RW);
    defineParam(4010, QStringLiteral("canned cycles wait time"), 0, none, 0, M, REAL, RW);
    defineParam(4011, QStringLiteral("canned cycles peck"), 0, none, 0, M, REAL, RW);
    defineParam(4012, QStringLiteral("canned cycles peck tolerance"), 0, none, 0, M, REAL, RW);
    defineParam(4013, QStringLiteral("canned cycles init plane"), 0, none, -M, M, REAL, RW);
    defineParam(4020, QStringLiteral("laser mode: Off/Img/Manual/Cut"), 0, QStringLiteral("Off"), 0, 3, INT, RO);
    defineParam(4021, QStringLiteral("laser manual out"), 0, none, 0, 10, REAL, RO);
    defineParam(4030, QStringLiteral("G68 active"), 69, QStringLiteral("non active"), 68, 69, INT, RW);
    for (int a = 0; a < 3; ++a)
        defineParam(4031 + a, QStringLiteral("G68 center ") + axisLetter(a), 0, none, -M, M, REAL, RW);
    defineParam(4034, QStringLiteral("G68 angle"), 0, none, -360, 360, REAL, RW);
    defineParam(4035, QStringLiteral("G68 plane selection"), 17, QStringLiteral("XY"), 17, 19, INT, RW);
    defineParam(4150, QStringLiteral("XYZ Path Curve Optimization Tolerance"), 0.02, none, 0, 1, REAL, RW);
    defineParam(4151, QStringLiteral("ABC Path Curve Optimization Tolerance"), 0.02, none, 0, 1, REAL, RW);

    defineParam(5060, QStringLiteral("Probe result"), 0, none, 0, 1, INT, RW);
    for (int a = 0; a < 6; ++a) {
        const QString letter = axisLetter(a);
        defineParam(5061 + a, QStringLiteral("Probe prog pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(5081 + a, QStringLiteral("Probe abs pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(5161 + a, QStringLiteral("G28 pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(5181 + a, QStringLiteral("G30 pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(5211 + a, QStringLiteral("G92 offset ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(10021 + a, QStringLiteral("ref position ") + letter, 1000, none, -M, M, REAL, RO);
    }
    defineParam(5210, QStringLiteral("G92 active"), 0, QStringLiteral("non active"), 0, 1, INT, RW);
    defineParam(5220, QStringLiteral("coordinate system (group 12)"), 1, none, 1, 9, INT, RW);
    for (int n = 1; n <= 9; ++n)
        for (int a = 0; a < 6; ++a)
            defineParam(5201 + 20 * n + a, QStringLiteral("offset base"), 0, none, -M, M, REAL, RW);

    // The native units come before the tool block: they decide the registered wear limits.
    defineParam(9000, QStringLiteral("native units inch/mm"), 21, QStringLiteral("mm"), 20, 21, INT, RW);
    defineParam(9001, QStringLiteral("precision (G64)"), 0.01, none, 0, M, REAL, RW);
    defineParam(9002, QStringLiteral("feedrate (F)"), 1000, none, 0, M, REAL, RW);
    defineParam(9003, QStringLiteral("spindle speed (S)"), 1000, none, 0, M, REAL, RW);
    defineParam(9004, QStringLiteral("jog velocity [%]"), 0, none, 0, 100, REAL, RO);
    defineParam(9005, QStringLiteral("jog velocity limit"), 0, none, 0, M, REAL, RO);
    defineParam(9006, QStringLiteral("ijk mode: rel/abs"), 0, QStringLiteral("rel"), 0, 1, INT, RW);
    defineParam(9007, QStringLiteral("FRO always 100"), 0, QStringLiteral("no"), 0, 1, INT, RO);
    defineParam(9008, QStringLiteral("X axis diameter mode"), 0, QStringLiteral("radius mode"), 0, 1, INT, RO);
    defineParam(10120, QStringLiteral("disp pos: ref/prog"), 0, QStringLiteral("prog"), 0, 1, INT, RW);
    defineParam(10200, QStringLiteral("Make seg dbg file"), 0, none, 0, 1, INT, RW);

    defineParam(6000, QStringLiteral("selected tool nr (T)"), 0, none, 0, m_toolCount, INT, RW);
    defineParam(6002, QStringLiteral("in spindle tool nr"), 0, none, 0, m_toolCount, INT, RW);
    defineParam(6003, QStringLiteral("tool nr offset (H)"), 0, none, 0, m_toolCount, INT, RW);

    // Tool 0 is "no tool": all zero and fixed.
    defineParam(6010, QStringLiteral("tool 0 length"), 0, none, 0, 0, REAL, RO);
    defineParam(6011, QStringLiteral("tool 0 diameter"), 0, none, 0, 0, REAL, RO);
    for (int a = 0; a < 2; ++a)
        defineParam(6012 + a, QStringLiteral("tool 0 ") + axisLetter(a) + QStringLiteral(" offset"), 0, none, 0, 0,
                    REAL, RO);
    for (int a = 0; a < 3; ++a)
        defineParam(6014 + a, QStringLiteral("tool 0 ") + axisLetter(a) + QStringLiteral(" wear offset"), 0, none, 0, 0,
                    REAL, RO);
    defineParam(6017, QStringLiteral("tool 0 diameter wear"), 0, none, 0, 0, REAL, RO);

    const double w = getWearOffsetLimit();
    for (int t = 1; t <= m_toolCount; ++t) {
        const int base = 6010 + 8 * t;
        const QString tool = QStringLiteral("tool ") + QString::number(t) + QLatin1Char(' ');
        defineParam(base, tool + QStringLiteral("length"), 0, none, -M, M, REAL, RW);
        defineParam(base + 1, tool + QStringLiteral("diameter"), 0, none, -M, M, REAL, RW);
        for (int a = 0; a < 2; ++a)
            defineParam(base + 2 + a, tool + axisLetter(a) + QStringLiteral(" axis offset"), 0, none, -M, M, REAL, RW);
        for (int a = 0; a < 3; ++a)
            defineParam(base + 4 + a, tool + axisLetter(a) + QStringLiteral(" axis wear offset"), 0, none, -w, w, REAL,
                        RW);
        defineParam(base + 7, tool + QStringLiteral("diameter wear"), 0, none, -w, w, REAL, RW);
    }

    markSavedParams();
    resetDbgPt();
}

void Params::markSavedParams()
{
    QMutexLocker lock(&m_mutex);
    QList<int> saved{9000, 5220, 6000, 6002, 6003, 4150, 4151};
    for (int a = 0; a < 6; ++a) {
        saved << 5161 + a << 5181 + a << 5211 + a;
        for (int n = 1; n <= 9; ++n)
            saved << 5201 + 20 * n + a;
    }
    for (int nr = 6010 + 8; nr <= 6017 + 8 * m_toolCount; ++nr)
        saved << nr;
    for (int nr : saved) {
        if (Param *prm = p(nr))
            prm->setSaved(true);
    }
}

void Params::resetDbgPt()
{
    QMutexLocker lock(&m_mutex);
    static const char *const sources[] = {"gen ", "sent "};
    static const char *const quantities[] = {"pos ", "vel "};
    static const char *const extremes[] = {"max ", "min "};
    for (int k = 0; k < 8; ++k) {
        const QString prefix = QStringLiteral("dbg pt ") + QLatin1String(sources[k / 4])
                               + QLatin1String(quantities[(k / 2) % 2]) + QLatin1String(extremes[k % 2]);
        // Maxima start at the lowest value, minima at the highest, so the first sample wins.
        const double initial = (k % 2 == 0) ? -M : M;
        for (int a = 0; a < 6; ++a) {
            const int nr = getDbgPtParamNr(static_cast<DbgPtType>(k), a);
            defineParam(nr, prefix + axisLetter(a), initial, QString(), -M, M, false, true);
            defineParam(nr + 1, QStringLiteral("seg type"), 0, PathSegment::typeName(TP_EMPTY), 0, 39, true, true);
            defineParam(nr + 2, QStringLiteral("line"), -1, QString(), -2, M, true, true);
        }
    }
}
