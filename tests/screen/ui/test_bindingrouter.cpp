/*
 * Calls the value router's slots directly and checks which callbacks run, and in which order. A
 * test binds a widget's property to a key (a parameter number, an IO pin or an IO signal), sends a
 * value, then reads the names that the callbacks appended to a log. The router is one instance
 * shared by the whole process, so the fixture empties it and the widget id map before and after
 * each test. The last test instead reads the router's meta-object, since its slots are connected
 * by signature.
 */
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "screentestwidgets.h"

#include <QMetaMethod>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

class BindingRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        router.clear();
    }
    // Widgets local to a test body are already destroyed when this runs.
    void TearDown() override
    {
        router.clear();
        WidgetBase::clearIdMap();
    }

    // A callback that notes who received what.
    template<class V>
    std::function<void(const V &)> note(const QString &who)
    {
        // The callback holds the fixture's address, so it must not stay in the router after the
        // test; the clear in TearDown sees to that.
        return [this, who](const V &) {
            log << who;
        };
    }

    ValueChangedWithArgumentManager &router = ValueChangedWithArgumentManager::getInstance();
    QStringList log;
};

// Builds a new descriptor on each call, so a test that registers with one pin(3) and sends another
// relies on pins being compared by value.
IOPinDescriptor pin(int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), nr);
}

TEST_F(BindingRouterTest, DeliversToEveryBindingOfAKeyInRegistrationOrder)
{
    TestScreenWidget a, b, c;
    // b registers before a, so the expected order cannot come from the order of declaration or of
    // names.
    router.registerParamInput(&b, "text", 7, note<Param>("b"));
    router.registerParamInput(&a, "text", 7, note<Param>("a"));
    router.registerParamInput(&c, "text", 8, note<Param>("c"));
    router.paramChanged_SLOT(Param(7, 1.0));
    router.paramChanged_SLOT(Param(7, 1.0)); // an unchanged value is delivered too
    router.paramChanged_SLOT(Param(9, 1.0)); // no bindings: dropped
    // Each of the two values for 7 adds b, then a; c listens to 8 and stays out.
    EXPECT_EQ(log, (QStringList{"b", "a", "b", "a"}));
}

TEST_F(BindingRouterTest, ReRegisteringAPropertyReplacesItsBinding)
{
    TestScreenWidget a;
    router.registerParamInput(&a, "value", 7, note<Param>("on7"));
    // Same widget and property, new key: the binding to 7 is gone, so only the value for 9 is
    // logged and the count stays 1.
    router.registerParamInput(&a, "value", 9, note<Param>("on9"));
    router.paramChanged_SLOT(Param(7));
    router.paramChanged_SLOT(Param(9));
    EXPECT_EQ(log, QStringList{"on9"});
    EXPECT_EQ(router.paramBindingCount(), 1);
    // Parameter -1 (none chosen) is a key like others, yet no parameter ever carries it.
    router.registerParamInput(&a, "value", -1, note<Param>("none"));
    // The binding to 9 was replaced by the one to -1, and 0 does not match it, so the log keeps
    // just its earlier entry.
    router.paramChanged_SLOT(Param(0));
    EXPECT_EQ(log, QStringList{"on9"});
}

TEST_F(BindingRouterTest, UnregisteringOneOrAllPropertiesOfAWidget)
{
    TestScreenWidget a, b;
    router.registerIoPinInput(&a, "text", pin(3), note<IOPinDescVal>("a.text"));
    router.registerIoPinInput(&a, "value", pin(3), note<IOPinDescVal>("a.value"));
    router.registerIoPinInput(&b, "text", pin(3), note<IOPinDescVal>("b.text"));
    router.registerParamInput(&a, "text", 1, note<Param>("a.param"));
    router.registerIoSignalInput(&a, "state", IOSignalDescriptor(iofnHome, 0, nullptr), note<IOSigDescVal>("a.signal"));

    router.unregisterIoPinInput(&a, "text");
    router.ioPinValueChanged_SLOT(IOPinDescVal(pin(3), IOPinVal(1)));
    // One property of one widget was removed; a's other property on the same pin still receives.
    EXPECT_EQ(log, (QStringList{"a.value", "b.text"}));

    log.clear();
    router.unregisterInput(&a, QString()); // every property of a, in all three maps
    router.ioPinValueChanged_SLOT(IOPinDescVal(pin(3), IOPinVal(0)));
    router.paramChanged_SLOT(Param(1));
    router.ioSignalValueChanged_SLOT(IOSigDescVal(IOSignalDescriptor(iofnHome, 0, nullptr), IOPinVal(1)));
    EXPECT_EQ(log, QStringList{"b.text"});
    EXPECT_EQ(router.paramBindingCount(), 0);
    EXPECT_EQ(router.ioSignalBindingCount(), 0);
    // The binding left is b's text on pin 3.
    EXPECT_EQ(router.ioPinBindingCount(), 1);
    // Removing what is not there changes nothing.
    router.unregisterInput(&a, "text");
    EXPECT_EQ(router.ioPinBindingCount(), 1);
}

TEST_F(BindingRouterTest, ClearForgetsEveryBinding)
{
    TestScreenWidget a;
    router.registerParamInput(&a, "text", 1, note<Param>("p"));
    router.registerIoPinInput(&a, "text", pin(1), note<IOPinDescVal>("pin"));
    router.clear();
    router.paramChanged_SLOT(Param(1));
    router.ioPinValueChanged_SLOT(IOPinDescVal(pin(1), IOPinVal(1)));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(BindingRouterTest, SignalsWithTheSameTextAreOneKey)
{
    TestScreenWidget a, b;
    // Two owner objects with the same text form: distinct descriptors, one key.
    const auto s1 = IOSignalDescriptor::withOwner(iofnHome, 2, MPGMotionControllerDescriptor(1));
    const auto s2 = IOSignalDescriptor::withOwner(iofnHome, 2, MPGMotionControllerDescriptor(1));
    // With a shared owner object, a router comparing owner pointers would pass as well; this rules
    // that out.
    ASSERT_NE(s1.getOwner().get(), s2.getOwner().get());
    router.registerIoSignalInput(&a, "state", s1, note<IOSigDescVal>("a"));
    router.registerIoSignalInput(&b, "state", s2, note<IOSigDescVal>("b"));
    // Sent with s2, yet a, registered with s1, is called too.
    router.ioSignalValueChanged_SLOT(IOSigDescVal(s2, IOPinVal(1)));
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    // Another index is another key.
    log.clear();
    router.ioSignalValueChanged_SLOT(
            IOSigDescVal(IOSignalDescriptor::withOwner(iofnHome, 3, MPGMotionControllerDescriptor(1)), IOPinVal(1)));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(BindingRouterTest, DestroyedWidgetReceivesNothingOthersKeepWorking)
{
    auto a = std::make_unique<TestScreenWidget>();
    TestScreenWidget b;
    int aCalls = 0;
    router.registerIoPinInput(a.get(), "text", pin(5), [&aCalls](const IOPinDescVal &) { ++aCalls; });
    router.registerIoPinInput(&b, "text", pin(5), note<IOPinDescVal>("b"));
    // Nothing is unregistered by hand: destroying the widget alone must end its deliveries.
    a.reset();
    router.ioPinValueChanged_SLOT(IOPinDescVal(pin(5), IOPinVal(1)));
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(log, QStringList{"b"});
}

TEST_F(BindingRouterTest, ACallbackMayRebindWhileItIsDelivered)
{
    TestScreenWidget a, b;
    // a registered first, so it runs first and removes b from the key being delivered. It also
    // replaces its own binding, the one whose callback is still running, so delivery must tolerate
    // its entries changing under it.
    router.registerParamInput(&a, "text", 4, [&](const Param &) {
        log << "a";
        router.unregisterInput(&b, QString());
        router.registerParamInput(&a, "text", 5, note<Param>("a5"));
    });
    router.registerParamInput(&b, "text", 4, note<Param>("b"));
    router.paramChanged_SLOT(Param(4));
    router.paramChanged_SLOT(Param(5));
    // A binding removed during a delivery is not called by it; one added is called from the next.
    EXPECT_EQ(log, (QStringList{"a", "a5"}));
}

// The engine side connects to the router's slots by signature: the pin's, the signal's, then the
// parameter's, with nothing else declared.
TEST_F(BindingRouterTest, DeclaresItsThreeSlotsInOrder)
{
    const QMetaObject &mo = ValueChangedWithArgumentManager::staticMetaObject;
    EXPECT_EQ(mo.superClass(), &QObject::staticMetaObject);
    QStringList declared;
    // Starting at methodOffset leaves out what QObject declares, so just the router's own methods
    // are listed.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        EXPECT_EQ(m.methodType(), QMetaMethod::Slot) << m.methodSignature().constData();
        EXPECT_EQ(m.access(), QMetaMethod::Public) << m.methodSignature().constData();
        declared << QString::fromLatin1(m.methodSignature());
    }
    // The comparison is ordered and complete: a slot added, renamed, moved or given another
    // argument type fails here.
    EXPECT_EQ(declared, (QStringList{"ioPinValueChanged_SLOT(IOPinDescVal)", "ioSignalValueChanged_SLOT(IOSigDescVal)",
                                     "paramChanged_SLOT(Param)"}));
}

} // namespace
