#include "base/vectors.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace {

// Casting to unsigned makes a negative index fail the same single comparison.
inline void checkIndex(int i, unsigned last)
{
    if (static_cast<unsigned>(i) > last)
        throw std::out_of_range("index out of range");
}

} // namespace

double &Vector2::at(int i)
{
    checkIndex(i, 1);
    return m_v[i];
}

double Vector2::value(int i) const
{
    checkIndex(i, 1);
    return m_v[i];
}

Vector2 Vector2::minus(const Vector2 &other) const
{
    Vector2 r;
    for (int i = 0; i < 2; ++i)
        r.m_v[i] = m_v[i] - other.m_v[i];
    return r;
}

double Vector2::norm() const
{
    return std::sqrt(m_v[0] * m_v[0] + m_v[1] * m_v[1]);
}

void Vector2::clear()
{
    m_v[0] = m_v[1] = 0.0;
}

double &Vector3::at(int i)
{
    checkIndex(i, 2);
    return m_v[i];
}

double Vector3::value(int i) const
{
    checkIndex(i, 2);
    return m_v[i];
}

Vector3 Vector3::minus(const Vector3 &other) const
{
    Vector3 r;
    for (int i = 0; i < 3; ++i)
        r.m_v[i] = m_v[i] - other.m_v[i];
    return r;
}

double Vector3::norm() const
{
    return std::sqrt(m_v[0] * m_v[0] + m_v[1] * m_v[1] + m_v[2] * m_v[2]);
}

void Vector3::clear()
{
    m_v[0] = m_v[1] = m_v[2] = 0.0;
}

double &Vector4::at(int i)
{
    checkIndex(i, 3);
    return m_v[i];
}

void Vector4::clear()
{
    for (double &v : m_v)
        v = 0.0;
}

Vector6 Vector6::minus(const Vector6 &other) const
{
    Vector6 r;
    for (int i = 0; i < 6; ++i)
        r.m_v[i] = m_v[i] - other.m_v[i];
    return r;
}

Vector6 Vector6::plus(const Vector6 &other) const
{
    Vector6 r;
    for (int i = 0; i < 6; ++i)
        r.m_v[i] = m_v[i] + other.m_v[i];
    return r;
}

Vector6 &Vector6::diffInPlace(const Vector6 &other)
{
    for (int i = 0; i < 6; ++i)
        m_v[i] -= other.m_v[i];
    return *this;
}

double Vector6::norm() const
{
    double s = 0.0;
    for (double v : m_v)
        s += v * v;
    return std::sqrt(s);
}

void Vector6::clear()
{
    for (double &v : m_v)
        v = 0.0;
}

void registerVectorMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Vector6>("Vector6");
        qRegisterMetaType<Vector3>("Vector3");
    });
}
