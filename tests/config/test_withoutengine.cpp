// The low layers build and run without the engine: the configuration manager, the general
// configuration and the parameter store save and load a profile through a configuration
// provider of the test's own, and operator texts go to the installed engine sink.
#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/configuration.h"
#include "config/datapaths.h"
#include "config/enginesink.h"
#include "config/recordingsink.h"
#include "params/params.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

#include "support/testutil.h"

namespace {

class Provider : public ConfigProvider
{
public:
    ConfigList *getConfig() override
    {
        auto *root = new ConfigList(QStringLiteral("Engine"), QString());
        root->addChild(params.getConfig());
        root->addChild(configuration.getConfig());
        return root;
    }
    void applyConfig(ConfigList *config) override
    {
        params.setConfig(config);
        configuration.setConfig(config);
    }
    bool isConnected() const override { return true; }

    Params params;
    Configuration configuration;
};

} // namespace

TEST(WithoutEngine, ProfileRoundTripsThroughAProviderOfItsOwn)
{
    testutil::TempDataRoot root;
    setCurrentProfileName(QStringLiteral("Lathe"));
    ASSERT_TRUE(QDir().mkpath(profileDir()));
    RecordingSink sink;

    Provider first;
    first.configuration.setDefaultFeedrate(250);
    ASSERT_TRUE(first.params.setWorkOffsetNr(3));
    {
        std::unique_ptr<ConfigList> tree(first.getConfig());
        ASSERT_TRUE(tree->write(profileConfigPath()));
    }

    Provider second;
    ConfigManager manager(&second);
    manager.setWritesBlocked(false);
    ASSERT_TRUE(manager.readConfig());
    EXPECT_TRUE(manager.isConfigLoaded());
    EXPECT_DOUBLE_EQ(second.configuration.getDefaultFeedrate(), 250);
    EXPECT_EQ(second.params.getWorkOffsetNr(), 3);

    second.configuration.setDefaultFeedrate(300);
    EXPECT_TRUE(manager.writeConfig_SLOT());
    Provider third;
    ConfigManager reader(&third);
    ASSERT_TRUE(reader.readConfig());
    EXPECT_DOUBLE_EQ(third.configuration.getDefaultFeedrate(), 300);

    // Operator texts of the low layers reach the sink.
    sinkWarning(QStringLiteral("careful"));
    sinkInfo(QStringLiteral("done"));
    EXPECT_EQ(sink.warnings, QStringList{QStringLiteral("careful")});
    EXPECT_EQ(sink.infos, QStringList{QStringLiteral("done")});
    setCurrentProfileName(QString());
}

TEST(WithoutEngine, SinksAreUsedLastInstalledFirstAndNeverAfterRemoval)
{
    auto *outer = new RecordingSink;
    {
        RecordingSink inner;
        EXPECT_EQ(engineSink(), &inner);
        sinkWarning(QStringLiteral("to inner"));
        EXPECT_EQ(inner.warnings.size(), 1);
    }
    EXPECT_EQ(engineSink(), outer);
    // A sink removed out of order leaves none of the removed ones in use.
    auto *later = new RecordingSink;
    delete outer;
    EXPECT_EQ(engineSink(), later);
    delete later;
    sinkWarning(QStringLiteral("only logged"));
}
