// Every engine test program builds and reads profile configurations, which reach the
// program-wide script host: before any test runs, it is pointed at a free port, never the
// product's, which another test program may hold.
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

class FreeScriptPort : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
            qputenv("KESTRIN_SCRIPT_PORT", QByteArray("0"));
    }
};

[[maybe_unused]] ::testing::Environment *const g_freeScriptPort
        = ::testing::AddGlobalTestEnvironment(new FreeScriptPort);

} // namespace
