// The fixed numbers of the parameter store: descriptions, initial values, limits and flags.
#include "params/paramnumbers.h"
#include "params/params.h"

#include "base/segmenttype.h"
#include "machine/axes.h"

#include <limits>

namespace {

// Stands for "no limit" in the table below, with -M as the lower end. It is the largest finite
// double, not infinity, so the limits remain ordinary numbers that can be compared and stored.
constexpr double M = std::numeric_limits<double>::max();

QString axisLetter(int axis)
{
    return axisIndexToName(axis);
}

} // namespace

// Creates the entry first, because p(nr) is dereferenced without a check. Limits and flags are set
// before the value, so the initial value meets its own range and should lie inside it, as 80 does
// in 0 to 89. The result of setValue is not looked at.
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

// Builds the table in a fixed order: the native units before the wear limit is asked for, all
// definitions before markSavedParams, which passes over numbers that do not exist yet, and the
// debug points at the end. m_toolCount has to be final by then, as it sets both the size of the
// tool block and the upper limit of the tool numbers.
void Params::registerAllParams()
{
    StoreLock lock(this);
    // Readable names for the last two arguments of defineParam, integerOnly and readOnly, in that
    // order.
    const bool INT = true, REAL = false, RO = true, RW = false;
    const QString none;

    // Modal states are kept as their G-code number with a display text beside it: 80 with "G80"
    // here, 17 with "XY" for the plane. The limits therefore follow the code numbers, such as 17
    // to 19 for G17, G18 and G19.
    defineParam(paramnr::motionMode, QStringLiteral("motion (group 1)"), 80, QStringLiteral("G80"), 0, 89, INT, RO);
    defineParam(paramnr::plane, QStringLiteral("plane selection (group 2)"), 17, QStringLiteral("XY"), 17, 19, INT, RW);
    defineParam(paramnr::distanceMode, QStringLiteral("distance mode (group 3)"), 90, QStringLiteral("abs"), 90, 91,
                INT, RW);
    defineParam(paramnr::units, QStringLiteral("units (group 6)"), 21, QStringLiteral("mm"), 20, 21, INT, RW);
    defineParam(paramnr::cannedCycleReturn, QStringLiteral("canned cycles return mode (group 10)"), 98,
                QStringLiteral("init level"), 98, 99, INT, RW);
    defineParam(paramnr::cannedCycleRPlane, QStringLiteral("canned cycles r plane"), 0, none, -M, M, REAL, RW);
    defineParam(paramnr::cannedCyclePos, QStringLiteral("canned cycles pos"), 0, none, -M, M, REAL, RW);
    defineParam(paramnr::cannedCycleWaitTime, QStringLiteral("canned cycles wait time"), 0, none, 0, M, REAL, RW);
    defineParam(paramnr::cannedCyclePeck, QStringLiteral("canned cycles peck"), 0, none, 0, M, REAL, RW);
    defineParam(paramnr::cannedCyclePeckTolerance, QStringLiteral("canned cycles peck tolerance"), 0, none, 0, M, REAL,
                RW);
    defineParam(paramnr::cannedCycleInitPlane, QStringLiteral("canned cycles init plane"), 0, none, -M, M, REAL, RW);
    defineParam(paramnr::laserMode, QStringLiteral("laser mode: Off/Img/Manual/Cut"), 0, QStringLiteral("Off"), 0, 3,
                INT, RO);
    defineParam(paramnr::laserManualOut, QStringLiteral("laser manual out"), 0, none, 0, 10, REAL, RO);
    // This flag holds the G-code itself, 68 for active and 69 for not active, unlike g92Active,
    // which is 1 or 0.
    defineParam(paramnr::g68Active, QStringLiteral("G68 active"), 69, QStringLiteral("non active"), 68, 69, INT, RW);
    for (int a = 0; a < 3; ++a)
        defineParam(paramnr::g68CenterX + a, QStringLiteral("G68 center ") + axisLetter(a), 0, none, -M, M, REAL, RW);
    defineParam(paramnr::g68Angle, QStringLiteral("G68 angle"), 0, none, -360, 360, REAL, RW);
    defineParam(paramnr::g68Plane, QStringLiteral("G68 plane selection"), 17, QStringLiteral("XY"), 17, 19, INT, RW);
    // Both path tolerances start at 0.02 and are limited to 0 to 1. They belong to the saved
    // parameters and are also written by getConfig.
    defineParam(paramnr::pathOptXYZMaxDeviation, QStringLiteral("XYZ Path Curve Optimization Tolerance"), 0.02, none, 0,
                1, REAL, RW);
    defineParam(paramnr::pathOptABCMaxDeviation, QStringLiteral("ABC Path Curve Optimization Tolerance"), 0.02, none, 0,
                1, REAL, RW);

    defineParam(paramnr::probeSuccess, QStringLiteral("Probe result"), 0, none, 0, 1, INT, RW);
    // Each block takes six consecutive numbers, one per axis. readVector and writeVector depend on
    // this, since they address a vector by its first number only.
    for (int a = 0; a < 6; ++a) {
        const QString letter = axisLetter(a);
        defineParam(paramnr::probeProgPosX + a, QStringLiteral("Probe prog pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(paramnr::probeAbsPosX + a, QStringLiteral("Probe abs pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(paramnr::g28HomeX + a, QStringLiteral("G28 pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(paramnr::g30HomeX + a, QStringLiteral("G30 pos ") + letter, 0, none, -M, M, REAL, RW);
        defineParam(paramnr::g92OffsetX + a, QStringLiteral("G92 offset ") + letter, 0, none, -M, M, REAL, RW);
        // Read-only does not mean constant: setRefPosition changes these six entries through p()
        // whenever the position moves.
        defineParam(paramnr::refPositionX + a, QStringLiteral("ref position ") + letter, 1000, none, -M, M, REAL, RO);
    }
    defineParam(paramnr::g92Active, QStringLiteral("G92 active"), 0, QStringLiteral("non active"), 0, 1, INT, RW);
    // These limits do more than guard this one value: getOffsetBase and setOffsetBase test their
    // coordinate system number against them. The name functions and the loops over the bases have
    // 1 to 9 written out and would need the same change.
    defineParam(paramnr::workOffsetNr, QStringLiteral("coordinate system (group 12)"), 1, none, 1, 9, INT, RW);
    // The systems lie 20 numbers apart and use the first six: system 2, axis 1 is workOffsetBase +
    // 41. Counting starts at 1, so the first entry is workOffsetBase + 20. workOffsetNr() in the
    // positions code uses the same formula.
    for (int n = 1; n <= 9; ++n)
        for (int a = 0; a < 6; ++a)
            defineParam(paramnr::workOffsetBase + 20 * n + a, QStringLiteral("offset base"), 0, none, -M, M, REAL, RW);

    // The native units come before the tool block: they decide the registered wear limits.
    defineParam(paramnr::nativeUnits, QStringLiteral("native units inch/mm"), 21, QStringLiteral("mm"), 20, 21, INT,
                RW);
    defineParam(paramnr::precision, QStringLiteral("precision (G64)"), 0.01, none, 0, M, REAL, RW);
    defineParam(paramnr::feedrate, QStringLiteral("feedrate (F)"), 1000, none, 0, M, REAL, RW);
    defineParam(paramnr::spindleSpeed, QStringLiteral("spindle speed (S)"), 1000, none, 0, M, REAL, RW);
    defineParam(paramnr::jogVelPerc, QStringLiteral("jog velocity [%]"), 0, none, 0, 100, REAL, RO);
    defineParam(paramnr::jogVelLim, QStringLiteral("jog velocity limit"), 0, none, 0, M, REAL, RO);
    defineParam(paramnr::ijkMode, QStringLiteral("ijk mode: rel/abs"), 0, QStringLiteral("rel"), 0, 1, INT, RW);
    defineParam(paramnr::fro100, QStringLiteral("FRO always 100"), 0, QStringLiteral("no"), 0, 1, INT, RO);
    defineParam(paramnr::xAxisMode, QStringLiteral("X axis diameter mode"), 0, QStringLiteral("radius mode"), 0, 1, INT,
                RO);
    // 0 shows the program position and 1 the reference position; setDispPosType writes the same
    // numbers and texts.
    defineParam(paramnr::dispPosType, QStringLiteral("disp pos: ref/prog"), 0, QStringLiteral("prog"), 0, 1, INT, RW);
    defineParam(paramnr::makeSegDbgFile, QStringLiteral("Make seg dbg file"), 0, none, 0, 1, INT, RW);

    // 0 is allowed in all three tool numbers and means that no tool is chosen.
    defineParam(paramnr::selectedTool, QStringLiteral("selected tool nr (T)"), 0, none, 0, m_toolCount, INT, RW);
    defineParam(paramnr::spindleTool, QStringLiteral("in spindle tool nr"), 0, none, 0, m_toolCount, INT, RW);
    defineParam(paramnr::toolNrOffset, QStringLiteral("tool nr offset (H)"), 0, none, 0, m_toolCount, INT, RW);

    // Tool 0 is "no tool": all zero and fixed.
    defineParam(paramnr::toolTable, QStringLiteral("tool 0 length"), 0, none, 0, 0, REAL, RO);
    defineParam(paramnr::toolTable + 1, QStringLiteral("tool 0 diameter"), 0, none, 0, 0, REAL, RO);
    // Only X and Y have an offset entry here. The offset of axis 2 is the tool length, at the
    // start of the block, whereas the wear entries below cover all three axes.
    for (int a = 0; a < 2; ++a)
        defineParam(paramnr::toolTable + 2 + a, QStringLiteral("tool 0 ") + axisLetter(a) + QStringLiteral(" offset"),
                    0, none, 0, 0, REAL, RO);
    for (int a = 0; a < 3; ++a)
        defineParam(paramnr::toolTable + 4 + a,
                    QStringLiteral("tool 0 ") + axisLetter(a) + QStringLiteral(" wear offset"), 0, none, 0, 0, REAL,
                    RO);
    defineParam(paramnr::toolTable + 7, QStringLiteral("tool 0 diameter wear"), 0, none, 0, 0, REAL, RO);

    // Read once, after the native units exist, and used as a symmetric limit for all wear entries:
    // w = 2 would allow -2 to 2.
    const double w = getWearOffsetLimit();
    for (int t = 1; t <= m_toolCount; ++t) {
        // Eight numbers per tool: tool 3 occupies toolTable + 24 to toolTable + 31. Within the
        // block come length, diameter, two offsets, three wears and the diameter wear, the same
        // order as kToolFields.
        const int base = paramnr::toolTable + 8 * t;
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

    // Needs the finished table, since it sets a flag on entries that already exist.
    markSavedParams();
    resetDbgPt();
}

// Collects the numbers first and then sets the saved flag on each. It only adds the flag and does
// not clear it on other parameters. The number formulas have to agree with those in
// registerAllParams.
void Params::markSavedParams()
{
    StoreLock lock(this);
    QList<int> saved{paramnr::nativeUnits,           paramnr::workOffsetNr, paramnr::selectedTool,
                     paramnr::spindleTool,           paramnr::toolNrOffset, paramnr::pathOptXYZMaxDeviation,
                     paramnr::pathOptABCMaxDeviation};
    for (int a = 0; a < 6; ++a) {
        saved << paramnr::g28HomeX + a << paramnr::g30HomeX + a << paramnr::g92OffsetX + a;
        for (int n = 1; n <= 9; ++n)
            saved << paramnr::workOffsetBase + 20 * n + a;
    }
    // Starts at tool 1, because tool 0 is fixed at zero. With two tools the range is toolTable + 8
    // to toolTable + 23, which is 16 entries.
    for (int nr = paramnr::toolTable + 8; nr <= paramnr::toolTable + 7 + 8 * m_toolCount; ++nr)
        saved << nr;
    for (int nr : saved) {
        // A number that is not registered is passed over.
        if (Param *prm = p(nr))
            prm->setSaved(true);
    }
}

// Defines the debug points anew, so a later call puts every extreme, segment type and line back to
// its starting value.
void Params::resetDbgPt()
{
    StoreLock lock(this);
    static const char *const sources[] = {"gen ", "sent "};
    static const char *const quantities[] = {"pos ", "vel "};
    static const char *const extremes[] = {"max ", "min "};
    for (int k = 0; k < 8; ++k) {
        // The index k is split into three choices: k = 5 gives 5 / 4 = 1 "sent", (5 / 2) % 2 = 0
        // "pos" and 5 % 2 = 1 "min". The order of DbgPtType has to follow this scheme, as k is
        // cast to it below.
        const QString prefix = QStringLiteral("dbg pt ") + QLatin1String(sources[k / 4])
                               + QLatin1String(quantities[(k / 2) % 2]) + QLatin1String(extremes[k % 2]);
        // Maxima start at the lowest value, minima at the highest, so the first sample wins.
        const double initial = (k % 2 == 0) ? -M : M;
        for (int a = 0; a < 6; ++a) {
            // Each axis of a point needs three consecutive numbers: the value, the segment type
            // and the line, so getDbgPtParamNr has to leave that room.
            const int nr = getDbgPtParamNr(static_cast<DbgPtType>(k), a);
            defineParam(nr, prefix + axisLetter(a), initial, QString(), -M, M, false, true);
            defineParam(nr + 1, QStringLiteral("seg type"), 0, pathSegmentTypeName(TP_EMPTY), 0, 39, true, true);
            // Starts at -1, which is no real line number; the lower limit of -2 leaves room for
            // one further special value.
            defineParam(nr + 2, QStringLiteral("line"), -1, QString(), -2, M, true, true);
        }
    }
}
