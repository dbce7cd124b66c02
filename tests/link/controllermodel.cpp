/*
 * Walks a request payload record by record, sizes each record with requestLength, and appends the
 * reply that the current settings call for. Setters, getters and respond share one mutex, and
 * respond holds it for the whole payload, so a reply never mixes old and new settings. Counters
 * and one-shot outcomes such as pending sync reports, the extra reply and the probing result
 * change while replies are built, so the order of requests matters. The opcode log also feeds the
 * replies: its size supplies the point number and the datagram counters.
 */
#include "controllermodel.h"

#include "link/linkrecordbuilder.h"

#include <QMutexLocker>
#include <cstring>

namespace {

constexpr uint8_t kSyncPointKind = 6; // a point that asks for a sync report once executed

// Copies through memcpy because records are packed and p may not be aligned for a 32-bit read. The
// value is taken in the byte order of the host.
uint32_t rdU32(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Reads the opcode before looking at left, so the caller must have at least one byte at p; respond
// ensures this with its loop condition.
int ControllerModel::requestLength(const char *p, int left)
{
    // Indexed by opcode, length includes the opcode byte. Entries not listed, 88 and up, are
    // zero-initialised and so count as unknown. The zeros at 9 and 11 are placeholders, as those
    // lengths are computed below.
    static const int fixed[256] = {
            // 0..9
            0,
            1,
            1,
            1,
            1,
            6,
            10,
            2,
            2,
            0,
            // 10..19
            1,
            0,
            1,
            0,
            9,
            1,
            17,
            1,
            11,
            10,
            // 20..29
            1,
            49,
            32,
            6,
            1,
            3,
            28,
            1,
            2,
            5,
            // 30..39
            9,
            1,
            10,
            2,
            1,
            1,
            1,
            1,
            1,
            10,
            // 40..49
            6,
            2,
            2,
            2,
            31,
            10,
            2,
            1,
            0,
            0,
            // 50..59
            0,
            1,
            1,
            0,
            0,
            8,
            1,
            7,
            4,
            2,
            // 60..69
            1,
            4,
            2,
            2,
            3,
            7,
            3,
            2,
            0,
            3,
            // 70..79
            7,
            27,
            1,
            1,
            2,
            16,
            1,
            3,
            5,
            3,
            // 80..87
            1,
            193,
            1,
            3,
            6,
            6,
            2,
            1,
    };
    // The cast keeps opcodes above 127 from becoming negative indexes where char is signed.
    const int op = static_cast<uint8_t>(*p);
    int len = fixed[op];
    if (op == 11) {
        // The 32-bit count sits in bytes 1 to 4, so it can only be read when five bytes are there.
        if (left < 5)
            return 0;
        // Five bytes of opcode and count, then 104 per point: a count of 2 gives 5 + 208 = 213.
        len = 5 + 104 * static_cast<int>(rdU32(p + 1));
    } else if (op == 9) {
        if (left < 2)
            return 0;
        // The count is a single byte here: 3 entries give 6 + 24 = 30.
        len = 6 + 8 * static_cast<uint8_t>(p[1]);
    }
    // A cut record counts as unknown: a length of 213 with 200 bytes left returns 0.
    return len > 0 && len <= left ? len : 0;
}

// Replies are concatenated in the order of the request records. An unknown or cut record ends the
// walk, since the start of the next one can't be found, but what was answered and logged before it
// still stands.
QByteArray ControllerModel::respond(const QByteArray &request)
{
    QMutexLocker lock(&m_mutex);
    QList<int> ops;
    QByteArray reply;
    const char *p = request.constData();
    int pos = 0;
    while (pos < request.size()) {
        const int len = requestLength(p + pos, request.size() - pos);
        if (len == 0) {
            m_malformed = true;
            break;
        }
        const int op = static_cast<uint8_t>(p[pos]);
        ops.append(op);
        const char *r = p + pos;
        switch (static_cast<RequestType>(op)) {
        case RequestType::DescriptorPoll:
            reply += linkrec::oldDescriptor();
            break;
        case RequestType::MotionDataPoll:
            for (int k = 0; k < m_kits; ++k) {
                linkrec::MotionBlock block;
                block.kitNr = k;
                // The log grows only after the walk, so this is the number of earlier requests,
                // kept to its low byte: 0 for the first request and 0 again after 256.
                block.ptNr = static_cast<uint16_t>(m_log.size() & 0xFF);
                reply += linkrec::motionBlock(block);
            }
            break;
        case RequestType::TrajectoryPoints: {
            const uint32_t n = rdU32(r + 1);
            for (uint32_t i = 0; i < n; ++i) {
                // Point layout: line at 0, kind at 4, value at 5, aux at 6 and twelve doubles from
                // 8, 8 + 96 = 104 bytes. The second point starts at r + 109. requestLength has
                // already checked that they all fit.
                const char *q = r + 5 + 104 * i;
                Point pt;
                std::memcpy(&pt.line, q, 4);
                pt.kind = uint8_t(q[4]);
                pt.value = uint8_t(q[5]);
                std::memcpy(&pt.aux, q + 6, 2);
                std::memcpy(pt.coords, q + 8, 96);
                m_points.append(pt);
                // Points count as executed on arrival. Hold still counts them for later, while
                // Drop loses them for good, even if the mode changes afterwards.
                if (pt.kind == kSyncPointKind && m_syncReports != SyncReports::Drop)
                    ++m_syncToReport;
            }
            break;
        }
        case RequestType::BufferStatePoll: {
            // One sync report at most goes into each poll, so three pending sync points need three
            // polls. A pending report is sent even when m_freePlaces is -1, and the record then
            // carries that -1.
            const bool reportSync = m_syncToReport > 0 && m_syncReports == SyncReports::Report;
            if (reportSync)
                --m_syncToReport;
            if (m_freePlaces != -1 || reportSync)
                reply += linkrec::bufferState(m_freePlaces, reportSync);
            break;
        }
        case RequestType::GetIOPorts: {
            if (!m_useModuleList || m_portsSilent)
                break;
            uint32_t type = 0;
            uint32_t index = 0;
            std::memcpy(&type, r + 1, 4);
            std::memcpy(&index, r + 5, 4);
            for (const ModuleSpec &m : qAsConst(m_moduleList)) {
                // Both type and index must match. The loop runs on after a match, so duplicate
                // entries in the list would each report their ports.
                if (uint32_t(m.type) != type || uint32_t(m.index) != index)
                    continue;
                for (int i = 0; i < m.ports.size(); ++i) {
                    QByteArray rec(7, '\0');
                    rec[0] = char(ReplyType::IOPortSummary);
                    // The port number is its position in the module's list.
                    rec[1] = char(i);
                    rec[2] = char(m.ports.at(i).portType);
                    rec[3] = char(m.ports.at(i).portDir);
                    rec[4] = char(m.type);
                    rec[5] = char(m.index);
                    rec[6] = char(m.ports.at(i).pins);
                    reply += rec;
                }
            }
            break;
        }
        // A module list takes precedence over the plain count, which yields modules of type 1 with
        // one port and no kits.
        case RequestType::GetModules:
            if (m_useModuleList) {
                for (const ModuleSpec &m : qAsConst(m_moduleList))
                    reply += linkrec::moduleSummary(m.type, m.index, m.ports.size(), m.kits);
                break;
            }
            for (int m = 0; m < m_modules; ++m)
                reply += linkrec::moduleSummary(1, m, 1, 0);
            break;
        case RequestType::CtrlStatusPoll: {
            linkrec::CtrlStatus status;
            status.state = m_ctrlState;
            status.emergency = m_emergency;
            reply += linkrec::ctrlStatus(status);
            break;
        }
        case RequestType::TrajProbingPoll:
            reply += linkrec::trajProbing(0);
            break;
        case RequestType::AxisStatesPoll:
            reply += linkrec::axisStates();
            break;
        case RequestType::DatagramStatsPoll:
            reply += linkrec::datagramCounters(m_log.size() + 1, m_log.size());
            break;
        case RequestType::ScopeDataPoll:
            reply += linkrec::scopeSamples(0, 0, 0, [](int, int) { return 0.0f; });
            break;
        case RequestType::GetAssertInfo:
            // Answered only when this opcode is the whole request; batched with other records it
            // gets no reply.
            if (request.size() == 1)
                reply += linkrec::assertInfoAnswer(1);
            break;
        case RequestType::GetHardFaultInfo:
            if (request.size() == 1)
                reply += linkrec::hardFaultAnswer();
            break;
        case RequestType::DescriptorQuery: {
            QByteArray details(82, '\0');
            details[33] = char(m_kits);
            if (m_useModuleList)
                details[34] = char(m_reportedModules);
            // Copies the 11 characters without a terminator; the zero-filled array supplies it.
            std::memcpy(details.data() + 36, "Zerbin/IP-K", 11);
            QByteArray features(20, '\0');
            features[4] = m_backlash ? 1 : 0;
            reply += linkrec::newDescriptor(details, features);
            break;
        }
        case RequestType::ProbingUpdate:
            if (m_probeKind != 0) {
                reply += linkrec::probingResult(m_probeKind, m_probePositions);
                // Cleared so that the outcome is sent once; later polls get nothing until it is
                // set again.
                m_probeKind = 0;
            }
            break;
        case RequestType::ParallelMoveUpdate:
            // An update for another axis leaves the outcome pending.
            if (m_parallelDoneAxis >= 0 && uint8_t(r[1]) == m_parallelDoneAxis) {
                reply += linkrec::parallelMoveReport(true, m_parallelDoneAxis);
                m_parallelDoneAxis = -1;
            }
            break;
        case RequestType::GetFirmwareDateTime:
            reply += linkrec::firmwareDateTime("Dec 14 2026 09:00:00");
            break;
        // Opcodes with a known length but no case are logged and skipped without a reply.
        default:
            break;
        }
        pos += len;
    }
    m_log.append(ops);
    // Goes out after the regular records, even when the walk stopped at a malformed one.
    reply += m_extra;
    m_extra.clear();
    return reply;
}

void ControllerModel::setMotionKits(int kits)
{
    QMutexLocker l(&m_mutex);
    m_kits = kits;
}
void ControllerModel::setFreePlaces(int places)
{
    QMutexLocker l(&m_mutex);
    m_freePlaces = places;
}
void ControllerModel::setCtrlState(int state)
{
    QMutexLocker l(&m_mutex);
    m_ctrlState = state;
}
void ControllerModel::setEmergency(int code)
{
    QMutexLocker l(&m_mutex);
    m_emergency = code;
}
void ControllerModel::setModules(int modules)
{
    QMutexLocker l(&m_mutex);
    m_modules = modules;
}
// Returning to Report releases the held reports, one per buffer poll. Switching to Drop keeps the
// pending count but sends none of it.
void ControllerModel::setSyncReports(SyncReports mode)
{
    QMutexLocker l(&m_mutex);
    m_syncReports = mode;
}
// A second call before the next request replaces the first records rather than adding to them.
void ControllerModel::setExtraReply(const QByteArray &records)
{
    QMutexLocker l(&m_mutex);
    m_extra = records;
}

// Kind 0 withdraws an outcome that hasn't been sent yet.
void ControllerModel::setProbingOutcome(int kind, const QVector<double> &positions)
{
    QMutexLocker l(&m_mutex);
    m_probeKind = kind;
    m_probePositions = positions;
}

void ControllerModel::setParallelMoveDone(int axis)
{
    QMutexLocker l(&m_mutex);
    m_parallelDoneAxis = axis;
}

// From here on the list is used for good: nothing switches back, so a later setModules no longer
// changes the replies. A reportedCount that differs from the list length makes the descriptor
// disagree with the module records.
void ControllerModel::setModuleList(const QList<ModuleSpec> &modules, int reportedCount)
{
    QMutexLocker l(&m_mutex);
    m_useModuleList = true;
    m_moduleList = modules;
    m_reportedModules = reportedCount < 0 ? modules.size() : reportedCount;
}

void ControllerModel::setBacklashSupported(bool supported)
{
    QMutexLocker l(&m_mutex);
    m_backlash = supported;
}

void ControllerModel::setPortsSilent(bool silent)
{
    QMutexLocker l(&m_mutex);
    m_portsSilent = silent;
}

// Seven header bytes, with byte 5 left zero, then four bytes per value in host order: three values
// give 7 + 12 = 19 bytes. Uses no member state, so it needs no lock.
QByteArray ControllerModel::ioValuesRecord(int moduleType, int moduleIndex, int portType, int portDir,
                                           const QList<uint32_t> &values)
{
    QByteArray rec(7, '\0');
    rec[0] = 8;
    rec[1] = char(moduleType);
    rec[2] = char(moduleIndex);
    rec[3] = char(portType);
    rec[4] = char(portDir);
    rec[6] = char(values.size());
    for (uint32_t v : values)
        rec.append(reinterpret_cast<const char *>(&v), 4);
    return rec;
}

QList<QList<int>> ControllerModel::opcodeLog() const
{
    QMutexLocker l(&m_mutex);
    return m_log;
}
QList<ControllerModel::Point> ControllerModel::points() const
{
    QMutexLocker l(&m_mutex);
    return m_points;
}
int ControllerModel::requests() const
{
    QMutexLocker l(&m_mutex);
    return m_log.size();
}
bool ControllerModel::malformedSeen() const
{
    QMutexLocker l(&m_mutex);
    return m_malformed;
}

// Restarts the counters derived from the log as well. Settings, pending sync reports and the
// malformed flag survive.
void ControllerModel::clear()
{
    QMutexLocker l(&m_mutex);
    m_log.clear();
    m_points.clear();
}
