#pragma once

#include <QMetaType>

// Small fixed-size value types for geometry. They are plain values: no heap storage, copied by
// value, every default-constructed vector is all zeros.

// Bounds-tested access throws std::out_of_range("index out of range") for any index outside the
// vector, negative ones included.

class Vector2
{
public:
    Vector2() = default;
    double &at(int i);
    double value(int i) const;
    Vector2 minus(const Vector2 &other) const;
    double norm() const;
    void clear();

private:
    double m_v[2] = {0.0, 0.0};
};

class Vector3
{
public:
    Vector3() = default;
    Vector3(double x, double y, double z) : m_v{x, y, z} { }
    double &at(int i);
    double value(int i) const;
    Vector3 minus(const Vector3 &other) const;
    double norm() const;
    void clear();

private:
    double m_v[3] = {0.0, 0.0, 0.0};
};

class Vector4
{
public:
    Vector4() = default;
    double &at(int i);
    void clear();

private:
    double m_v[4] = {0.0, 0.0, 0.0, 0.0};
};

// One value per machine axis X, Y, Z, A, B, C. Access is unchecked: callers keep the index in
// 0..5 (they loop over the six axes or over an axis count of at most six).
class Vector6
{
public:
    Vector6() = default;
    Vector6(double x, double y, double z, double a, double b, double c) : m_v{x, y, z, a, b, c} { }
    double &at(int i) { return m_v[i]; }
    double value(int i) const { return m_v[i]; }
    Vector6 minus(const Vector6 &other) const;
    Vector6 plus(const Vector6 &other) const;
    Vector6 &diffInPlace(const Vector6 &other);
    double norm() const;
    void clear();

private:
    double m_v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

Q_DECLARE_METATYPE(Vector3)
Q_DECLARE_METATYPE(Vector6)

// Registers Vector6 and Vector3 under their own names so that queued signals can carry them.
void registerVectorMetaTypes();
