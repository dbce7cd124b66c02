// The Python actions page and its edit dialog on the whole engine with its simulator: the list,
// the buttons, the dialog's fields and its copy, and actions running real scripts.
#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "editors/codeeditor.h"
#include "editors/pyactioneditdialog.h"
#include "editors/pyactionswidget.h"
#include "editors/scripteditwindow.h"
#include "engine/enginerig.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/pushbutton.h"
#include "screen/widgetbase.h"
#include "scripting/guipythonactions.h"
#include "scripting/pythonactions.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using testutil::waitUntil;

namespace {

template<typename W>
W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

IOPinDescriptor pinOf(IOPortType type, int nr = 1)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, InputPort), nr);
}

QStringList entries(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

class PyActionsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = dynamic_cast<PythonActions *>(rig.engine->getPythonActions());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(rig.waitState(EStop, 5000) || rig.engine->getState() == EStop);
        QDir().mkpath(profileScriptsDir());
    }
    // Adds an action through the engine, as the page does, and waits for its row.
    QSharedPointer<IPythonAction> add()
    {
        const int rows = list->rowCount();
        Q_EMIT rig.engine->addPythonAction_SIG();
        EXPECT_TRUE(waitUntil([&] { return list->rowCount() == rows + 1; }));
        // The row shows before the list has wired the new action (its kind changes reach the
        // trigger sets through that wiring): wait for the list's slot to end.
        QMetaObject::invokeMethod(
                list, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        return list->getAction(rows);
    }
    void select(PyActionsWidget &page, int row)
    {
        auto *view = child<QListView>(&page, "actionsView");
        view->setCurrentIndex(list->index(row));
        QCoreApplication::processEvents();
    }

    enginetest::EngineRig rig;
    PythonActions *list = nullptr;
};

} // namespace

TEST_F(PyActionsPageTest, ButtonsFollowTheSelectionAndDeleteAsksFirst)
{
    PyActionsWidget page(nullptr, rig.engine.get());
    page.resize(801, 427);
    page.show();
    auto *del = child<QPushButton>(&page, "deleteButton");
    auto *edit = child<QPushButton>(&page, "editButton");
    auto *copy = child<QPushButton>(&page, "copyButton");
    auto *info = child<QLabel>(&page, "lInfo");
    EXPECT_TRUE(page.isEnabled()); // E-stop
    for (QPushButton *b : {del, edit, copy})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(info->text().isEmpty());
    // Copy and Edit without a current row (the context menu over empty space) do nothing.
    page.copyButtonClicked_SLOT();
    page.editButtonClicked_SLOT();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(page.editDialog(), nullptr);

    QTest::mouseClick(child<QPushButton>(&page, "addButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 1; }));
    QCoreApplication::processEvents();
    list->getAction(0)->setName(QStringLiteral("coolant"));
    select(page, 0);
    for (QPushButton *b : {del, edit, copy})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Action name: coolant\n")));

    // Copy makes a second action with the first one's settings.
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 2; }));

    // No keeps the list; Yes removes the row and the buttons follow the view's current index.
    int asked = 0;
    bool answer = false;
    page.askDelete = [&] {
        ++asked;
        return answer;
    };
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->rowCount(), 2);
    answer = true;
    QTest::mouseClick(del, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->getAction(0)->getName(), QStringLiteral("pyAction_2"));

    // Clearing the current index disables the buttons again.
    child<QListView>(&page, "actionsView")->setCurrentIndex(QModelIndex());
    QCoreApplication::processEvents();
    for (QPushButton *b : {del, edit, copy})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(info->text(), QString());

    const QString shot = testutil::artefactPath(QStringLiteral("pyactions-page.png"));
    select(page, 0);
    EXPECT_TRUE(page.grab().save(shot));

    // Outside E-stop the page is disabled.
    QMetaObject::invokeMethod(
            rig.engine.get(), [e = rig.engine.get()] { e->setState_SLOT(Idle); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !page.isEnabled();
    }));
}

TEST_F(PyActionsPageTest, DialogEditsACopyAndAppliesItOnOkOnly)
{
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("beta")), "pass\n"));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("Alpha")), "pass\n"));
    const auto action = add();
    action->setName(QStringLiteral("orig"));
    action->setScriptName(QStringLiteral("beta"));
    action->setActionType(PYTHON_ACTION_TYPE::TIMER);
    action->setTimerTime(2);
    action->setOn(true);

    PyActionsWidget page(nullptr, rig.engine.get());
    page.show();
    select(page, 0);
    QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
    PyActionEditDialog *dialog = page.editDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Action Edit"));
    auto *name = child<QLineEdit>(dialog, "leName");
    auto *kinds = child<QComboBox>(dialog, "cbActions");
    auto *time = child<QDoubleSpinBox>(dialog, "sbTime");
    auto *scripts = child<QComboBox>(dialog, "cbScriptName");
    EXPECT_EQ(name->text(), QStringLiteral("orig"));
    EXPECT_EQ(kinds->currentIndex(), 6);
    EXPECT_EQ(kinds->count(), 14);
    EXPECT_EQ(time->value(), 2.0);
    // A timer action enables only the period.
    EXPECT_TRUE(time->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "cbIOChange")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(dialog, "sbParamNumber")->isEnabled());
    EXPECT_EQ(entries(scripts), (QStringList{"-", "Alpha", "beta"}));
    EXPECT_EQ(scripts->currentText(), QStringLiteral("beta"));

    // Cancel: typing, another kind, "-" and the stop-button box change nothing.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("renamed"));
    kinds->setCurrentIndex(10);
    scripts->setCurrentIndex(0);
    child<QCheckBox>(dialog, "stoppedByBtn")->setChecked(true);
    EXPECT_TRUE(child<QSpinBox>(dialog, "sbParamNumber")->isEnabled());
    EXPECT_FALSE(time->isEnabled());
    EXPECT_EQ(dialog->workingCopy()->getName(), QStringLiteral("renamed"));
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.editDialog() == nullptr; }));
    EXPECT_EQ(action->getName(), QStringLiteral("orig"));
    EXPECT_EQ(action->getActionType(), PYTHON_ACTION_TYPE::TIMER);
    EXPECT_EQ(action->getScriptName(), QStringLiteral("beta"));
    EXPECT_FALSE(action->isStoppedByStopBtn());
    EXPECT_EQ(action->getTimerTime(), 2.0);

    // OK: the edits apply, and the on flag is the one of the moment of opening, whatever the
    // list's check box did meanwhile. A second Edit only raises the open dialog.
    QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
    dialog = page.editDialog();
    ASSERT_NE(dialog, nullptr);
    const QSharedPointer<IPythonAction> edited = dialog->editedAction();
    QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
    EXPECT_EQ(page.editDialog(), dialog);
    name = child<QLineEdit>(dialog, "leName");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("param watch"));
    child<QComboBox>(dialog, "cbActions")->setCurrentIndex(10);
    child<QSpinBox>(dialog, "sbParamNumber")->setValue(5301);
    child<QComboBox>(dialog, "cbParamChange")->setCurrentIndex(1);
    child<QDoubleSpinBox>(dialog, "sbParamLevel")->setValue(-2.5);
    child<QComboBox>(dialog, "cbScriptName")->setCurrentIndex(0);
    child<QCheckBox>(dialog, "stoppedByBtn")->setChecked(true);
    // The check box and OK write into the action in its own (the engine's) thread.
    QThread *writer = nullptr;
    const auto connection = QObject::connect(
            action.data(), &IPythonAction::pyActionTypeChanged_SIG, action.data(),
            [&writer](PYTHON_ACTION_TYPE) { writer = QThread::currentThread(); }, Qt::DirectConnection);
    QThread *checkWriter = nullptr;
    const auto checkConnection = QObject::connect(
            list, &QAbstractItemModel::dataChanged, list, [&checkWriter] { checkWriter = QThread::currentThread(); },
            Qt::DirectConnection);
    list->setData(list->index(0), 0, Qt::CheckStateRole);
    EXPECT_FALSE(action->isOn());
    EXPECT_EQ(checkWriter, list->thread());
    QObject::disconnect(checkConnection);
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.editDialog() == nullptr; }));
    QObject::disconnect(connection);
    EXPECT_NE(list->thread(), QThread::currentThread());
    EXPECT_EQ(writer, list->thread());
    ASSERT_TRUE(waitUntil([&] { return page.editDialog() == nullptr; }));
    EXPECT_EQ(edited, action);
    EXPECT_EQ(action->getName(), QStringLiteral("param watch"));
    EXPECT_EQ(action->getActionType(), PYTHON_ACTION_TYPE::PARAM_CHANGE);
    EXPECT_EQ(action->getParamNumber(), 5301);
    EXPECT_EQ(action->getParamChange(), IO_CHANGE_TYPE::UP);
    EXPECT_EQ(action->getParamLevel(), -2.5);
    EXPECT_EQ(action->getScriptName(), QString());
    EXPECT_TRUE(action->isStoppedByStopBtn());
    EXPECT_TRUE(action->isOn());
    EXPECT_TRUE(child<QLabel>(&page, "lInfo")->text().startsWith(QStringLiteral("Action name: param watch\n")));
}

TEST_F(PyActionsPageTest, PinStepSetsTheChangeKindsAndTheLevelField)
{
    const auto action = add();
    action->setActionType(PYTHON_ACTION_TYPE::IO_CHANGE);
    action->setIoPinDescriptor(pinOf(DigitalPort));
    PyActionEditDialog dialog(list, 0, nullptr, rig.engine.get());
    auto *changes = child<QComboBox>(&dialog, "cbIOChange");
    auto *level = child<QDoubleSpinBox>(&dialog, "sbIOLevel");
    EXPECT_EQ(entries(changes), (QStringList{"Change", "Up", "Down"}));
    EXPECT_FALSE(level->isEnabled());

    dialog.pinDescChanged_SLOT(pinOf(AnalogPort));
    EXPECT_EQ(entries(changes), (QStringList{"Change", "Up", "Down", "Reach up", "Reach down"}));
    EXPECT_TRUE(level->isEnabled());
    EXPECT_EQ(level->suffix(), QStringLiteral(" V"));
    level->setValue(12);
    EXPECT_EQ(level->value(), 10.0);
    EXPECT_EQ(dialog.workingCopy()->getIoLevel(), 10.0);
    changes->setCurrentIndex(4);
    EXPECT_EQ(dialog.workingCopy()->getIoChange(), IO_CHANGE_TYPE::REACH_LEVEL_DOWN);

    // Back to a digital pin: the reach kinds go and the kind falls back to Change.
    dialog.pinDescChanged_SLOT(pinOf(DigitalPort));
    EXPECT_EQ(changes->currentIndex(), 0);
    EXPECT_EQ(dialog.workingCopy()->getIoChange(), IO_CHANGE_TYPE::CHANGE);
    EXPECT_FALSE(level->isEnabled());

    const struct
    {
        IOPortType type;
        const char *suffix;
        int decimals;
    } ports[] = {{VelocityPort, " rpm", 1}, {AnglePort, " deg", 2}, {PositionPort, "", 0}, {StepDirPort, "", 0}};
    for (const auto &p : ports) {
        dialog.pinDescChanged_SLOT(pinOf(p.type));
        EXPECT_EQ(level->suffix(), QLatin1String(p.suffix));
        EXPECT_EQ(level->decimals(), p.decimals);
        EXPECT_EQ(level->maximum(), std::numeric_limits<double>::max());
        EXPECT_EQ(changes->count(), 5);
    }
    // Cancel: the action keeps its pin.
    dialog.reject();
    EXPECT_TRUE(action->getIoPinDescriptor() == pinOf(DigitalPort));
}

// An IO change action on a simulator output pin: switching the pin runs the action's script in a
// real python3.
TEST_F(PyActionsPageTest, LogoAndEditScriptButtonOpenOneEditorOnTheScript)
{
    PyActionsWidget page(nullptr, rig.engine.get());
    const QPixmap logo = child<QLabel>(&page, "lbPythonLogo")->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.height(), qRound(64 * page.devicePixelRatioF()));

    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("edited")), "print('edited')\n"));
    const auto action = add();
    PyActionEditDialog dialog(list, 0, nullptr, rig.engine.get());
    auto *button = child<QPushButton>(&dialog, "btnEditScript");
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Edit Script"));
    ASSERT_FALSE(button->icon().isNull());
    EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(testutil::artefactPath(QStringLiteral("pyaction-edit-dialog.png"))));

    auto *scripts = child<QComboBox>(&dialog, "cbScriptName");
    scripts->setCurrentIndex(scripts->findText(QStringLiteral("edited")));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<ScriptEditWindow> editor = qobject_cast<ScriptEditWindow *>(dialog.scriptEditor());
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->parent(), &dialog);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->filePath(), profileScriptPath(QStringLiteral("edited")));
    EXPECT_EQ(editor->codeEditor()->toPlainText(), QStringLiteral("print('edited')\n"));
    // A second click raises the same window.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialog.findChildren<ScriptEditWindow *>().size(), 1);
    // Once closed the dialog forgets it; "-" opens an empty editor without a path.
    editor->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
    EXPECT_EQ(dialog.scriptEditor(), nullptr);
    scripts->setCurrentIndex(0);
    QTest::mouseClick(button, Qt::LeftButton);
    editor = qobject_cast<ScriptEditWindow *>(dialog.scriptEditor());
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->filePath().isEmpty());
    EXPECT_TRUE(editor->codeEditor()->toPlainText().isEmpty());
}

TEST_F(PyActionsPageTest, SimulatorPinChangeRunsTheActionsScript)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty());
    QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path());
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
    QTemporaryDir out;
    QObject out_receiver;
    const QString marker = out.filePath(QStringLiteral("runs.txt"));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("onpin")),
                                    "open(r'" + marker.toUtf8() + "', 'a').write('run\\n')\n"));
    // Outputs follow requests only on an enabled machine.
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig.waitState(Idle));
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 5);
    QList<IOPinDescVal> reports;
    QObject::connect(rig.facade(), &DeviceDelegat::ioPinValueChanged_SIG, &out_receiver,
                     [&](IOPinDescVal v) { reports << v; });
    const auto reported = [&](int value) {
        for (const IOPinDescVal &v : reports) {
            if (v.pin == pin && v.value.toInt() == value)
                return true;
        }
        return false;
    };
    // The pin is raised before the action exists: the controller reports changes only, so the
    // fall below is a change the action sees.
    Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(1)));
    ASSERT_TRUE(waitUntil([&] { return reported(1); }, 30000));
    const auto action = add();
    action->setScriptName(QStringLiteral("onpin"));
    action->setIoPinDescriptor(pin);
    action->setIoChange(IO_CHANGE_TYPE::UP);
    action->setActionType(PYTHON_ACTION_TYPE::IO_CHANGE);
    action->setOn(true);
    const auto runs = [&] {
        return testutil::readFile(marker).count("run\n");
    };
    // The first value the action sees is only its reference and a fall never fires an UP action:
    // the pin falls until the action holds the low level (the action list may take up the new
    // action after the first fall's report, and the controller reports changes only).
    bool low = false;
    for (int attempt = 0; attempt < 10 && !low; ++attempt) {
        Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(1)));
        waitUntil([&] { return action->isValueInitialized() && action->getLastValue() == 1.0; }, 500);
        Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(0)));
        low = waitUntil([&] { return action->isValueInitialized() && action->getLastValue() == 0.0; }, 1500);
    }
    ASSERT_TRUE(low);
    ASSERT_TRUE(waitUntil([&] { return action->isReadyToWork(); }, 30000));
    const int before = runs();
    Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(1)));
    const bool ran = waitUntil([&] { return runs() == before + 1; }, 20000);
    std::string seen;
    for (const IOPinDescVal &v : reports)
        seen += v.pin.toString().toStdString() + "=" + std::to_string(v.value.toInt()) + " ";
    ASSERT_TRUE(ran) << seen << " set " << list->getSpecificActions(int(PYTHON_ACTION_TYPE::IO_CHANGE)).size();
    ASSERT_TRUE(waitUntil([&] { return action->isReadyToWork(); }, 30000));
    // Falling does not fire an UP action.
    Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(0)));
    QTest::qWait(800);
    EXPECT_EQ(runs(), before + 1);
    Q_EMIT rig.facade()->setIOValue_SIG(pin, IOPinVal(int32_t(1)));
    ASSERT_TRUE(waitUntil([&] { return runs() == before + 2; }, 30000));
}

// A screen button's click runs its profile script as a screen-event action of the engine.
TEST_F(PyActionsPageTest, ScreenButtonRunsItsScriptAsAScreenEventAction)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty());
    QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path());
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
    QTemporaryDir out;
    const QString marker = out.filePath(QStringLiteral("clicks.txt"));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("count")),
                                    "open(r'" + marker.toUtf8() + "', 'a').write('click\\n')\n"));

    WidgetBase::clearIdMap();
    EngineUiAdapter adapter(rig.engine.get(), nullptr);
    InputBinding::useAdapter(&adapter);
    {
        PushButton button;
        button.initJson();
        button.fromJson(QJsonObject{{"typeStr", "PushButton"},
                                    {"text", "Count"},
                                    {"outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10},
                                                                                    {"scriptName", "count"},
                                                                                    {"scriptLocation", "profile"}}}}}});
        button.resize(80, 30);
        button.show();
        // Collected in this thread (queued from the engine's).
        QObject receiver;
        QList<QPair<ActId, ActState>> states;
        QObject::connect(rig.engine.get(), &Engine::actStateChanged_SIG, &receiver, [&](ActId id, ActState state) {
            states.append({id, state});
        });
        const auto backToIdle = [&] {
            return states.contains({ActId(ActType::pythonAction, GuiPythonActions::kFirstNumber), ActState::Idle});
        };
        QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return testutil::readFile(marker).count("click\n") == 1; }, 30000));
        // The screen-event action's act (number 3000) reports its run and its end through the engine;
        // once it has ended the same click runs the script again.
        ASSERT_TRUE(waitUntil(backToIdle, 30000));
        // Clicks while the event's action is still registered start nothing; the first one after
        // its release runs the script again.
        const auto clicks = [&] {
            return testutil::readFile(marker).count("click\n");
        };
        ASSERT_TRUE(waitUntil(
                [&] {
                    if (clicks() < 2)
                        QTest::mouseClick(&button, Qt::LeftButton);
                    return clicks() >= 2;
                },
                30000));
    }
    InputBinding::useAdapter(nullptr);
    WidgetBase::clearIdMap();
}
