// The processor minimum state: a kept value from 0 to 100 can be put back; values outside are
// refused before anything is called, and previous reads -1 then.
#include "diagnostics/cpumanager.h"
#include "diagnostics/powerplatform.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorMinimumState, RangeOfValuesThatCanBeSetOrRestored)
{
    const struct
    {
        int percent;
        bool inRange;
    } table[] = {{-1, false}, {0, true}, {1, true}, {100, true}, {101, false}, {INT32_MIN, false}};
    const auto platform = PowerPlatform::createSystem();
    for (const auto &r : table) {
        int previous = 55;
        const bool set = CpuManager::setMinCpuPerc(r.percent, previous);
        EXPECT_EQ(previous, -1) << r.percent;
        if (!r.inRange) {
            EXPECT_FALSE(set) << r.percent;
        }
        previous = 55;
        const bool platformSet = platform->setMinCpuPercent(r.percent, previous);
        if (!r.inRange) {
            EXPECT_FALSE(platformSet) << r.percent;
        }
#ifndef Q_OS_WIN
        // Without power schemes every value in range "succeeds" and nothing was in force before.
        EXPECT_EQ(platformSet, r.inRange) << r.percent;
        EXPECT_EQ(previous, -1) << r.percent;
#endif
    }
}

} // namespace
