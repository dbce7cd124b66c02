#pragma once

#include <array>

// Successive backward-difference derivatives of a sampled value: level 0 holds the sample,
// level k the k-th backward difference quotient over the sample period. Level k reflects the
// signal once k + 1 samples have been taken after a start from zeros.
class DerivCounter
{
public:
    static constexpr int MaxLevels = 10;

    // More than MaxLevels levels are cut to MaxLevels, with a warning.
    DerivCounter(unsigned char levels, double dt);

    void update(double x);
    // The value of a level; 0 with a warning for a level not in use.
    double get(unsigned char level) const { return level < m_levels ? m_current[level] : levelNotInUse(level); }
    unsigned char getLevels() const { return m_levels; }
    double getDt() const { return m_dt; }

private:
    double levelNotInUse(unsigned char level) const;

    std::array<double, MaxLevels> m_previous{};
    std::array<double, MaxLevels> m_current{};
    unsigned char m_levels;
    double m_dt;
};
