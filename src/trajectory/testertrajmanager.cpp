#include "trajectory/testertrajmanager.h"

#include "base/gcode.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/trajectorylog.h"
#include "trajectory/trajectoryplanner.h"

#include <QMutexLocker>

#include <cmath>
#include <exception>
#include <utility>

TesterTrajManager::TesterTrajManager(Params *params, SegmentList *pathSegments, TrajPointsQueue &queue,
                                     QList<Vector3> *preview, QObject *parent)
    : TrajectoryManager(params, true, pathSegments, nullptr, nullptr, queue, nullptr, preview, parent)
{
    m_standstillPoint.velLimit = 0.0;
    m_standstillPoint.resultantVel = 0.0;
    m_standstillPoint.laserPower = -1;
    m_planner->setSegmentSource(pathSegments);
    connect(m_planner, &TrajectoryPlanner::testTimeChanged_SIG, this, &TesterTrajManager::testTimeChanged_SIG);
}

TesterTrajManager::~TesterTrajManager() = default;

bool TesterTrajManager::requestStop()
{
    const bool running = m_planner->isRunning();
    if (running)
        m_planner->requestStop();
    return running;
}

void TesterTrajManager::handOverSetting(Setting setting)
{
    bool first = false;
    {
        QMutexLocker lock(&m_handedMutex);
        first = m_handed.empty();
        m_handed.push_back(std::move(setting));
    }
    // One application for what comes until it runs. Delivered inside a test (a wait in a local
    // event loop of the manager's thread), it leaves them to the test's end.
    if (first) {
        QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_inTest)
                        applyHandedOver();
                },
                Qt::QueuedConnection);
    }
}

void TesterTrajManager::applyHandedOver()
{
    std::vector<Setting> taken;
    {
        QMutexLocker lock(&m_handedMutex);
        taken.swap(m_handed);
    }
    for (const Setting &setting : taken)
        setting(*this);
}

void TesterTrajManager::beginTest()
{
    applyHandedOver();
    m_inTest = true;
}

void TesterTrajManager::endTest()
{
    m_inTest = false;
    applyHandedOver();
}

void TesterTrajManager::endWithError(const QString &text)
{
    qCWarning(lcTrajectory) << "TesterTrajManager:" << text;
    Q_EMIT segBuildErr_SIG(text);
    if (m_pathSegments)
        m_curPathSn.store(m_pathSegments->size());
}

void TesterTrajManager::stepOver(int type)
{
    const int sn = m_curPathSn.load();
    if (m_pathSegments && sn >= 0 && sn < m_pathSegments->size())
        addStandstill(100.0, type, m_pathSegments->at(sn)->getLine());
    m_curPathSn.store(sn + 1);
}

void TesterTrajManager::addStandstill(double ms, int type, int line)
{
    if (m_testType != TestPlanner || !m_testParams)
        return;
    if (!std::isfinite(ms) || ms <= 0.0)
        return;
    m_standstillPoint.pos = m_testParams->getRefPosition();
    m_standstillPoint.line = line;
    m_standstillPoint.segType = type;
    const long long n = static_cast<long long>(std::min(2.0 * std::trunc(ms), 2.0 * 2400000.0));
    for (long long i = 0; i < n; ++i) {
        while (!m_pointsQueue.put(m_standstillPoint)) {
            if (m_planner->isStopRequested() || m_stopRequested.load())
                return;
        }
    }
}

void TesterTrajManager::tpUpdate()
{
    const int sn = m_curPathSn.load();
    if (!m_pathSegments || sn < 0 || sn >= m_pathSegments->size())
        return;
    Params *params = m_testParams;
    if (!params) {
        endWithError(QStringLiteral("No parameter store for the test"));
        return;
    }
    PathSegment s(*m_pathSegments->at(sn));
    const int type = s.getType();
    const Vector6 ref = params->getRefPosition();
    const Vector6 unset;
    QString error;
    try {
        if (isMotionType(type)) {
            const Vector6 end = executePath(sn, ref, false, false, m_testType);
            params->setRefPosition(end);
            m_curPathSn.store(m_planner->getLastFinishedNr() + 1);
            return;
        }
        switch (type) {
        case TP_DWELL: {
            s.build(unset, params);
            const double t = s.getDwellTime();
            addStandstill(std::isfinite(t) ? std::trunc(t * 1000.0) : 0.0, TP_DWELL, s.getLine());
            stepOver(TP_DWELL);
            break;
        }
        case TP_PROBE:
            s.build(ref, params);
            stepOver(0);
            break;
        case TP_SPINDLE:
            params->setSpindleSpeed(wordValue(s, 0));
            stepOver(0);
            break;
        case TP_UNITS_CHANGE:
            params->setParam(4006, wordValue(s, 0));
            stepOver(0);
            break;
        case TP_MACRO:
            stepOver(0);
            break;
        case TP_TOOL_SELECT:
            params->setParam(6000, wordValue(s, 0));
            stepOver(0);
            break;
        case TP_TOOL_OFFSET:
            s.build(unset, params);
            params->setParam(6003, s.getToolOffsetNr());
            stepOver(0);
            break;
        case TP_REWIND:
            m_curPathSn.store(m_pathSegments->size());
            break;
        case TP_BASE_OFFSET:
            s.build(unset, params);
            params->setOffsetBase(s.getOffsetBaseNr(), s.getOffsetBase());
            stepOver(0);
            break;
        case TP_BASE_OFFSET_NR:
            s.build(unset, params);
            params->setWorkOffsetNr(s.getOffsetBaseNr());
            stepOver(0);
            break;
        case TP_FEEDRATE:
            params->setFeedrate(wordValue(s, 0));
            stepOver(0);
            break;
        case TP_PRECISION:
            params->setPrecision(wordValue(s, 1));
            stepOver(0);
            break;
        case TP_PLANE_CHANGE:
            params->setPlane(static_cast<Plane>(GCodeConv::planeFromDouble(wordValue(s, 0))));
            stepOver(0);
            break;
        case TP_CCR:
            params->setCannedCycleReturnMode(GCodeConv::returnModeFromDouble(wordValue(s, 0)));
            stepOver(0);
            break;
        case TP_ABS_INC:
            params->setParam(4003, wordValue(s, 0));
            stepOver(0);
            break;
        case TP_HASH: {
            s.build(unset, params);
            const IOSynch e = s.getIOSynch();
            params->setParam(e.getParamNumber(), e.getValue());
            stepOver(0);
            break;
        }
        case TP_G80_CANCEL_CYCLE:
            params->setMotionMode(G_80);
            stepOver(0);
            break;
        case TP_G92_OFFSET:
            params->setG92Active(s.getG92Mode() != 0);
            params->setG92Offset(s.getG92Offset());
            stepOver(0);
            break;
        case TP_G68_ROTATE:
            params->setG68Active(true);
            params->setG68Center(s.getCenter());
            params->setG68Plane(static_cast<Plane>(s.getPlane()));
            params->setG68Angle(s.getG68Angle());
            stepOver(0);
            break;
        case TP_G69_ROTATE_OFF:
            params->setG68Active(false);
            stepOver(0);
            break;
        default:
            qCDebug(lcTrajectory).noquote() << QStringLiteral("### Non motion segment: %1").arg(s.typeName());
            // Left where it is, the same segment would come back at every step.
            endWithError(QStringLiteral("Unknown segment type %1 in line %2").arg(s.typeName()).arg(s.getLine()));
            break;
        }
        return;
    } catch (const QString &e) {
        error = e;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    endWithError(errorText(error, s));
}

QString testTimeToText(double x)
{
    if (x >= 31622400.0)
        return QStringLiteral("> 1 year");
    if (!(x > 0.0))
        x = 0.0;
    const long long s = static_cast<long long>(std::floor(x + 0.5));
    const long long d = s / 86400;
    const long long h = (s % 86400) / 3600;
    const long long m = (s % 3600) / 60;
    const long long r = s % 60;
    QString text;
    if (d > 0)
        text += QString::number(d) + QStringLiteral(" d ");
    if (d > 0 || h > 0)
        text += QString::asprintf("%02lld", h) + QStringLiteral(" h ");
    if (d > 0 || h > 0 || m > 0)
        text += QString::asprintf("%02lld", m) + QStringLiteral(" m ");
    text += QString::asprintf("%02lld", r) + QStringLiteral(" s ");
    return text;
}
