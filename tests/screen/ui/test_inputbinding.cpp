#include "engine/enginerig.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/viewcontrollers.h"
#include "screentestwidgets.h"
#include "testuiadapter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A label whose "text" and a second property "state" are bindable, as the screen's labels and
// LED buttons bind theirs.
template<class Adapter>
class BindableLabelT : public QLabel, public WidgetBase
{
public:
    using Binding = InputBindingT<Adapter>;
    BindableLabelT()
    {
        makeUniqueId();
        InputTargets text;
        text.string = [this](const QString &v) {
            show(v);
        };
        text.integer = [this](int v) {
            show(QString::number(v));
        };
        text.real = [this](float v) {
            show(QString::number(double(v)));
        };
        text.dbl = [this](double v) {
            show(QString::number(v));
        };
        text.pin = [this](const IOPinDescVal &v) {
            show(QStringLiteral("pin %1").arg(v.value.toInt()));
        };
        text.signal = [this](const IOSigDescVal &v) {
            show(QStringLiteral("sig %1").arg(v.value.toInt()));
        };
        text.param = [this](const Param &p) {
            show(QStringLiteral("param %1").arg(p.getValue()));
        };
        textBinding = std::make_unique<Binding>(this, this, "text", "text", InputKind::Text, text);
        InputTargets led;
        led.boolean = [this](bool v) {
            ledShown << v;
        };
        led.pin = [this](const IOPinDescVal &v) {
            ledShown << (v.value.toInt() != 0);
        };
        ledBinding = std::make_unique<Binding>(this, this, "LEDState", "LED state", InputKind::State, led);
    }
    void initJson() override
    {
        WidgetBase::initJson();
        setJsonValue("typeStr", "BindableLabel");
    }
    void fromJson(const QJsonObject &json) override
    {
        WidgetBase::fromJson(json);
        setJsonValue("inputs", json.value("inputs"));
        textBinding->loadFromStore();
        ledBinding->loadFromStore();
    }
    void makeUniqueId() override { makeUniqueIdWithPrefix("BindableLabel_"); }

    void show(const QString &v)
    {
        QLabel::setText(v);
        shown << v;
    }

    std::unique_ptr<Binding> textBinding;
    std::unique_ptr<Binding> ledBinding;
    QStringList shown;
    QList<bool> ledShown;
};

using BindableLabel = BindableLabelT<TestUiAdapter>;

QJsonObject textRecord(const QJsonObject &rec)
{
    return QJsonObject{{"inputs", QJsonObject{{"text", rec}}}};
}

class InputBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        router.clear();
        adapter->engine = nullptr;
    }
    void TearDown() override
    {
        router.clear();
        WidgetBase::clearIdMap();
    }

    // Lets the queued deliveries through.
    static void settle() { QCoreApplication::processEvents(); }

    ValueChangedWithArgumentManager &router = ValueChangedWithArgumentManager::getInstance();
    TestUiAdapter *adapter = TestUiAdapter::getInstance();
};

TEST_F(InputBindingTest, RebindLeavesOnlyTheNewSource)
{
    BindableLabel w;
    w.textBinding->setId(10, true);
    Q_EMIT adapter->stringChanged("first");
    settle();
    EXPECT_EQ(w.QLabel::text(), QStringLiteral("first"));

    w.textBinding->setId(20, true);
    Q_EMIT adapter->stringChanged("stale");
    Q_EMIT adapter->intChanged(42);
    settle();
    EXPECT_EQ(w.shown, (QStringList{"first", "42"}));

    // Binding to 0 removes every earlier binding and writes id 0.
    w.textBinding->setId(0, true);
    Q_EMIT adapter->intChanged(43);
    settle();
    EXPECT_EQ(w.shown.last(), QStringLiteral("42"));
    EXPECT_FALSE(w.textBinding->hasAdapterConnection());
    EXPECT_EQ(w.getDelegate()->getInputId("text"), 0);

    // A router binding is replaced by a plain one, and the other way round.
    w.textBinding->setId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 100);
    EXPECT_EQ(router.paramBindingCount(), 1);
    w.textBinding->setId(10, true);
    EXPECT_EQ(router.paramBindingCount(), 0);
    w.textBinding->setId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 100);
    Q_EMIT adapter->stringChanged("after");
    settle();
    EXPECT_NE(w.shown.last(), QStringLiteral("after"));
}

TEST_F(InputBindingTest, IdsOfTypesThePropertyDoesNotTakeBindNothing)
{
    BindableLabel w;
    // bool on a text property; a router id on a property without that target; unknown ids.
    for (int id : {80, 999, -10}) {
        w.textBinding->setId(id, true);
        EXPECT_FALSE(w.textBinding->hasAdapterConnection()) << id;
        EXPECT_EQ(w.getDelegate()->getInputId("text"), id); // the record is written all the same
    }
    w.ledBinding->setId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 5);
    EXPECT_EQ(router.paramBindingCount(), 0);
    Q_EMIT adapter->boolChanged(true);
    settle();
    EXPECT_TRUE(w.shown.isEmpty());
    EXPECT_TRUE(w.ledShown.isEmpty());
    // The state property takes the bool id.
    w.ledBinding->setId(80, true);
    Q_EMIT adapter->boolChanged(true);
    settle();
    EXPECT_EQ(w.ledShown, QList<bool>{true});
}

TEST_F(InputBindingTest, RecordIsRewrittenAndExtraKeysKept)
{
    BindableLabel w;
    w.initJson();
    w.fromJson(textRecord({{"id", 20}, {"pinDesc", "garbage"}, {"comment", "kept"}}));
    const QJsonObject rec = w.getJsonValue("inputs").toObject().value("text").toObject();
    EXPECT_EQ(rec, (QJsonObject{{"id", 20},
                                {"sigDesc", "none;-1"},
                                {"pinDesc", "IP;-1;dig;out;-1"},
                                {"paramNr", -1},
                                {"comment", "kept"}}));
    // The current value is shown at load.
    EXPECT_EQ(w.shown, QStringList{"7"});
    // The other property's record is written too, even unbound.
    EXPECT_EQ(w.getDelegate()->getInputId("LED state"), 0);
    EXPECT_EQ(router.ioPinBindingCount() + router.paramBindingCount() + router.ioSignalBindingCount(), 0);
}

TEST_F(InputBindingTest, RoutedIdsRegisterUnderTheRouterName)
{
    BindableLabel w;
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 2);
    w.initJson();
    w.fromJson(QJsonObject{{"inputs", QJsonObject{{"LED state", QJsonObject{{"id", 530}, {"pinDesc", pin.toString()}}},
                                                  {"text", QJsonObject{{"id", 10}}}}}});
    EXPECT_EQ(router.ioPinBindingCount(), 1); // "text" bound to 10 registers nothing there
    router.ioPinValueChanged_SLOT(IOPinDescVal(pin, IOPinVal(1)));
    EXPECT_EQ(w.ledShown, QList<bool>{true});
    // Unregistering the router name "LEDState" removes it; "LED state" is only the record key.
    router.unregisterInput(&w, "LED state");
    EXPECT_EQ(router.ioPinBindingCount(), 1);
    router.unregisterInput(&w, "LEDState");
    EXPECT_EQ(router.ioPinBindingCount(), 0);
}

// Closes the next modal dialog: types `text` into its line edit, then accepts or rejects.
void answerNextDialog(const QString &text, bool accept)
{
    QTimer::singleShot(0, [text, accept] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (auto *edit = dlg->findChild<QLineEdit *>()) {
            edit->selectAll();
            edit->insert(text);
        }
        accept ? dlg->accept() : dlg->reject();
    });
}

TEST_F(InputBindingTest, EditorBindingAsksForTheTarget)
{
    BindableLabel w;
    w.initJson();
    w.setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"paramNr", 12}}}});
    answerNextDialog("100", true);
    w.textBinding->setId(1340, false);
    EXPECT_EQ(w.textBinding->getParamNr(), 100);
    EXPECT_EQ(w.getDelegate()->getInputParamNr("text"), 100);
    // A cancelled dialog leaves the number the binding had.
    answerNextDialog("55", false);
    w.textBinding->setId(1340, false);
    EXPECT_EQ(w.getDelegate()->getInputParamNr("text"), 100);
    // An out-of-range number typed is taken as -1.
    answerNextDialog("20001", true);
    w.textBinding->setId(1340, false);
    EXPECT_EQ(w.getDelegate()->getInputParamNr("text"), -1);

    // Without a machine the signal dialog offers only "None"; applied unchanged, the dialog gives
    // back the signal the record names.
    const IOSignalDescriptor sig(iofnHome, 1, nullptr);
    w.setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"sigDesc", sig.toString()}}}});
    answerNextDialog(QString(), true);
    w.textBinding->setId(520, false);
    EXPECT_EQ(w.getDelegate()->getInputSigDesc("text"), sig.toUserString());
    router.ioSignalValueChanged_SLOT(IOSigDescVal(sig, IOPinVal(1)));
    EXPECT_EQ(w.shown.last(), QStringLiteral("sig 1"));
}

// The binding router fed by a real engine on the simulator, as the UI adapter feeds it.
class InputBindingEngineTest : public InputBindingTest
{
protected:
    void SetUp() override
    {
        InputBindingTest::SetUp();
        rig = std::make_unique<enginetest::EngineRig>();
        adapter->engine = rig->engine.get();
        Params *params = rig->engine->getParams();
        ASSERT_TRUE(params);
        feed = QObject::connect(params, &Params::paramChanged_SIG, &router,
                                &ValueChangedWithArgumentManager::paramChanged_SLOT);
        ASSERT_TRUE(feed);
    }
    void TearDown() override
    {
        QObject::disconnect(feed);
        adapter->engine = nullptr;
        rig.reset();
        InputBindingTest::TearDown();
    }

    bool writeParam(int nr, double v)
    {
        Params *params = rig->engine->getParams();
        if (params->thread() == QThread::currentThread())
            return params->setParam(nr, v);
        bool ok = false;
        QMetaObject::invokeMethod(
                params, [&] { ok = params->setParam(nr, v); }, Qt::BlockingQueuedConnection);
        return ok;
    }

    testutil::TempDataRoot root;
    std::unique_ptr<enginetest::EngineRig> rig;
    QMetaObject::Connection feed;
};

TEST_F(InputBindingEngineTest, ParameterBoundLabelShowsItsValueAtLoadAndFollows)
{
    ASSERT_TRUE(writeParam(100, 3.5));
    BindableLabel w;
    w.initJson();
    w.fromJson(textRecord({{"id", 1340}, {"paramNr", 100}}));
    EXPECT_EQ(w.QLabel::text(), QStringLiteral("param 3.5"));

    ASSERT_TRUE(writeParam(100, 4.25));
    EXPECT_TRUE(testutil::waitUntil([&] { return w.QLabel::text() == QLatin1String("param 4.25"); }));

    // Rebound to another parameter, the first one's changes no longer reach it.
    ASSERT_TRUE(writeParam(101, 1.0));
    w.textBinding->setId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 101);
    ASSERT_TRUE(writeParam(100, 9.0));
    ASSERT_TRUE(writeParam(101, 2.0));
    EXPECT_TRUE(testutil::waitUntil([&] { return w.QLabel::text() == QLatin1String("param 2"); }));
    EXPECT_FALSE(w.shown.contains(QStringLiteral("param 9")));
}

// The whole path on the real engine UI adapter over an engine on the simulator: the adapter
// feeds the binding router itself and relays the plain values.
class InputBindingAdapterTest : public InputBindingTest
{
protected:
    void SetUp() override
    {
        InputBindingTest::SetUp();
        rig = std::make_unique<enginetest::EngineRig>();
        views = std::make_unique<ViewController>(rig->engine.get());
        adapter = std::make_unique<EngineUiAdapter>(rig->engine.get(), views.get());
        InputBinding::useAdapter(adapter.get());
        ASSERT_FALSE(adapter->connectionsWithoutPartner().contains(QStringLiteral("value router")));
        for (const QString &c : adapter->failedConnections())
            ASSERT_FALSE(c.startsWith(QLatin1String("value router"))) << c.toStdString();
    }
    void TearDown() override
    {
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        views.reset();
        rig.reset();
        InputBindingTest::TearDown();
    }

    void setFeedOverride(int percent)
    {
        Q_EMIT(adapter.get()->*EngineUiAdapter::getIntSlot(110))(percent);
        ASSERT_TRUE(testutil::waitUntil([&] { return adapter->getIntValue(20) == percent; }));
    }

    testutil::TempDataRoot root;
    std::unique_ptr<enginetest::EngineRig> rig;
    std::unique_ptr<ViewController> views;
    std::unique_ptr<EngineUiAdapter> adapter;
};

TEST_F(InputBindingAdapterTest, BoundLabelShowsTheMachineValueAtLoadAndFollowsIt)
{
    using Label = BindableLabelT<EngineUiAdapter>;
    setFeedOverride(50);
    Label w;
    w.initJson();
    w.fromJson(textRecord({{"id", 20}}));
    EXPECT_EQ(w.QLabel::text(), QStringLiteral("50"));
    setFeedOverride(70);
    EXPECT_TRUE(testutil::waitUntil([&] { return w.QLabel::text() == QLatin1String("70"); }));

    // Rebound to a parameter: the override no longer reaches the label, the parameter does,
    // through the router the adapter feeds.
    Params *params = rig->engine->getParams();
    ASSERT_TRUE(params->setParam(100, 1.5));
    w.textBinding->setId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 100);
    setFeedOverride(90);
    ASSERT_TRUE(params->setParam(100, 2.5));
    EXPECT_TRUE(testutil::waitUntil([&] { return w.QLabel::text() == QLatin1String("param 2.5"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.shown.contains(QStringLiteral("90")));
    // One delivery per change: the router is fed once.
    EXPECT_EQ(w.shown.count(QStringLiteral("param 2.5")), 1);
}

} // namespace
