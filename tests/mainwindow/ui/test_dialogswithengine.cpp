// The controller selection dialog, the connection reports and the act dialog against a real
// engine with its built-in simulator on loopback.
#include "engine/enginerig.h"
#include "mainwindow/actdialog.h"
#include "mainwindow/controllerconnectionreports.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/operatormessages.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "simulator/zerbinudpserver.h"
#include "support/threadsafespy.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using enginetest::EngineRig;

// The engine's connect requests, recorded in the test thread.
class EngineConnectRequests
{
public:
    explicit EngineConnectRequests(Engine *engine)
    {
        QObject::connect(engine, &Engine::connectToDevice_SIG, &m_receiver,
                         [this](const QHostAddress &a, const QString &n) {
                             requests.append({a, n});
                         });
    }
    QList<QPair<QHostAddress, QString>> requests;

private:
    QObject m_receiver;
};

// The dialog wired to the engine as the main window wires it.
class SelectionRig
{
public:
    explicit SelectionRig(Engine *engine) : dialog(engine, &window)
    {
        QObject::connect(&dialog, &DeviceSelectionDialog::requestDefaultDeviceMac_SIG, engine,
                         &Engine::requestDefaultDeviceMac_SIG);
        QObject::connect(&dialog, &DeviceSelectionDialog::setDefaultDeviceMac_SIG, engine,
                         &Engine::setDefaultDeviceMac_SIG);
        QObject::connect(engine, &Engine::emitDefaultDeviceMac_SIG, &dialog,
                         &DeviceSelectionDialog::setDefaultDeviceMac_SLOT);
        dialog.setWindowModality(Qt::WindowModal);
        window.show();
    }

    void show(bool blocked)
    {
        dialog.setDefaultDeviceBlocked(blocked);
        dialog.clearDevices();
        dialog.show();
    }

    // The row of the simulator, -1 while it is not listed.
    int simulatorRow() const
    {
        QTableWidget *t = dialog.deviceList();
        for (int r = 0; r < t->rowCount(); ++r) {
            const QTableWidgetItem *name = t->item(r, DeviceSelectionDialog::ColDevice);
            const QTableWidgetItem *ip = t->item(r, DeviceSelectionDialog::ColIp);
            if (name && ip && name->text().startsWith(QLatin1String("virt "))
                && ip->text() == QLatin1String("127.0.0.1"))
                return r;
        }
        return -1;
    }

    QWidget window;
    DeviceSelectionDialog dialog;
};

TEST(SelectionWithSimulator, ListsConnectsAndLaterChoosesTheDefaultByItself)
{
    EngineRig rig;
    SelectionRig sel(rig.engine.get());

    sel.show(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return sel.simulatorRow() >= 0; }, 30000));
    const int row = sel.simulatorRow();
    QTableWidget *t = sel.dialog.deviceList();
    EXPECT_EQ(t->item(row, DeviceSelectionDialog::ColFirmware)->text(), QStringLiteral("3.406"));
    const QString mac = t->item(row, DeviceSelectionDialog::ColMac)->text();
    EXPECT_EQ(mac.size(), 17);
    EXPECT_TRUE(sel.dialog.isVisible());
    EXPECT_TRUE(sel.dialog.isDiscoveryTimerActive()); // the cycle goes on
    dialogtest::saveScreenshot(&sel.dialog, QStringLiteral("device_selection_simulator"));

    // The operator ticks the box and confirms the simulator: it becomes the default and the
    // engine connects to it.
    sel.dialog.defaultDeviceCheckBox()->setChecked(true);
    t->selectRow(row);
    sel.dialog.okButton()->click();
    EXPECT_FALSE(sel.dialog.isVisible());
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isConnected(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getDefaultDeviceMac() == mac; }, 30000));

    // The next show chooses the default by itself and connects again.
    ASSERT_TRUE(rig.disconnect());
    sel.show(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return !sel.dialog.isVisible(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->isConnected(); }, 30000));
    EXPECT_EQ(rig.engine->getDefaultDeviceMac(), mac);

    // A default controller listed at another address than the one connected last is not chosen
    // by itself: a stale entry at 10.0.0.9 with the simulator's MAC and name is listed first.
    ASSERT_TRUE(rig.disconnect());
    ZerbinDescriptor stale = rig.facade()->getDiscoveredDevList().value(0);
    ASSERT_EQ(stale.macText(), mac);
    stale.address = QHostAddress(QStringLiteral("10.0.0.9"));
    // The device model reports the end of a discovery from its own thread.
    testutil::ThreadSafeSpy discoveries(rig.facade(), &DeviceDelegat::discoverFinished_SIG);
    sel.show(false);
    sel.dialog.updateDeviceList({stale});
    ASSERT_TRUE(testutil::waitUntil([&] { return discoveries.count() >= 1; }, 30000));
    QTest::qWait(DeviceSelectionDialog::AutoConfirmDelayMs * 3);
    EXPECT_TRUE(sel.dialog.isVisible());
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, DeviceSelectionDialog::ColIp)->text(), QStringLiteral("10.0.0.9"));
    EXPECT_TRUE(sel.dialog.defaultDeviceCheckBox()->isChecked());
    EXPECT_FALSE(rig.engine->isConnected());
    sel.dialog.deviceList()->clearSelection();
    sel.dialog.cancelButtonClick(); // nothing selected: the screen opens without a controller
}

TEST(ConnectionReportsWithEngine, RetryAfterNotFoundGoesToTheLastRequest)
{
    EngineRig rig;
    QWidget window;
    window.show();
    OperatorMessages messages(&window);
    ControllerConnectionReports reports(rig.engine.get(), &messages);
    DeviceSelectionDialog dialog(rig.engine.get(), &window);
    reports.setSelectionDialog(&dialog);
    QObject::connect(rig.engine.get(), &Engine::connectionFailed_SIG, &reports,
                     &ControllerConnectionReports::connectionFailed_SLOT);
    EngineConnectRequests engineRequests(rig.engine.get());

    // No controller is listed at 127.0.0.2: the connect ends "not connected".
    QString prompt;
    dialogtest::answerNextModal(
            [&](QWidget *w) {
                prompt = static_cast<QMessageBox *>(w)->text();
                dialogtest::clickButton(w, QMessageBox::Retry);
            },
            60000);
    Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("far away"));
    ASSERT_TRUE(testutil::waitUntil([&] { return engineRequests.requests.size() >= 2; }, 60000));
    EXPECT_TRUE(prompt.contains(QStringLiteral("(result: crErrNotConnected)"))) << prompt.toStdString();
    EXPECT_EQ(engineRequests.requests.at(1).first, QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(engineRequests.requests.at(1).second, QStringLiteral("far away"));
    EXPECT_FALSE(dialog.isVisible());

    // The retried connect fails again; Abort sends nothing more.
    bool aborted = false;
    dialogtest::answerNextModal(
            [&](QWidget *w) {
                dialogtest::clickButton(w, QMessageBox::Abort);
                aborted = true;
            },
            60000);
    ASSERT_TRUE(testutil::waitUntil([&] { return aborted; }, 60000));
    QTest::qWait(200);
    EXPECT_EQ(engineRequests.requests.size(), 2);
}

TEST(ConnectionReportsWithEngine, RetryWithNothingToGoToOpensTheSelection)
{
    EngineRig rig;
    QWidget window;
    window.show();
    OperatorMessages messages(&window);
    ControllerConnectionReports reports(rig.engine.get(), &messages);
    DeviceSelectionDialog dialog(rig.engine.get(), &window);
    reports.setSelectionDialog(&dialog);
    dialog.setDefaultDeviceBlocked(true);
    EngineConnectRequests engineRequests(rig.engine.get());

    dialogtest::answerNextModal([](QWidget *w) { dialogtest::clickButton(w, QMessageBox::Retry); });
    reports.connectionFailed_SLOT(crErrDevAddress);
    EXPECT_TRUE(engineRequests.requests.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isDefaultDeviceBlocked());

    // A lost link with Abort sends nothing.
    dialog.hide();
    QString prompt;
    dialogtest::answerNextModal([&](QWidget *w) {
        prompt = static_cast<QMessageBox *>(w)->text();
        dialogtest::pressKey(w, Qt::Key_Escape);
    });
    reports.connectionLost_SLOT(ucsError);
    EXPECT_TRUE(prompt.contains(QStringLiteral("Zerbin/IP connection lost!\n(status: ucsError)")));
    EXPECT_TRUE(engineRequests.requests.size() <= 1); // the hide above may have requested the screen only
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ConnectionReportsWithEngine, EnableVersionUploadAndChoosingAnotherController)
{
    EngineRig rig;
    QWidget window;
    window.show();
    OperatorMessages messages(&window);
    ControllerConnectionReports reports(rig.engine.get(), &messages);
    DeviceSelectionDialog dialog(rig.engine.get(), &window);
    reports.setSelectionDialog(&dialog);

    // Enable refusals.
    reports.ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult(0));
    EXPECT_EQ(messages.messageCollector(), nullptr);
    reports.ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult(4));
    ASSERT_NE(messages.messageCollector(), nullptr);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 1);
    QLabel *text = messages.messageCollector()->findChildren<QLabel *>().last();
    EXPECT_TRUE(text->text().contains(QStringLiteral("<b>Error, Enable failed!</b>")));
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("check.<br/>Limit switch is active!")));

    // The firmware question, with an image for the controller: no controller attempted yet, so
    // the bootloader form; Yes is its default answer, so Enter answers Yes.
    reports.setFirmwareImageCheck([](const ZerbinDescriptor &) { return true; });
    QSignalSpy answers(&reports, &ControllerConnectionReports::verMismatchMsgBoxResult_SIG);
    QString question;
    dialogtest::answerNextModal([&](QWidget *w) {
        question = static_cast<QMessageBox *>(w)->text();
        dialogtest::pressKey(w, Qt::Key_Return);
    });
    reports.verMismatchMsgBoxShow_SLOT();
    ASSERT_EQ(answers.count(), 1);
    EXPECT_TRUE(answers.at(0).at(0).toBool());
    EXPECT_EQ(question, QStringLiteral("Device is in bootloader mode. Do you want to upload firmware version 3.406?"));

    // An upload for a controller never found fails at once, without a warning.
    QSignalSpy failures(&reports, &ControllerConnectionReports::firmwareUploadFailed_SIG);
    reports.uploadFirmware_SLOT();
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).value<ConnectionResult>(), crErrVersionMismatch);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 1);

    // Connected to the simulator: choosing another controller asks first; No keeps it.
    ASSERT_TRUE(rig.connect());
    QSignalSpy disconnects(rig.facade(), &DeviceDelegat::disconnectDevice_SIG);
    dialogtest::answerNextModal([](QWidget *w) { dialogtest::pressKey(w, Qt::Key_Return); });
    reports.deviceSelectionActionTriggered_SLOT();
    EXPECT_EQ(disconnects.count(), 0);
    EXPECT_TRUE(rig.engine->isConnected());
    EXPECT_FALSE(dialog.isVisible());

    // An upload that fails for a found controller warns and reports the failure.
    int uploads = 0;
    reports.setFirmwareUploader([&](const ZerbinDescriptor &d) {
        ++uploads;
        EXPECT_EQ(d.address, QHostAddress(QHostAddress::LocalHost));
        return false;
    });
    reports.uploadFirmware_SLOT();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(failures.count(), 2);
    EXPECT_EQ(messages.messageCollector()->messageCount(), 2);

    // With a controller found, the prompts' Retry goes to it by address and name, and the
    // firmware question names its version.
    EngineConnectRequests engineRequests(rig.engine.get());
    dialogtest::answerNextModal([](QWidget *w) { dialogtest::clickButton(w, QMessageBox::Retry); });
    reports.connectionLost_SLOT(ucsNotConnected);
    ASSERT_EQ(engineRequests.requests.size(), 1);
    EXPECT_EQ(engineRequests.requests.at(0).first, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(engineRequests.requests.at(0).second.startsWith(QLatin1String("virt ")))
            << engineRequests.requests.at(0).second.toStdString();
    // Escape answers No, although Yes is the default.
    dialogtest::answerNextModal([&](QWidget *w) {
        question = static_cast<QMessageBox *>(w)->text();
        dialogtest::pressKey(w, Qt::Key_Escape);
    });
    reports.verMismatchMsgBoxShow_SLOT();
    ASSERT_EQ(answers.count(), 2);
    EXPECT_FALSE(answers.at(1).at(0).toBool());
    EXPECT_EQ(
            question,
            QStringLiteral("Current device firmware version is 3.406.\nDo you want to upload firmware version 3.406?"));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->isConnected(); }, 30000));

    // Yes: the controller is disconnected and the selection opens with the default blocked.
    dialogtest::answerNextModal([](QWidget *w) { dialogtest::clickButton(w, QMessageBox::Yes); });
    reports.deviceSelectionActionTriggered_SLOT();
    EXPECT_EQ(disconnects.count(), 1);
    EXPECT_TRUE(testutil::waitUntil([&] { return !rig.engine->isConnected(); }, 30000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isEnabled());
    dialog.hide();

    // Not connected: nothing asked, the disconnect request still goes out, the wait is bounded.
    QElapsedTimer clock;
    clock.start();
    reports.deviceSelectionActionTriggered_SLOT();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(disconnects.count(), 2);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

namespace {

// A modal box as the operator met it.
struct MetBox
{
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Records every modal box that opens while it lives and answers it: the firmware notice with
// Return, the firmware question and the reconnect prompt with Escape (No, Abort).
class ModalAnswers
{
public:
    ModalAnswers()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_answered)
                return;
            m_answered = box;
            MetBox met{box->windowTitle(), box->text(), box->standardButtons(), QMessageBox::NoButton};
            if (box->defaultButton())
                met.defaultButton = box->standardButton(box->defaultButton());
            boxes << met;
            dialogtest::pressKey(box, box->standardButtons() == QMessageBox::Ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        m_timer.start();
    }
    QList<MetBox> boxes;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_answered;
};

} // namespace

// The simulator answers with another firmware version (3.312): the connect ends in a version
// mismatch. The program holds no firmware image for the controller's model, so the mismatch
// offers no upload: it says that there is none and how the controller is brought up to date
// (hnuploader with a firmware file), with OK alone; the connect then ends as refused with its
// reconnect prompt, and no upload is started. With an image for the model the question offers
// the upload as before (answered No here).
TEST(ConnectionReportsWithEngine, AVersionMismatchOffersTheUploadOnlyWithAnImageForTheModel)
{
    for (const bool imagePresent : {false, true}) {
        SCOPED_TRACE(imagePresent ? "an image present" : "no image");
        EngineRig rig;
        ZerbinSimulatorManager *simulators = rig.engine->getSimulatorManager();
        // The manager lives in this thread, its simulator in one of its own.
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return simulators->getSimulator() && simulators->getSimulator()->isBuilt(); }, 30000));
        ZerbinSimulator *sim = simulators->getSimulator();
        QMetaObject::invokeMethod(
                sim, [sim] { sim->getServer()->setFirmwareVersion(0x330C); }, Qt::BlockingQueuedConnection);

        QWidget window;
        window.show();
        OperatorMessages messages(&window);
        ControllerConnectionReports reports(rig.engine.get(), &messages);
        if (imagePresent)
            reports.setFirmwareImageCheck([](const ZerbinDescriptor &) { return true; });
        // As the main window wires them.
        QObject::connect(rig.engine.get(), &Engine::verMismatchMsgBoxShow_SIG, &reports,
                         &ControllerConnectionReports::verMismatchMsgBoxShow_SLOT);
        QObject::connect(&reports, &ControllerConnectionReports::verMismatchMsgBoxResult_SIG, rig.engine.get(),
                         &Engine::verMismatchMsgBoxResult_SLOT);
        QObject::connect(rig.engine.get(), &Engine::connectionFailed_SIG, &reports,
                         &ControllerConnectionReports::connectionFailed_SLOT);
        int uploads = 0;
        QObject::connect(rig.engine.get(), &Engine::uploadFirmware_SIG, &reports, [&] { ++uploads; });
        EngineConnectRequests requests(rig.engine.get());
        ModalAnswers answers;

        Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.failed.isEmpty() && answers.boxes.size() >= 2; }, 60000))
                << answers.boxes.size();
        EXPECT_EQ(rig.rec.failed, QList<int>{int(crErrVersionMismatch)});
        EXPECT_EQ(uploads, 0);
        EXPECT_FALSE(rig.engine->isConnected());
        EXPECT_EQ(rig.engine->getState(), EStop);
        ASSERT_EQ(answers.boxes.size(), 2);
        const MetBox &first = answers.boxes.at(0);
        EXPECT_EQ(first.title, QStringLiteral("Firmware version mismatch"));
        if (imagePresent) {
            EXPECT_EQ(first.text, QStringLiteral("Current device firmware version is 3.312.\nDo you want to upload "
                                                 "firmware version 3.406?"));
            EXPECT_EQ(first.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(first.defaultButton, QMessageBox::Yes);
        } else {
            const QString model = rig.facade()->getTargetDeviceDescriptor()._details.modelText();
            ASSERT_FALSE(model.isEmpty());
            EXPECT_EQ(first.text,
                      QStringLiteral("The controller's firmware version is 3.312; this program works with firmware "
                                     "version 3.406.\nNo firmware image for this controller's model (%1) is "
                                     "installed with the program: it cannot update the controller.\n\nTo bring the "
                                     "controller up to date, start the firmware uploader hnuploader, press Start, "
                                     "choose the controller's firmware file (*.hnfmw), tick the controller and "
                                     "press OK. Then connect again.")
                              .arg(model));
            // Nothing to choose: no upload is offered.
            EXPECT_EQ(first.buttons, QMessageBox::Ok);
        }
        // Then the refused connect's reconnect prompt, answered Abort: no connect follows the test's.
        EXPECT_TRUE(answers.boxes.at(1).text.startsWith(
                QStringLiteral("Zerbin/IP connection failed!\n(result: crErrVersionMismatch)")))
                << answers.boxes.at(1).text.toStdString();
        EXPECT_EQ(requests.requests.size(), 1);
    }
}

// Sets the states of acts in the engine's thread, where they are written.
void setActStates(Engine *engine, const QList<QPair<int, ActState>> &states)
{
    QMetaObject::invokeMethod(
            engine,
            [engine, states] {
                const QList<QSharedPointer<Act>> acts = engine->getActs();
                for (const auto &s : states)
                    acts.at(s.first)->setState(s.second, QStringLiteral("script%1.py").arg(s.first));
            },
            Qt::BlockingQueuedConnection);
}

TEST(ActDialogWithEngine, RowsFollowTheActsThrottled)
{
    EngineRig rig;
    Engine *engine = rig.engine.get();
    ASSERT_GE(engine->getActs().size(), 4);
    auto *dialog = new ActDialog(nullptr, engine);
    std::unique_ptr<ActDialog> owner(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Active Python Actions"));
    EXPECT_EQ(dialog->rebuildCount(), 1); // filled at once
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    EXPECT_EQ(dialog->executorsLabel()->text(), QString::number(engine->getCommandExecutorsCount()));
    EXPECT_TRUE(dialog->isRefreshTimerActive());

    // Changes while the timer runs fold into one rebuild at its end, which starts no timer.
    setActStates(engine, {{0, ActState::Run}, {1, ActState::Stopping}, {2, ActState::Run}});
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->rebuildCount() == 2; }, 30000));
    QTest::qWait(ActDialog::RefreshIntervalMs + 200);
    EXPECT_EQ(dialog->rebuildCount(), 2);
    EXPECT_FALSE(dialog->isRefreshTimerActive());
    QTableWidget *t = dialog->table();
    ASSERT_EQ(t->rowCount(), 3);
    const QList<QSharedPointer<Act>> acts = engine->getActs();
    EXPECT_EQ(t->item(0, 1)->text(), actIdText(acts.at(0)->getActId()));
    EXPECT_EQ(t->item(1, 1)->text(), actIdText(acts.at(2)->getActId()));
    EXPECT_EQ(t->item(2, 1)->text(), actIdText(acts.at(1)->getActId())); // stopping ones last
    EXPECT_EQ(t->item(0, 0)->text(), actStateText(ActState::Run));
    EXPECT_EQ(t->item(2, 0)->text(), actStateText(ActState::Stopping));
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("script0.py"));
    EXPECT_EQ(t->item(0, 0)->background().color(), QColor(Qt::white));
    EXPECT_EQ(t->item(2, 4)->background().color(), QColor(Qt::lightGray));
    dialog->show();
    dialogtest::saveScreenshot(dialog, QStringLiteral("act_dialog"));

    // A change with the timer idle rebuilds at once; a new executor count shows at a rebuild only.
    setActStates(engine, {{2, ActState::Idle}});
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->rebuildCount() == 3; }, 30000));
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_TRUE(dialog->isRefreshTimerActive());
    dialog->commandExecutorsCountChanged(7);
    EXPECT_EQ(dialog->executorsLabel()->text(), QString::number(engine->getCommandExecutorsCount()));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->rebuildCount() == 4; }, 30000));
    EXPECT_EQ(dialog->executorsLabel()->text(), QStringLiteral("7"));

    setActStates(engine, {{0, ActState::Idle}, {1, ActState::Idle}});
    ASSERT_TRUE(testutil::waitUntil([&] { return t->rowCount() == 0; }, 30000));
}

TEST(ActDialogRows, RunningFirstAtMostFiftyOneRows)
{
    QTableWidget table(0, 5);
    QList<ActRecord> records;
    records.append(ActRecord{ActState::Stopping, ActId(ActType::runScript), ActSource(), QString(), 1});
    for (int i = 0; i < 60; ++i)
        records.append(ActRecord{ActState::Run, ActId(ActType::jogContinous, i), ActSource(), QString(), i});
    records.append(ActRecord{ActState::Idle, ActId(ActType::homing), ActSource(), QString(), 0});
    ActDialog::fillTable(&table, records);
    ASSERT_EQ(table.rowCount(), 51);
    for (int r = 0; r < 51; ++r) {
        EXPECT_EQ(table.item(r, 0)->text(), actStateText(ActState::Run)) << r;
        EXPECT_EQ(table.item(r, 4)->text(), QString::number(r)) << r;
    }

    table.setRowCount(0);
    ActDialog::fillTable(&table, records.mid(0, 3) + records.mid(61));
    ASSERT_EQ(table.rowCount(), 3); // two running, then the stopping one; the idle one not at all
    EXPECT_EQ(table.item(2, 0)->text(), actStateText(ActState::Stopping));
}

} // namespace

// A disconnection that comes while the engine still configures the connection just made (the
// operator disconnects, or the controller selection reconnects, right after the connect): the
// configuration of the connection that is gone is dropped, nothing of it runs nested in the
// disconnection, and the next connection is configured and enabled as usual.
TEST(DisconnectWhileConfiguring, TheGoneConnectionIsNotConfiguredAndTheNextOneIs)
{
    EngineRig rig;
    for (int round = 0; round < 3; ++round) {
        const int configured = rig.rec.configured;
        Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        // The device model reports the link at once; the engine's configuration of it follows
        // after a pause, so the disconnection lands before or during it.
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isConnected(); }, 30000)) << round;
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
