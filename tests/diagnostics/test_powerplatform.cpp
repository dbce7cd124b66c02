// The processor minimum state: a kept value from 0 to 100 can be put back; values outside are
// refused before anything is called, and previous reads -1 then.
#include "diagnostics/cpumanager.h"
#include "diagnostics/powerplatform.h"

#include <QString>
#include <QStringList>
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

namespace {

// Power operations that record their calls and fail where told (error code 5 at that step).
class RecordingPowerScheme : public PowerSchemeInterface
{
public:
    unsigned long value = 35;
    QString failAt;
    QStringList calls;
    int schemesHeld = 0;

    unsigned long activeScheme() override
    {
        calls << QStringLiteral("scheme");
        if (failAt == QLatin1String("scheme"))
            return 5;
        ++schemesHeld;
        return 0;
    }
    unsigned long readAcProcessorMinimum(unsigned long *percent) override
    {
        calls << QStringLiteral("read");
        *percent = value;
        return failAt == QLatin1String("read") ? 5 : 0;
    }
    unsigned long writeAcProcessorMinimum(unsigned long percent) override
    {
        calls << QStringLiteral("write %1").arg(percent);
        if (failAt == QLatin1String("write"))
            return 5;
        value = percent;
        return 0;
    }
    unsigned long applyScheme() override
    {
        calls << QStringLiteral("apply");
        return failAt == QLatin1String("apply") ? 5 : 0;
    }
    void freeScheme() override
    {
        calls << QStringLiteral("free");
        --schemesHeld;
    }
};

QStringList *g_warnings = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && g_warnings)
        g_warnings->append(text);
}

} // namespace

// The value in force is read, the new one written and the scheme re-applied, in that order; a
// failure stops there, says which operation failed, and still frees the scheme it obtained.
TEST(ProcessorMinimumState, OperationsRunInOrderAndAFailureStopsWhereItHappens)
{
    const struct
    {
        const char *failAt;
        bool result;
        int previous;
        const char *calls;
        const char *warning;
    } cases[] = {
            {"", true, 35, "scheme read write 100 apply free", nullptr},
            {"scheme", false, -1, "scheme", "PowerGetActiveScheme failed. 5"},
            {"read", false, -1, "scheme read free", "PowerReadACValueIndex failed to read the processor minimum."},
            {"write", false, 35, "scheme read write 100 free",
             "PowerWriteACValueIndex failed to write the processor minimum."},
            {"apply", false, 35, "scheme read write 100 apply free", "PowerSetActiveScheme failed."},
    };
    for (const auto &c : cases) {
        RecordingPowerScheme power;
        power.failAt = QString::fromLatin1(c.failAt);
        QStringList warnings;
        g_warnings = &warnings;
        const QtMessageHandler previousHandler = qInstallMessageHandler(keepWarnings);
        int previous = 55;
        const bool set = CpuManager::setMinCpuPerc(100, previous, &power);
        qInstallMessageHandler(previousHandler);
        g_warnings = nullptr;
        EXPECT_EQ(set, c.result) << c.failAt;
        EXPECT_EQ(previous, c.previous) << c.failAt;
        EXPECT_EQ(power.calls.join(QLatin1Char(' ')), QLatin1String(c.calls)) << c.failAt;
        EXPECT_EQ(power.schemesHeld, 0) << c.failAt;
        if (c.warning)
            EXPECT_EQ(warnings, QStringList{QString::fromLatin1(c.warning)}) << c.failAt;
        else
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('|')).toStdString();
    }
}

// Restoring passes the kept value as percent and as previous: the value written is the kept
// one, and previous then holds what was in force before (our 100). A value already in force is
// written back and re-applied all the same.
TEST(ProcessorMinimumState, RestoringTheKeptValueAndWritingTheSameValueAgain)
{
    RecordingPowerScheme power;
    int kept = -1;
    ASSERT_TRUE(CpuManager::setMinCpuPerc(100, kept, &power));
    ASSERT_EQ(kept, 35);
    EXPECT_TRUE(CpuManager::setMinCpuPerc(kept, kept, &power));
    EXPECT_EQ(power.value, 35u);
    EXPECT_EQ(kept, 100);

    power.value = 100;
    power.calls.clear();
    int previous = -1;
    EXPECT_TRUE(CpuManager::setMinCpuPerc(100, previous, &power));
    EXPECT_EQ(previous, 100);
    EXPECT_EQ(power.calls.join(QLatin1Char(' ')), QStringLiteral("scheme read write 100 apply free"));

    // Out of range or without power schemes nothing is called at all.
    for (const int percent : {-1, 101}) {
        power.calls.clear();
        previous = 55;
        EXPECT_FALSE(CpuManager::setMinCpuPerc(percent, previous, &power)) << percent;
        EXPECT_EQ(previous, -1);
        EXPECT_TRUE(power.calls.isEmpty()) << percent;
    }
    previous = 55;
    EXPECT_FALSE(CpuManager::setMinCpuPerc(50, previous, nullptr));
    EXPECT_EQ(previous, -1);
}
