#include "controllermodel.h"

#include <QMutexLocker>
#include <cstring>

namespace {

uint32_t rdU32(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void put(QByteArray &b, const void *v, int n)
{
    b.append(static_cast<const char *>(v), n);
}
void putU8(QByteArray &b, uint8_t v)
{
    b.append(char(v));
}
void putI32(QByteArray &b, int32_t v)
{
    put(b, &v, 4);
}
void putF32(QByteArray &b, float v)
{
    put(b, &v, 4);
}
void putF64(QByteArray &b, double v)
{
    put(b, &v, 8);
}

} // namespace

int ControllerModel::requestLength(const char *p, int left)
{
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
    const int op = static_cast<uint8_t>(*p);
    int len = fixed[op];
    if (op == 11) {
        if (left < 5)
            return 0;
        len = 5 + 104 * static_cast<int>(rdU32(p + 1));
    } else if (op == 9) {
        if (left < 2)
            return 0;
        len = 6 + 8 * static_cast<uint8_t>(p[1]);
    }
    return len > 0 && len <= left ? len : 0;
}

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
        switch (op) {
        case 1: {
            QByteArray rec(85, '\0');
            rec[0] = 1;
            reply += rec;
            break;
        }
        case 2:
            for (int k = 0; k < m_kits; ++k) {
                QByteArray rec(62, '\0');
                rec[0] = 2;
                rec[3] = char(k);
                rec[4] = char(m_log.size() & 0xFF);
                reply += rec;
            }
            break;
        case 11: {
            const uint32_t n = rdU32(r + 1);
            for (uint32_t i = 0; i < n; ++i) {
                const char *q = r + 5 + 104 * i;
                Point pt;
                std::memcpy(&pt.line, q, 4);
                pt.kind = uint8_t(q[4]);
                pt.value = uint8_t(q[5]);
                std::memcpy(&pt.aux, q + 6, 2);
                std::memcpy(pt.coords, q + 8, 96);
                m_points.append(pt);
                if (pt.kind == 6)
                    ++m_syncToReport;
            }
            break;
        }
        case 12: {
            QByteArray rec;
            putU8(rec, 3);
            putI32(rec, m_freePlaces);
            rec.append(QByteArray(4, '\0'));
            putU8(rec, m_syncToReport > 0 ? 1 : 0);
            putU8(rec, 0);
            putU8(rec, 0);
            if (m_syncToReport > 0)
                --m_syncToReport;
            if (m_freePlaces >= 0 || rec.at(9) != 0)
                reply += rec;
            break;
        }
        case 14: {
            if (!m_useModuleList || m_portsSilent)
                break;
            uint32_t type = 0;
            uint32_t index = 0;
            std::memcpy(&type, r + 1, 4);
            std::memcpy(&index, r + 5, 4);
            for (const ModuleSpec &m : qAsConst(m_moduleList)) {
                if (uint32_t(m.type) != type || uint32_t(m.index) != index)
                    continue;
                for (int i = 0; i < m.ports.size(); ++i) {
                    QByteArray rec(7, '\0');
                    rec[0] = 5;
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
        case 15:
            if (m_useModuleList) {
                for (const ModuleSpec &m : qAsConst(m_moduleList)) {
                    QByteArray rec(5, '\0');
                    rec[0] = 4;
                    rec[1] = char(m.type);
                    rec[2] = char(m.index);
                    rec[3] = char(m.ports.size());
                    rec[4] = char(m.kits);
                    reply += rec;
                }
                break;
            }
            for (int m = 0; m < m_modules; ++m) {
                QByteArray rec(5, '\0');
                rec[0] = 4;
                rec[1] = 1;
                rec[2] = char(m);
                rec[3] = 1;
                reply += rec;
            }
            break;
        case 34: {
            QByteArray rec(41, '\0');
            rec[0] = 10;
            rec[1] = char(m_ctrlState);
            rec[19] = char(m_emergency);
            reply += rec;
            break;
        }
        case 35: {
            QByteArray rec;
            putU8(rec, 12);
            putU8(rec, 0);
            for (int i = 0; i < 6; ++i)
                putF64(rec, 0.0);
            reply += rec;
            break;
        }
        case 37: {
            QByteArray rec(37, '\0');
            rec[0] = 13;
            reply += rec;
            break;
        }
        case 51: {
            QByteArray rec;
            putU8(rec, 19);
            putI32(rec, m_log.size() + 1);
            putI32(rec, m_log.size());
            reply += rec;
            break;
        }
        case 56: {
            QByteArray rec;
            putU8(rec, 20);
            putU8(rec, 0);
            putU8(rec, 0);
            putU8(rec, 0);
            reply += rec;
            break;
        }
        case 60:
            if (request.size() == 1) {
                QByteArray rec(71, '\0');
                rec[0] = 23;
                rec[1] = 1;
                reply += rec;
            }
            break;
        case 72:
            if (request.size() == 1) {
                QByteArray rec(89, '\0');
                rec[0] = 25;
                reply += rec;
            }
            break;
        case 87: {
            QByteArray details(82, '\0');
            details[33] = char(m_kits);
            if (m_useModuleList)
                details[34] = char(m_reportedModules);
            std::memcpy(details.data() + 36, "Zerbin/IP-K", 11);
            QByteArray features(20, '\0');
            features[4] = m_backlash ? 1 : 0;
            putU8(reply, 29);
            putI32(reply, details.size());
            putI32(reply, features.size());
            reply += details + features;
            break;
        }
        case 76: {
            QByteArray rec(33, '\0');
            rec[0] = 26;
            std::memcpy(rec.data() + 1, "Dec 14 2026 09:00:00", 20);
            reply += rec;
            break;
        }
        default:
            break;
        }
        pos += len;
    }
    m_log.append(ops);
    reply += m_extra;
    m_extra.clear();
    Q_UNUSED(putF32)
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
void ControllerModel::setExtraReply(const QByteArray &records)
{
    QMutexLocker l(&m_mutex);
    m_extra = records;
}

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

void ControllerModel::clear()
{
    QMutexLocker l(&m_mutex);
    m_log.clear();
    m_points.clear();
}
