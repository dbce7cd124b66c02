// The segment debug dump: one planned segment as the executor saw it at one sample.
#include "config/datapaths.h"
#include "segments/pathsegment.h"
#include "trajectory/segmentsexecutor.h"
#include "trajectory/trajectorylog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString num(double v)
{
    // The format 'g' with 50 significant digits goes well past the 17 that tell any two doubles
    // apart, so values differing only in the last bit print differently. It drops trailing zeros:
    // 1.0 prints as 1, while 0.1 starts 0.10000000000000000555.
    return QString::number(v, 'g', 50);
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Appends to out without clearing it. The segment's own block and the fragment block both go
// through here, so their rows have the same labels and order and can be compared line by line.
void parsValues(QString &out, const SegmentParsData &d)
{
    const QString nl = QStringLiteral("\r\n");
    out += QStringLiteral("pars type: ") + num(d.parsType) + nl;
    out += QStringLiteral("smax: ") + num(d.sMax) + nl;
    out += QStringLiteral("dir: ") + num(d.dir) + nl;
    out += QStringLiteral("end vel: ") + num(d.endVel) + nl;
    out += QStringLiteral("start vel: ") + num(d.startVel) + nl;
    out += QStringLiteral("start acc: ") + num(d.startAcc) + nl;
}

} // namespace

// Works from its arguments alone and touches no executor state, so it needs no instance. t, T,
// stage and s are printed as passed, not checked against seg.
QString SegmentsExecutor::dbgText(const PathSegment &seg, double t, double T, int stage, double s)
{
    const QString nl = QStringLiteral("\r\n");
    QString out;
    out += QStringLiteral("SEGMENT:") + nl + nl;
    out += QStringLiteral("type: ") + seg.typeName() + nl;
    // Only this type gets the row, so later rows shift by one between dumps: find a value by its
    // label, not by its line position.
    if (seg.getType() == TP_ARC_FREE_FEED)
        out += QStringLiteral("subsegments: ") + QString::number(seg.getSubsegmentsCount()) + nl;
    out += QStringLiteral("line: ") + QString::number(seg.getLine()) + nl;
    out += QStringLiteral("orig line: ") + QString::number(seg.getOrigLine()) + nl;
    out += QStringLiteral("N: ") + QString::number(seg.getBlockNr()) + nl;
    out += QStringLiteral("comm nr: ") + QString::number(seg.getCommNr()) + nl;
    out += QStringLiteral("is split: ") + flag(seg.isSplit()) + nl;
    out += QStringLiteral("MOTION:") + nl + nl;
    out += QStringLiteral("v max: ") + num(seg.getVMax()) + nl;
    out += QStringLiteral("v mid: ") + num(seg.getVMid()) + nl;
    out += QStringLiteral("smax: ") + num(seg.getSMax()) + nl;
    out += QStringLiteral("tot dist: ") + num(seg.getTotDist()) + nl;
    // Subtracted as doubles before printing, so a tiny gap between the two lengths shows directly.
    // With smax 10 and tot dist 9.5 the row reads 0.5; a negative value means the planned distance
    // exceeds smax.
    out += QStringLiteral("smax - tot dist: ") + num(seg.getSMax() - seg.getTotDist()) + nl;
    out += QStringLiteral("len: ") + num(seg.getLen()) + nl;
    out += QStringLiteral("orig len: ") + num(seg.getOrigLen()) + nl;
    out += QStringLiteral("start vel: ") + num(seg.getPhaseStartVel(0)) + nl;
    out += QStringLiteral("start acc: ") + num(seg.getPhaseStartAcc(0)) + nl;
    out += QStringLiteral("end vel: ") + num(seg.getEndVel()) + nl;
    out += QStringLiteral("end acc: ") + num(seg.getEndAcc()) + nl;
    out += QStringLiteral("acc lim: ") + num(seg.getAccLim()) + nl;
    out += QStringLiteral("jerk lim: ") + num(seg.getJerkLim()) + nl;
    out += nl + nl + nl + QStringLiteral("PARS: ") + nl + nl;
    out += QStringLiteral("parsed: ") + flag(seg.isParsed()) + nl;
    out += QStringLiteral("parsed err: ") + flag(seg.isParsedErr()) + nl;
    out += QStringLiteral("parsed as fragment: ") + flag(seg.isParsedAsFragment()) + nl + nl;
    out += QStringLiteral("pars data: ") + nl + nl;
    parsValues(out, seg.getParsData());
    out += nl + nl + nl + QStringLiteral("TIM - DIST: ") + nl + nl;
    out += QStringLiteral("tot tim: ") + num(seg.getTotTime()) + nl;
    // Phases are numbered from 0, so the labels run from "time 0: " to "time 6: ", and the
    // distances below use the same numbers.
    for (int i = 0; i < 7; ++i)
        out += QStringLiteral("time %1: ").arg(i) + num(seg.getPhaseTime(i)) + nl;
    // Repeated from the motion block so that the total stands beside the seven distances it can be
    // checked against.
    out += QStringLiteral("tot dist: ") + num(seg.getTotDist()) + nl;
    for (int i = 0; i < 7; ++i)
        out += QStringLiteral("dist %1: ").arg(i) + num(seg.getPhaseDist(i)) + nl;
    out += QStringLiteral("t: ") + num(t) + nl;
    out += QStringLiteral("Tseg: ") + num(T) + nl;
    out += QStringLiteral("dist: ") + num(s) + nl;
    out += QStringLiteral("stage: ") + num(stage) + nl;
    if (seg.isParsedAsFragment()) {
        // A local copy that must outlive the loop below, whose f refers into its fragment list.
        const FragmentParsData data = seg.getFragmentParsData();
        out += nl + nl + nl + QStringLiteral("PARSED AS FRAGMENT: ") + nl + nl + nl;
        out += QStringLiteral("big seg pars data: ") + nl + nl;
        parsValues(out, data.parsData);
        out += nl + QStringLiteral("phases: ") + nl + nl;
        // The fragment results keep what each fragment began and ended with; the values before a
        // fragment are those it started from, the free lengths before it include its own length.
        for (int k = 0; k < data.fragments.size(); ++k) {
            const return_pars_fragment &f = data.fragments.at(k);
            // The mean slope of the acceleration over the fragment: from 0 to 50 in 0.01 gives
            // 5000. A time of zero, below zero or not a number gives 0 instead of a division.
            const double jerk = f.time > 0.0 ? (f.endAcc - f.startAcc) / f.time : 0.0;
            // Some fields feed two rows, so maxVel bef and aft always agree, as do v act bef and
            // start vel. The lengths before are sums: with segDistLeft 8 and dist 2, sa act bef is
            // 10 and sa act aft 8.
            const QList<QPair<const char *, double>> rows = {
                    {"phase: ", double(k)},          {"v act bef: ", f.startVel},
                    {"v act aft: ", f.endVel},       {"a act bef: ", f.startAcc},
                    {"a act aft: ", f.endAcc},       {"sa act bef: ", f.segDistLeft + f.dist},
                    {"sa act aft: ", f.segDistLeft}, {"lTmp bef: ", f.phaseDistLeft + f.dist},
                    {"lTmp aft: ", f.phaseDistLeft}, {"maxVel bef: ", f.vMax},
                    {"maxVel aft: ", f.vMax},        {"jerk: ", jerk},
                    {"distance: ", f.dist},          {"time: ", f.time},
                    {"start acc 1: ", f.startAcc},   {"start acc 2: ", f.phaseEndAcc},
                    {"start vel: ", f.startVel},     {"end vel: ", f.segEndVel},
                    {"end acc: ", f.segEndAcc},      {"mid vel: ", f.vMid},
            };
            for (const auto &r : rows)
                out += QString::fromLatin1(r.first) + num(r.second) + nl;
        }
    }
    return out;
}

// Failures to find a path or open the file are only logged; the caller gets no result.
void SegmentsExecutor::makeDbgFile(const PathSegment &seg, double t, double T, int stage, double s) const
{
    const QString path = dbgTxtFilePath(QStringLiteral("Dbg_SegExec_"));
    // Leaves before any directory is made.
    if (path.isEmpty()) {
        qCWarning(lcTrajectory) << "SegmentsExecutor::makeDbgFile" << noProfileForDumps();
        return;
    }
    // The checks below run in order and stop at the first failure: opening a file does not create
    // its directory, so the directories come first. Without the Text flag the line ends set by
    // dbgText are written unchanged.
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(dbgDir()).absolutePath()) || !QDir().mkpath(dbgDir())
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcTrajectory) << "SegmentsExecutor::makeDbgFile"
                                << "Can't open dbg file: " + path;
        return;
    }
    QTextStream stream(&file);
    stream << dbgText(seg, t, T, stage, s);
    // Moves the buffered text into the file while it is still open.
    stream.flush();
    file.close();
}
