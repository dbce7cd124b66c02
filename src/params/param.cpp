/*
 * Carries out the write rules of a parameter. setValue hands a working copy to checkSetParamCond,
 * which rounds and range-checks it, and stores the result only if it passes; listeners are told
 * either way. Copies take over the data but none of the signal connections.
 */
#include "params/param.h"
#include "params/paramslog.h"

#include "base/gcode.h"
#include "base/paramstypes.h"
#include "base/vectors.h"

#include <QDebug>
#include <cmath>
#include <limits>
#include <mutex>

namespace {
// As default limits, plus and minus this value admit every finite number; infinities and NaN still
// fail inRange.
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kIntTolerance = 1e-5;
} // namespace

Param::Param() : Param(0, 0.0) { }

Param::Param(int nr) : Param(nr, 0.0) { }

Param::Param(int nr, double value) : QObject(nullptr), m_nr(nr), m_value(value), m_min(-kMaxDouble), m_max(kMaxDouble)
{ }

// QObject cannot be copied, so the base starts afresh and the fields are listed by hand; a new
// field has to be added both here and in operator=.
Param::Param(const Param &other)
    : QObject(nullptr), m_nr(other.m_nr), m_value(other.m_value.load(std::memory_order_relaxed)),
      m_readOnly(other.m_readOnly), m_min(other.m_min), m_max(other.m_max), m_integerOnly(other.m_integerOnly),
      m_name(other.m_name), m_valueText(other.m_valueText), m_saved(other.m_saved)
{ }

Param &Param::operator=(const Param &other)
{
    if (this != &other) {
        m_nr = other.m_nr;
        m_value.store(other.m_value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_readOnly = other.m_readOnly;
        m_min = other.m_min;
        m_max = other.m_max;
        m_integerOnly = other.m_integerOnly;
        m_name = other.m_name;
        m_valueText = other.m_valueText;
        m_saved = other.m_saved;
    }
    return *this;
}

Param::~Param() = default;

bool Param::inRange(double x) const
{
    return m_min <= x && x <= m_max;
}

bool Param::checkSetParamCond(double &v) const
{
    if (m_integerOnly) {
        // Anything that is not a finite value inside the 32-bit range is no integer.
        const bool representable = std::isfinite(v) && v > static_cast<double>(std::numeric_limits<int>::min()) - 0.5
                                   && v < static_cast<double>(std::numeric_limits<int>::max()) + 0.5;
        // Converting a double outside the int range is undefined, hence the test first. 3.000004
        // gives r = 3 and passes; 2.5 also gives 3 but lies 0.5 away and is refused.
        const double r = representable ? static_cast<double>(static_cast<int>(roundHalfUp(v))) : 0.0;
        if (!representable || std::fabs(v - r) >= kIntTolerance) {
            qCWarning(lcParams) << Q_FUNC_INFO << "Param nr" << m_nr << "is integer";
            return false;
        }
        // Rounded before the limits are tested: with a maximum of 10, 10.000004 becomes 10 and is
        // accepted.
        v = r;
    }
    if (inRange(v))
        return true;
    qCWarning(lcParams).noquote() << Q_FUNC_INFO << QString::number(m_min, 'g', 6) << " <= param nr" << m_nr
                                  << "<=" << QString::number(m_max, 'g', 6);
    return false;
}

bool Param::setValue(double v, const QString &text)
{
    double w = v;
    const bool ok = checkSetParamCond(w);
    if (ok) {
        m_value.store(w, std::memory_order_relaxed);
        // setValue(double) passes m_valueText itself, which then needs no assignment.
        if (&text != &m_valueText)
            m_valueText = text;
    }
    // Sent after a refusal too: with limits 0 to 10, writing 12 returns false and announces the
    // value that was kept.
    Q_EMIT paramChanged_SIG(*this);
    if (m_saved)
        Q_EMIT savedParamChanged_SIG();
    return ok;
}

bool Param::setValue(double v)
{
    return setValue(v, m_valueText);
}

void registerParamMetaTypes()
{
    static std::once_flag once;
    // Later calls do nothing, and a concurrent one waits until the registration is complete.
    std::call_once(once, [] {
        registerVectorMetaTypes();
        qRegisterMetaType<Param>("Param");
        qRegisterMetaType<UnitType>("UnitType");
        qRegisterMetaType<MoveType>("MoveType");
        qRegisterMetaType<Plane>("Plane");
        qRegisterMetaType<CannedCycleReturn>("CannedCycleReturn");
        qRegisterMetaType<IJKMode>("IJKMode");
        qRegisterMetaType<XAxisMode>("XAxisMode");
        qRegisterMetaType<LaserMode>("LaserMode");
        qRegisterMetaType<DbgPtType>("DbgPtType");
        qRegisterMetaType<DispPosType>("DispPosType");
        qRegisterMetaType<GCode>("GCode");
    });
}
