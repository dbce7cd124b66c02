// A disconnection that comes while the engine still configures the connection just made (the
// operator disconnects, or the controller selection reconnects, right after the connect): the
// configuration of the connection that is gone is dropped, nothing of it runs nested in the
// disconnection, and the next connection is configured and enabled as usual.
#include "engine/enginerig.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

using enginetest::EngineRig;

TEST(DisconnectWhileConfiguring, TheGoneConnectionIsNotConfiguredAndTheNextOneIs)
{
    EngineRig rig;
    for (int round = 0; round < 3; ++round) {
        const int configured = rig.rec.configured;
        Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        // The device model reports the link at once; the engine's configuration of it follows
        // after a pause, so the disconnection lands before or during it.
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isConnected(); }, 20000)) << round;
        ASSERT_TRUE(rig.disconnect()) << round;
        // Past the engine's pause after a connection: no configuration of the gone connection
        // arrives late, and the engine stays disconnected in E-stop.
        QTest::qWait(1500);
        EXPECT_EQ(rig.rec.configured, configured) << round;
        EXPECT_FALSE(rig.engine->isConnected()) << round;
        EXPECT_EQ(rig.engine->getState(), EStop) << round;
    }
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    EXPECT_EQ(rig.enable(), int(EngineError::NoError)) << rig.rec.warnings.join('\n').toStdString();
    EXPECT_TRUE(rig.waitState(Idle));
}
