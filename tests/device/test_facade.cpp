// The facade: its defaults while not valid, its reads while connected, its relays, commands from
// other threads reaching the controller, commands across a disconnect, values that are no
// numbers, and reads from another thread while the model is rebuilt.
#include "devicetestutil.h"

#include "machine/driverdelegat.h"
#include "machine/modulefirmwaremanager.h"

#include <QTextDocument>
#include <QThread>
#include <atomic>
#include <cmath>
#include <limits>

using namespace devicetest;

namespace {

// The request records of the axis configuration (opcode 26) for an axis.
QList<QByteArray> axisRecords(const FakeController &fake, int axis)
{
    // Records keep the order in which requestRecords gives them, so last() on the result is the
    // latest of that sequence. The cast matters because char may be signed: an axis byte of 128 or
    // more would otherwise compare as a negative number.
    QList<QByteArray> out;
    for (const QByteArray &r : requestRecords(fake, 26)) {
        if (static_cast<uint8_t>(r.at(1)) == axis)
            out.append(r);
    }
    return out;
}

// posLimitPlus of an axis record: opcode, axis, enable, direction, speed, offset, limits flag.
float posLimitPlusOf(const QByteArray &record)
{
    // Four single bytes put the speed at 4 and the offset at 8, both 32-bit floats; the flag byte
    // at 12 then moves this value to the unaligned offset 13.
    return f32At(record, 13);
}

} // namespace

// The rig is built but never connected, so what is read here is each getter's fallback. The
// fallbacks differ by getter: true for an axis enable, -1 for an axis lookup, a null pointer or
// empty list for objects, and 1 rather than 0 for two of the PID fields.
TEST(Facade, DefaultsWhileNotConnected)
{
    Rig rig;
    DeviceDelegat *f = rig.facade;
    EXPECT_FALSE(f->isConnected());
    EXPECT_EQ(f->getAxesCount(), 12);
    // With a count of 12 the axes are 0 to 11, so the loop also asks for -1 and 12, one past each
    // end. The fallback has to come without indexing by the axis.
    for (int axis = -1; axis < 13; ++axis)
        EXPECT_TRUE(f->getAxisEnable(axis)) << axis;
    EXPECT_EQ(f->getCtrlState(), zcsDisabled);
    EXPECT_EQ(f->getProbingPosition(), QVector<double>(6, 0.0));
    const PIDRegSettings pid = f->getMotionKitPidSettings(kit(0));
    EXPECT_EQ(pid.Kp, 0.0f);
    EXPECT_EQ(pid.outLimit, 1.0f);
    EXPECT_EQ(pid.alarmTh, 1);
    EXPECT_EQ(f->getAxisOfMotionKit(kit(0)), -1);
    EXPECT_TRUE(f->getAxisMasterMotionKit(0).isNull());
    EXPECT_TRUE(f->getModules().isEmpty());
    EXPECT_TRUE(f->getAllIOSignals().isEmpty());
    EXPECT_TRUE(f->getEStopIOSignal().isNull());
    EXPECT_EQ(f->getModuleFmwVersion(ModuleDescriptor(SysModuleIP, 0)), 0);
    EXPECT_EQ(f->getVersionText(), "3.406");
    // Locked and unlocked reads go to the model also while not connected.
    EXPECT_FALSE(f->getLaserAnalogOutIOSignal().isNull());
    EXPECT_EQ(f->getSpindleGearsNr(), 10);
    EXPECT_EQ(f->getMPGSelectedAxis(), -1);
    EXPECT_TRUE(f->areAutonomousFunctionsIdle());
    EXPECT_EQ(f->getUdpMinRplTime(), 999.999);
}

TEST(Facade, ConnectedReadsAndTheEndOfValidity)
{
    Rig rig;
    DeviceDelegat *f = rig.facade;
    ASSERT_TRUE(rig.connectAndConfigure());
    EXPECT_TRUE(f->isConnected());
    // The same descriptor gave 0 while not connected, so a nonzero version shows that the answer
    // now comes from the model.
    EXPECT_EQ(f->getModuleFmwVersion(ModuleDescriptor(SysModuleIP, 0)), 3406);
    EXPECT_EQ(f->getModuleFmwVersion(ModuleDescriptor(SysModuleIP, 5)), 3406);
    EXPECT_EQ(f->getModuleFmwVersion(ModuleDescriptor(SysModuleIO, 7)), 0);
    EXPECT_EQ(f->getModuleMotionKitsNr(ModuleDescriptor(SysModuleIO, 0)), 2);
    // The fallback for this getter is true, so false can only be a value read while valid.
    EXPECT_FALSE(f->getAxisEnable(0));
    // The emission only starts the change, which becomes visible later through the getter. Hence
    // the wait, and the null check before the pointer is dereferenced.
    Q_EMIT f->setAxisMotionKitDesc_SIG(1, kit(1), true);
    ASSERT_TRUE(testutil::waitUntil([&] { return !f->getAxisMasterMotionKit(1).isNull(); }, 30000));
    EXPECT_EQ(*f->getAxisMasterMotionKit(1), kit(1));
    EXPECT_TRUE(f->getAxisMasterMotionKit(0).isNull()); // an axis without kits, while valid
    EXPECT_EQ(f->getAxisOfMotionKit(kit(1)), 1);
    // The firmware date text the controller sent, plain.
    EXPECT_TRUE(testutil::waitUntil([&] { return f->getCtrlFmwDateTime() == "Dec 14 2026 09:00:00"; }, 30000));

    // The end of validity: defaults from then on, though the controller is still connected;
    // notifications keep coming.
    f->setInvalid();
    EXPECT_FALSE(f->isConnected());
    EXPECT_EQ(f->getAxesCount(), 12);
    EXPECT_TRUE(f->getModules().isEmpty());
    EXPECT_EQ(f->getAxisOfMotionKit(kit(1)), -1);
    // The link is still up, which shows that the defaults above follow from the validity flag and
    // not from a lost connection.
    EXPECT_TRUE(rig.link()->isConnected());
    // The spy is created after validity has ended, so a state change it records must have been
    // relayed while the getters already answer with defaults.
    testutil::ThreadSafeSpy state(f, &DeviceDelegat::ctrlStateChanged_SIG);
    rig.model.setCtrlState(1);
    EXPECT_TRUE(testutil::waitUntil([&] { return !state.isEmpty(); }, 30000));
}

TEST(Facade, RelaysUnderSecondNamesAndThroughItsSlots)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    DeviceDelegat *f = rig.facade;
    testutil::ThreadSafeSpy position(f, &DeviceDelegat::axisPositionChanged_SIG);
    testutil::ThreadSafeSpy refPosition(f, &DeviceDelegat::axisRefPositionChanged_SIG);
    testutil::ThreadSafeSpy velocity(f, &DeviceDelegat::axisVelocityChanged_SIG);
    testutil::ThreadSafeSpy refVelocity(f, &DeviceDelegat::axisRefVelocityChanged_SIG);
    Driverx *driver = rig.driver();
    // The axes are changed in the device thread, and the facade's signals are then awaited from
    // the test thread. One call to a reference setter has to produce both the plain and the
    // reference signal, with equal arguments.
    inDeviceThread(rig.device.get(), [&] {
        driver->getAxesManager()->getAxes()->setAxisRefPosition(2, 12.5);
        driver->getAxesManager()->getAxes()->setAxisRefVelocity(2, -3.0);
    });
    // Waiting for a size of exactly 1 also makes the spies' first() valid; the ASSERT ends the
    // test before an empty spy could be read.
    ASSERT_TRUE(testutil::waitUntil([&] { return position.size() == 1 && refPosition.size() == 1; }, 30000));
    EXPECT_EQ(position.first(), refPosition.first());
    EXPECT_EQ(position.first().at(1).toDouble(), 12.5);
    ASSERT_TRUE(testutil::waitUntil([&] { return velocity.size() == 1 && refVelocity.size() == 1; }, 30000));
    EXPECT_EQ(velocity.first(), refVelocity.first());

    testutil::ThreadSafeSpy supply(f, &DeviceDelegat::emcyPSUpplyFault_SIG);
    // The driver's signal and the facade's are spelled differently, so this relay depends on an
    // explicit pairing of the two names.
    inDeviceThread(rig.device.get(), [&] { Q_EMIT driver->emcyPSupplyFault_SIG(); });
    EXPECT_TRUE(testutil::waitUntil([&] { return supply.size() == 1; }, 30000));

    // The module firmware manager's reports for the operator reach the facade.
    testutil::ThreadSafeSpy upgrade(f, &DeviceDelegat::modUpgradeStarting_SIG);
    testutil::ThreadSafeSpy refused(f, &DeviceDelegat::modImageRefused_SIG);
    const ModuleDescriptor io1(SysModuleIO, 1);
    inDeviceThread(rig.device.get(), [&] {
        ModuleFirmwareManager *fw = driver->getModuleFirmwareManager();
        Q_EMIT fw->moduleUpgradeStarting_SIG(io1, 3, 4);
        Q_EMIT fw->moduleImageRefused_SIG(io1, QStringLiteral("checksum"));
    });
    ASSERT_TRUE(testutil::waitUntil([&] { return upgrade.size() == 1 && refused.size() == 1; }, 30000));
    EXPECT_EQ(upgrade.first().at(0).value<ModuleDescriptor>(), io1);
    EXPECT_EQ(upgrade.first().at(2).value<uint16_t>(), 4);
    EXPECT_EQ(refused.first().at(1).toString(), "checksum");

    // Disable-all-soft-limits from this thread: through the facade's slot to the axes manager,
    // which answers also when the flag is already set.
    testutil::ThreadSafeSpy softLimits(f, &DeviceDelegat::disableAllSoftLimitsChanged_SIG);
    Q_EMIT f->disableAllSoftLimits_SIG(true);
    Q_EMIT f->disableAllSoftLimits_SIG(true);
    // The second emission changes nothing in the flag, so a count of 2 is reached only if an
    // unchanged value is answered too.
    ASSERT_TRUE(testutil::waitUntil([&] { return softLimits.size() == 2; }, 30000));
    EXPECT_TRUE(softLimits.at(1).first().toBool());
    EXPECT_TRUE(f->getDisableAllSoftLimits());

    // The spindle commands the engine checks pass only through its gate.
    rig.gate.setStopped(true);
    Q_EMIT f->spindleOnCw_SIG();
    // A held-back command gives no event to wait for, so a fixed pause lets it take effect if it
    // wrongly passed. The later wait for state 1 shows that the same command works once the gate
    // is open.
    QTest::qWait(100);
    EXPECT_EQ(f->getSpindleState(), 0);
    rig.gate.setStopped(false);
    Q_EMIT f->spindleOnCw_SIG();
    EXPECT_TRUE(testutil::waitUntil([&] { return f->getSpindleState() == 1; }, 30000));
}

// A thread other than the test's emits the command, and the test follows it to the driver's
// signal, to the record the controller receives and back to the facade's getter.
TEST(Facade, CommandFromAnotherThreadBecomesItsRequestRecordOnce)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    // Both values are written in the thread that emits the driver's signal and polled from the
    // test thread, so they have to be atomic.
    std::atomic<int> reached{0};
    std::atomic<QThread *> where{nullptr};
    // The driver core's own slot, connected first, runs first and may have sent the record
    // before this one has run: the wait is for both, and the thread is stored before the count.
    QObject::connect(
            rig.driver(), &Driverx::setAxisPosLimitMax_SIG, rig.driver(),
            [&](int, double) {
                where = QThread::currentThread();
                ++reached;
            },
            Qt::DirectConnection);
    // The lambda captures locals by reference, which holds because wait() returns only after the
    // thread has finished. That wait must also come before the delete, since a running QThread
    // must not be destroyed.
    QThread *emitter = QThread::create([&] { Q_EMIT rig.facade->setAxisPosLimitMax_SIG(4, 123.25); });
    emitter->start();
    emitter->wait();
    delete emitter;
    ASSERT_TRUE(testutil::waitUntil([&] { return reached.load() > 0 && !axisRecords(rig.fake, 4).isEmpty(); }, 30000));
    // The probe slot is connected directly and so runs in the thread that emits the driver's
    // signal. Its recorded thread therefore tells where the command was handled.
    EXPECT_EQ(where.load(), rig.device->thread());
    // The wait above ends at the first arrival; this pause gives a second delivery time to show up
    // in the counts.
    QTest::qWait(100);
    EXPECT_EQ(reached.load(), 1);
    const QList<QByteArray> records = axisRecords(rig.fake, 4);
    ASSERT_EQ(records.size(), 1);
    // 123.25 is a sum of powers of two and survives the conversion from double to float unchanged,
    // so exact comparison is valid.
    EXPECT_EQ(posLimitPlusOf(records.first()), 123.25f);
    EXPECT_EQ(rig.facade->getAxisPosLimitPlus(4), 123.25);
}

TEST(Facade, ValuesThatAreNoNumbersOrOutOfRangeChangeNothing)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    DeviceDelegat *f = rig.facade;
    // A limit other than the default 0.0 is stored first; otherwise a rejected value and one reset
    // to 0.0 would look the same.
    Q_EMIT f->setAxisPosLimitMax_SIG(0, 50.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisPosLimitPlus(0) == 50.0; }, 30000));
    const double kitLimit = f->getMotionKitVelocityLimit(kit(0));
    const double kitJerk = f->getMotionKitJerkLimit(kit(0));
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    Q_EMIT f->setAxisPosLimitMax_SIG(0, nan);
    Q_EMIT f->setAxisHomingSpeed_SIG(0, inf);
    Q_EMIT f->setMotionKitVelocityLimit_SIG(kit(0), nan);
    Q_EMIT f->setMotionKitJerkLimit_SIG(kit(0), -inf);
    Q_EMIT f->setSpindleMaxSpeed_SIG(nan);
    // Unlike the non-finite values, an integer beyond the range is clamped: 1000 is stored as 200.
    // That visible change also gives the wait below something to observe.
    Q_EMIT f->setSroValue_SIG(1000);
    Q_EMIT f->setProbingVelocity_SIG(nan);
    Q_EMIT f->setAxisPosLimitMax_SIG(99, 10.0);
    Q_EMIT f->setAxisPosLimitMax_SIG(-1, 10.0);
    // The spy has to exist before the move is emitted. A move with a NaN argument must still
    // report completion, or a caller waiting for it would hang.
    testutil::ThreadSafeSpy done(f, &DeviceDelegat::parallelMovingComplete_SIG);
    Q_EMIT f->executeParalelMove_SIG(0, nan, 1.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getSroValue() == 200; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return done.size() == 1; }, 30000));
    // Exact comparison also catches a stored NaN, because NaN compares unequal to every value.
    EXPECT_EQ(f->getAxisPosLimitPlus(0), 50.0);
    EXPECT_EQ(f->getAxisHomingSpeed(0), 10.0);
    EXPECT_EQ(f->getMotionKitVelocityLimit(kit(0)), kitLimit);
    EXPECT_EQ(f->getMotionKitJerkLimit(kit(0)), kitJerk);
    EXPECT_EQ(f->getSpindleMaxSpeed(), 0.0);
    EXPECT_EQ(f->getProbingVelocity(), 0.0);
    EXPECT_EQ(f->getAxisPosLimitPlus(99), 0.0);
    QTest::qWait(100);
    for (const QByteArray &r : requestRecords(rig.fake, 26)) {
        // These are the float positions of the axis record. The steps of 5 from 8 to 13 and from
        // 17 to 22 skip a single byte after a float.
        for (int offset : {4, 8, 13, 17, 22})
            EXPECT_TRUE(std::isfinite(f32At(r, offset)));
    }
    for (const QByteArray &r : requestRecords(rig.fake, 21)) {
        // Five consecutive floats are checked, at 6, 10, 14, 18 and 22.
        for (int offset = 6; offset < 26; offset += 4)
            EXPECT_TRUE(std::isfinite(f32At(r, offset)));
    }
}

TEST(Facade, CommandsAcrossDisconnectAndReconnect)
{
    Rig rig;
    DeviceDelegat *f = rig.facade;
    ASSERT_TRUE(rig.connectAndConfigure());
    Q_EMIT f->setAxisPosLimitMax_SIG(1, 77.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisPosLimitPlus(1) == 77.0; }, 30000));
    ASSERT_TRUE(rig.disconnect());
    EXPECT_FALSE(f->isConnected());
    EXPECT_EQ(f->getAxisPosLimitPlus(1), 0.0); // the default while not valid
    // A command while disconnected: no axes, nothing stored, nothing queued for later.
    Q_EMIT f->setAxisPosLimitMax_SIG(1, 88.0);
    Q_EMIT f->setIOValue_SIG(digitalOut(3), IOPinVal(1));
    QTest::qWait(100);
    // Cleared after the pause and before reconnecting, so the records examined below belong to the
    // new connection and a command kept back from the disconnected time would stand out among
    // them.
    rig.fake.clearReceived();
    ASSERT_TRUE(rig.connectAndConfigure());
    // The axes are new: the old value and the dropped command are both gone.
    EXPECT_EQ(f->getAxisPosLimitPlus(1), 0.0);
    EXPECT_EQ(f->getIOPinValue(digitalOut(3)), IOPinVal(0));
    QTest::qWait(100);
    // Reconnecting may itself send configuration records for the axis, so the check is on the
    // value they carry and not on their absence.
    for (const QByteArray &r : axisRecords(rig.fake, 1))
        EXPECT_NE(posLimitPlusOf(r), 88.0f);
    // Opcode 19 carries pin writes, so an empty list means that the output command given while
    // disconnected was not replayed.
    EXPECT_TRUE(requestRecords(rig.fake, 19).isEmpty());
    // And commands work again.
    Q_EMIT f->setAxisPosLimitMax_SIG(1, 66.0);
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                const QList<QByteArray> r = axisRecords(rig.fake, 1);
                // The last record is compared because configuration records from the connect may
                // precede the one this command causes. The emptiness check comes first since
                // last() needs an element.
                return !r.isEmpty() && posLimitPlusOf(r.last()) == 66.0f;
            },
            30000));
}

// The reader loops over getters returning lists, strings and numbers while this thread connects
// and disconnects eight times. The values read are not checked, as they depend on timing; the test
// is that concurrent reads and rebuilds get through without a crash or deadlock.
TEST(Facade, ReadsFromAnotherThreadWhileTheModelIsRebuilt)
{
    Rig rig;
    DeviceDelegat *f = rig.facade;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    QThread *reader = QThread::create([&] {
        while (!stop.load()) {
            int n = f->getModules().size() + f->getIOPins().size() + f->getAllIOSignals().size()
                    + f->getIOPortsDescriptors().size() + f->getAxisMotionKits(0).size() + f->getMotionKits().size();
            n += f->isIOPinInUse(digitalOut(1)) ? 1 : 0;
            n += f->getAxisDispRotAxis(3) + f->getAxisShortestWay(2);
            n += static_cast<int>(f->getMotionKitVirtHomeSwPos(kit(0)));
            n += f->getTargetDeviceDescriptor().name.size() + f->getDiscoveredDevList().size();
            Q_UNUSED(n)
            ++reads;
        }
    });
    reader->start();
    // The reader reads the model the rig owns: it ends on every way out of the test, a failed
    // assertion's early return included, before the rig goes.
    struct ReaderEnd
    {
        // A reference to the flag the reader polls; a copy would leave the loop running and wait()
        // blocked forever.
        std::atomic<bool> &stop;
        QThread *thread;
        // The object is declared after the rig, the flag and the counter, and locals are destroyed
        // in reverse order, so the thread has ended while all it uses still exists.
        ~ReaderEnd()
        {
            stop = true;
            thread->wait();
            delete thread;
        }
    } readerEnd{stop, reader};
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(rig.connect(), crOk) << round;
        Q_EMIT f->setIOSignal_SIG(IOSignalDescriptor::withOwner(iofnFlood, 0, CoolantDescriptor()), digitalOut(1),
                                  false);
        // Alternates true on even rounds and false on odd ones. The disconnect follows without
        // waiting for either command, so commands may still be under way when the model is taken
        // down.
        Q_EMIT f->setAxisShortestWay_SIG(2, round % 2 == 0);
        ASSERT_TRUE(rig.disconnect()) << round;
    }
    // Guards against an empty pass in which the reader never finished one round of reads.
    EXPECT_GT(reads.load(), 0);
}

// First the text function alone, then the same rules on a name that arrives through discovery and
// is read back from the facade.
TEST(Facade, ControllerTextsArePlainAndBounded)
{
    // Angle brackets become underscores one for one while the slash stays, so the 13 characters
    // keep their length and fit the limit of 16.
    EXPECT_EQ(controllerPlainText(QStringLiteral("<b>Zerbin</b>"), 16), "_b_Zerbin_/b_");
    // Line breaks and tabs are dropped without a replacement, so the 9 characters shrink to 7.
    EXPECT_EQ(controllerPlainText(QStringLiteral("abc\ndef\tg"), 32), "abcdefg");
    EXPECT_EQ(controllerPlainText(QString(40, QLatin1Char('x')), 32).size(), 32);
    // A QString can hold a null character in its middle; the result ends there, and "cd" is lost.
    EXPECT_EQ(controllerPlainText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), 32), "ab");
    EXPECT_FALSE(Qt::mightBeRichText(controllerPlainText(QStringLiteral("<html><i>x</i></html>"), 32)));

    Rig rig;
    // Set before connecting, since the connect reads the answer. The trailing control character
    // has to vanish like the line break above, leaving just the brackets replaced.
    rig.fake.setDiscoverAnswer(answerRecord(0x3406, "<i>Evil</i>\x01"));
    ASSERT_EQ(rig.connect(), crOk);
    const ZerbinDescriptor d = rig.facade->getTargetDeviceDescriptor();
    EXPECT_FALSE(Qt::mightBeRichText(d.name));
    EXPECT_EQ(d.name, "_i_Evil_/i_");
    for (const ZerbinDescriptor &found : rig.facade->getDiscoveredDevList())
        EXPECT_EQ(found.name, "_i_Evil_/i_");
}
