#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <cmath>

// One numbered machine parameter with the rules every write must pass. A QObject for its
// signals, yet a value: copies are independent objects (no parent, no connections) and travel
// by value in queued signals as the meta-type "Param".
class Param : public QObject
{
    Q_OBJECT
public:
    Param();
    explicit Param(int nr);
    Param(int nr, double value);
    Param(const Param &other);
    Param &operator=(const Param &other);
    ~Param() override;

    int getNr() const { return m_nr; }
    double getValue() const { return m_value.load(std::memory_order_relaxed); }
    double getMin() const { return m_min; }
    double getMax() const { return m_max; }
    bool isReadOnly() const { return m_readOnly; }
    bool isIntegerOnly() const { return m_integerOnly; }
    QString getName() const { return m_name; }
    QString getValueText() const { return m_valueText; }
    bool isSaved() const { return m_saved; }

    // Attribute setters: no rule is checked, nothing is emitted.
    void setMin(double min) { m_min = min; }
    void setMax(double max) { m_max = max; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setIntegerOnly(bool integerOnly) { m_integerOnly = integerOnly; }
    void setName(const QString &name) { m_name = name; }
    void setSaved(bool saved) { m_saved = saved; }

    // minimum <= x <= maximum (false for NaN).
    bool inRange(double x) const;
    // Applies the write rules to v; an integer-only parameter replaces v by its rounded form.
    bool checkSetParamCond(double &v) const;

    // Writes value and value text. Every attempt, accepted or refused, announces the state
    // afterwards: paramChanged_SIG, and savedParamChanged_SIG on a saved parameter.
    bool setValue(double v, const QString &text);
    // The same, keeping the current value text.
    bool setValue(double v);

Q_SIGNALS:
    void paramChanged_SIG(const Param &p);
    void savedParamChanged_SIG();

private:
    int m_nr = 0;
    // Read without a lock from any thread (the parameter views' getters); written by the
    // parameter's writer, whichever thread that is.
    std::atomic<double> m_value{0.0};
    bool m_readOnly = false;
    double m_min;
    double m_max;
    bool m_integerOnly = false;
    QString m_name;
    QString m_valueText;
    bool m_saved = false;
};

Q_DECLARE_METATYPE(Param)

// Registers "Param", the vectors and the store's enumerations as meta-types. Idempotent.
void registerParamMetaTypes();

// Nearest integer, halves upward (2.5 -> 3, -2.5 -> -2).
inline double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

// roundHalfUp as an int, or false when x is NaN, infinite or outside the int range (converting
// such a value to int is undefined).
inline bool roundedToInt(double x, int *out)
{
    const double r = roundHalfUp(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return false;
    *out = static_cast<int>(r);
    return true;
}
