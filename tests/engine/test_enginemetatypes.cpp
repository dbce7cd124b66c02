/*
 * Checks that constructing an engine makes its types known to Qt's meta-type registry by name. One
 * test emits six signals from the test thread to a receiver living in a worker thread, then
 * compares the values that came out with those sent. Each slot stores its value first and counts
 * the arrival last, so a count of six tells the test that the results are complete. The other test
 * needs no threads: it looks up a longer list of names and reports those the registry lacks.
 */
#include "base/vectors.h"
#include "config/descriptor.h"
#include "config/passwordsmanager.h"
#include "engine/engine.h"
#include "params/param.h"
#include "protocol/linktypes.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include "support/testutil.h"

// The engine wires threads together through signature strings; such a queued connection finds
// each argument type by its registered name only. These carry one type of every area whose
// types the engine registers.
class TypedSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // Another type carried here also needs a slot, a row in the test's table, a place in the
    // receiver's thread array and a higher expected arrival count.
    void vector_SIG(Vector6 v);
    void param_SIG(Param p);
    void pin_SIG(IOPinDescriptor pin);
    void ctrlState_SIG(ZerbinCtrlState state);
    void password_SIG(PasswordType type);
    void state_SIG(EngineState state);
};

class TypedReceiver : public QObject
{
    Q_OBJECT
public:
    // Written in the worker and polled by the test thread, hence atomic; the plain fields below
    // rely on it for their ordering.
    std::atomic<int> arrived{0};
    double vectorC = 0.0;
    int paramNr = 0;
    int pinNr = 0;
    int ctrlState = 0;
    // Starts at -1, so a delivered enumerator of value 0 would still differ from a slot that never
    // ran.
    int passwordType = -1;
    int engineState = -1;
    // Indexed by the number each slot passes to note(), 0 to 5; an entry stays null until its slot
    // has run.
    QThread *seenIn[6] = {};

public Q_SLOTS:
    void vector_SLOT(Vector6 v)
    {
        // Index 5 is the sixth and last component: Vector6(1, 2, 3, 4, 5, 6.5) gives 6.5, so a
        // vector cut short on the way would show.
        vectorC = v.value(5);
        note(0);
    }
    void param_SLOT(Param p)
    {
        paramNr = p.getNr();
        note(1);
    }
    void pin_SLOT(IOPinDescriptor pin)
    {
        pinNr = pin.pinNr;
        note(2);
    }
    void ctrlState_SLOT(ZerbinCtrlState state)
    {
        ctrlState = state;
        note(3);
    }
    void password_SLOT(PasswordType type)
    {
        passwordType = type;
        note(4);
    }
    void state_SLOT(EngineState state)
    {
        engineState = state;
        note(5);
    }

private:
    void note(int i)
    {
        seenIn[i] = QThread::currentThread();
        // Must stay the last write: whoever reads the new count also sees the value and the thread
        // stored before it.
        ++arrived;
    }
};

namespace {

class MetaTypeEngine : public Engine
{
public:
    MetaTypeEngine() = default; // construction alone registers the types
};

} // namespace

TEST(EngineMetaTypes, QueuedSignatureConnectionsAcrossThreadsCarryEveryRegisteredType)
{
    testutil::TempDataRoot root;
    // Has to exist before the connects below, which look the argument types up in the registry.
    MetaTypeEngine engine;

    QThread worker;
    worker.setObjectName(QStringLiteral("metaTypeWorker"));
    TypedReceiver receiver;
    // Queued slots run in the thread their receiver lives in, so this move is what brings them
    // into the worker.
    receiver.moveToThread(&worker);
    worker.start();

    TypedSender sender;
    const struct
    {
        const char *signal;
        const char *slot;
    } wires[] = {
            {SIGNAL(vector_SIG(Vector6)), SLOT(vector_SLOT(Vector6))},
            {SIGNAL(param_SIG(Param)), SLOT(param_SLOT(Param))},
            {SIGNAL(pin_SIG(IOPinDescriptor)), SLOT(pin_SLOT(IOPinDescriptor))},
            {SIGNAL(ctrlState_SIG(ZerbinCtrlState)), SLOT(ctrlState_SLOT(ZerbinCtrlState))},
            {SIGNAL(password_SIG(PasswordType)), SLOT(password_SLOT(PasswordType))},
            {SIGNAL(state_SIG(EngineState)), SLOT(state_SLOT(EngineState))},
    };
    // With a queued connection, connect() itself fails when an argument's type name is unknown, so
    // a missing registration stops the test here and prints the signal.
    for (const auto &w : wires)
        ASSERT_TRUE(QObject::connect(&sender, w.signal, &receiver, w.slot, Qt::QueuedConnection)) << w.signal;

    // Each emit copies its argument into an event and returns without waiting for the slot.
    Q_EMIT sender.vector_SIG(Vector6(1, 2, 3, 4, 5, 6.5));
    Q_EMIT sender.param_SIG(Param(5221, 1.0));
    Q_EMIT sender.pin_SIG(IOPinDescriptor(IOPortDescriptor(), 7));
    Q_EMIT sender.ctrlState_SIG(zcsRun);
    Q_EMIT sender.password_SIG(PASSWORD_GUI_EDITOR);
    Q_EMIT sender.state_SIG(MDI);

    // The outcome is kept rather than asserted at once: a timeout must still reach quit() and
    // wait(), since destroying a running QThread aborts the process.
    const bool all = testutil::waitUntil([&] { return receiver.arrived.load() == 6; }, 5000);
    worker.quit();
    // Once the thread has ended, nothing else writes to the receiver and its plain fields can be
    // read without a lock.
    worker.wait();
    ASSERT_TRUE(all) << "arrived: " << receiver.arrived.load();
    for (QThread *t : receiver.seenIn)
        EXPECT_EQ(t, &worker);
    EXPECT_DOUBLE_EQ(receiver.vectorC, 6.5);
    EXPECT_EQ(receiver.paramNr, 5221);
    EXPECT_EQ(receiver.pinNr, 7);
    EXPECT_EQ(receiver.ctrlState, zcsRun);
    EXPECT_EQ(receiver.passwordType, PASSWORD_GUI_EDITOR);
    EXPECT_EQ(receiver.engineState, MDI);
}

#include "test_enginemetatypes.moc"

TEST(EngineMetaTypes, EverySignatureNameIsRegistered)
{
    // The registry belongs to the whole process, so names registered by an engine in an earlier
    // test of the same run are still found here.
    MetaTypeEngine engine;
    // Lookup goes by spelling, not by C++ type: an alias such as uint16_t needs an entry under its
    // own name, even though Qt knows the underlying type.
    const char *const names[] = {"Vector6",
                                 "EngineState",
                                 "QList<QHostAddress>",
                                 "QList<double>",
                                 "QVector<double>",
                                 "QList<bool>",
                                 "IOPinDescriptor",
                                 "IOPortDescriptor",
                                 "ModuleDescriptor",
                                 "MotionKitDescriptor",
                                 "IOSignalDescriptor",
                                 "IOPinVal",
                                 "MotionKitMotionData",
                                 "JOG_EVENT",
                                 "PYTHON_ACTION_TYPE",
                                 "ThcMode",
                                 "ThcState",
                                 "DIOPinVal",
                                 "ListOfZerbins",
                                 "PIDRegSettings",
                                 "QSharedPointer<CoordTranslationParams>",
                                 "uint16_t",
                                 "ZerbinCtrlState",
                                 "ModEncChannelCfg",
                                 "UnitType",
                                 "COORDTRANS_TYPE",
                                 "IO_CHANGE_TYPE",
                                 "SpindleReact",
                                 "ImgColorMode",
                                 "RasterOrientation",
                                 "IJKMode",
                                 "StartTrajMode",
                                 "AccessMode",
                                 "EngineError::Code",
                                 "ActError::Code",
                                 "SPINDLE_STATE",
                                 "LaserMode",
                                 "ActSource",
                                 "ActId",
                                 "ActStopReason",
                                 "StopActSource",
                                 "ActState",
                                 "DbgPtType",
                                 "GuiEventScript",
                                 "stringList",
                                 "TestType",
                                 "IpPort",
                                 "QAbstractSocket::SocketError",
                                 "Direction",
                                 "IOPinDescVal",
                                 "IOSigDescVal",
                                 "XAxisMode",
                                 "ZerbinType",
                                 "DispRotAxisType",
                                 "PasswordType",
                                 "Param",
                                 "ThcTorchOnMode",
                                 "KeyEventParent",
                                 "ThcConfigData"};
    // Gathers the names instead of stopping at the first, so one failing run lists all that are
    // absent.
    QStringList missing;
    for (const char *name : names) {
        if (QMetaType::type(name) == QMetaType::UnknownType)
            missing << QString::fromLatin1(name);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}
