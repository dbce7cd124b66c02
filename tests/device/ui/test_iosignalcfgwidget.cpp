// The IO signal editor against the engine's device model on the simulator: the pin it picks on
// an output port, the greying of pins other signals hold, "Disabled" and the "Inverted" box.
#include "engine/enginerig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "diagnostics/ui/digitalioledwidget.h"
#include "machine/iofunction.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

template<typename T>
T *part(QWidget *editor, const char *name)
{
    return editor->findChild<T *>(QLatin1String(name));
}

bool pinEnabled(IOSignalCfgWidget *editor, int k)
{
    auto *model = qobject_cast<QStandardItemModel *>(part<QComboBox>(editor, "cbPin")->model());
    return model && model->item(k) && model->item(k)->isEnabled();
}

int entryOf(IOSignalCfgWidget *editor, const IOPortDescriptor &port)
{
    return editor->ports().indexOf(port) + 1;
}

bool holds(DeviceDelegat *d, const IOSignalDescriptor &signal, const IOPinDescriptor &pin)
{
    return testutil::waitUntil([&] { return d->getIOSignal(signal).getPin() == pin; });
}

} // namespace

TEST(IOSignalEditor, OutputPortTakesTheFirstFreePinAndGreysThoseOthersHold)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *d = rig.facade();
    const IOSignalInfo flood = d->getFloodIOSignal();
    const IOSignalInfo mist = d->getMistIOSignal();
    const IOSignalInfo cw = d->getSpindleCwIOSignal();
    ASSERT_FALSE(flood.isNull() || mist.isNull() || cw.isNull());
    ASSERT_EQ(mist.getPortDirection(), OutputPort);

    IOSignalCfgWidget editor;
    editor.setupWidget(d, mist.getDescriptor(), true, nullptr);
    ASSERT_FALSE(editor.ports().isEmpty());
    const IOPortDescriptor port = editor.ports().first();
    ASSERT_GE(d->getIOPortPinsNr(port), 4);
    // Nothing else on the port; then pins 0 and 1 go to two other signals.
    for (const IOSignalInfo &s : d->getAllIOSignals()) {
        if (s.getPin().port == port)
            Q_EMIT d->resetIOSignal_SIG(s.getDescriptor());
    }
    Q_EMIT d->setIOSignal_SIG(flood.getDescriptor(), IOPinDescriptor(port, 0), false);
    Q_EMIT d->setIOSignal_SIG(cw.getDescriptor(), IOPinDescriptor(port, 1), false);
    ASSERT_TRUE(holds(d, flood.getDescriptor(), IOPinDescriptor(port, 0)));
    ASSERT_TRUE(holds(d, cw.getDescriptor(), IOPinDescriptor(port, 1)));
    ASSERT_TRUE(
            testutil::waitUntil([&] { return d->getIOSignal(mist.getDescriptor()).getPin() == IOPinDescriptor(); }));
    QCoreApplication::processEvents();

    auto *ports = part<QComboBox>(&editor, "cbPort");
    auto *pins = part<QComboBox>(&editor, "cbPin");
    auto *inverted = part<QCheckBox>(&editor, "cbInv");
    QSignalSpy sets(&editor, &IOSignalCfgWidget::setIOSignal_SIG);
    QSignalSpy resets(&editor, &IOSignalCfgWidget::resetIOSignal_SIG);
    ports->setCurrentIndex(entryOf(&editor, port));
    ASSERT_EQ(sets.count(), 1);
    EXPECT_EQ(sets[0][1].value<IOPinDescriptor>(), IOPinDescriptor(port, 2));
    ASSERT_TRUE(holds(d, mist.getDescriptor(), IOPinDescriptor(port, 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(pins->currentIndex(), 2);
    EXPECT_FALSE(pinEnabled(&editor, 0));
    EXPECT_FALSE(pinEnabled(&editor, 1));
    EXPECT_TRUE(pinEnabled(&editor, 2));
    EXPECT_TRUE(pinEnabled(&editor, 3));
    EXPECT_TRUE(inverted->isEnabled());

    // Another signal lets pin 0 go: only the greying follows, nothing is sent.
    Q_EMIT d->resetIOSignal_SIG(flood.getDescriptor());
    ASSERT_TRUE(testutil::waitUntil([&] { return pinEnabled(&editor, 0); }));
    EXPECT_EQ(ports->currentIndex(), entryOf(&editor, port));
    EXPECT_EQ(pins->currentIndex(), 2);
    EXPECT_EQ(sets.count(), 1);

    // "Inverted" goes out with the pin; the model's report shows it.
    inverted->click();
    ASSERT_EQ(sets.count(), 2);
    EXPECT_TRUE(sets[1][2].toBool());
    ASSERT_TRUE(testutil::waitUntil([&] { return d->getIOSignal(mist.getDescriptor()).isInverted(); }));

    // "Disabled": one reset, an empty disabled pin list, the box off.
    ports->setCurrentIndex(0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(pins->count(), 0);
    EXPECT_FALSE(pins->isEnabled());
    EXPECT_FALSE(inverted->isEnabled());
    EXPECT_FALSE(inverted->isChecked());
    ASSERT_TRUE(testutil::waitUntil([&] { return !d->getIOSignal(mist.getDescriptor()).isAssigned(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(sets.count(), 2);
}

TEST(IOSignalEditor, InvertedStaysOffWhereNotAllowedAndEveryPinOfAFullPortFallsBack)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *d = rig.facade();
    const IOSignalInfo mist = d->getMistIOSignal();
    ASSERT_FALSE(mist.isNull());
    IOSignalCfgWidget editor;
    editor.setupWidget(d, mist.getDescriptor(), false, nullptr);
    ASSERT_FALSE(editor.ports().isEmpty());
    auto *ports = part<QComboBox>(&editor, "cbPort");
    auto *inverted = part<QCheckBox>(&editor, "cbInv");
    for (int i = ports->count() - 1; i >= 0; --i) {
        ports->setCurrentIndex(i);
        EXPECT_FALSE(inverted->isEnabled()) << i;
    }

    // Every pin of a port held by other output signals: choosing it puts the editor back on
    // the signal's own assignment.
    const IOPortDescriptor port = editor.ports().first();
    const int count = d->getIOPortPinsNr(port);
    QList<IOSignalInfo> others;
    for (const IOSignalInfo &s : d->getAllIOSignals()) {
        if (s.getPortDirection() == OutputPort && s.getPortType() == port.portType
            && s.getDescriptor() != mist.getDescriptor())
            others << s;
    }
    if (others.size() < count)
        GTEST_SKIP() << "the simulated machine has fewer output signals than pins on the port";
    for (const IOSignalInfo &s : d->getAllIOSignals()) {
        if (s.getPin().port == port)
            Q_EMIT d->resetIOSignal_SIG(s.getDescriptor());
    }
    for (int k = 0; k < count; ++k)
        Q_EMIT d->setIOSignal_SIG(others.at(k).getDescriptor(), IOPinDescriptor(port, k), false);
    ASSERT_TRUE(holds(d, others.at(count - 1).getDescriptor(), IOPinDescriptor(port, count - 1)));
    ports->setCurrentIndex(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return !d->getIOSignal(mist.getDescriptor()).isAssigned(); }));
    QCoreApplication::processEvents();
    QSignalSpy resets(&editor, &IOSignalCfgWidget::resetIOSignal_SIG);
    ports->setCurrentIndex(entryOf(&editor, port));
    EXPECT_EQ(ports->currentIndex(), 0);
    EXPECT_EQ(resets.count(), 1);
}

// The port entries name the module alone: every port offered has the signal's type and direction.
// The controller's own module is its kind and one blank, any other module its kind, a blank and
// its index in brackets.
// A page that follows the editor's own signals (the handwheel page carries its encoder input to
// every axis) must send after the editor's request has gone to the device model.
TEST(IOSignalEditor, TheDeviceRequestGoesOutBeforeTheEditorsOwnSignal)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *d = rig.facade();
    const IOSignalInfo mist = d->getMistIOSignal();
    ASSERT_FALSE(mist.isNull());
    IOSignalCfgWidget editor;
    editor.setupWidget(d, mist.getDescriptor(), true, nullptr);
    ASSERT_FALSE(editor.ports().isEmpty());
    QSignalSpy deviceSets(d, &DeviceDelegat::setIOSignal_SIG);
    QSignalSpy deviceResets(d, &DeviceDelegat::resetIOSignal_SIG);
    QList<int> setsSeen, resetsSeen;
    QObject::connect(&editor, &IOSignalCfgWidget::setIOSignal_SIG, &editor, [&] { setsSeen << deviceSets.count(); });
    QObject::connect(&editor, &IOSignalCfgWidget::resetIOSignal_SIG, &editor,
                     [&] { resetsSeen << deviceResets.count(); });
    auto *ports = part<QComboBox>(&editor, "cbPort");

    ports->setCurrentIndex(0);
    ports->setCurrentIndex(entryOf(&editor, editor.ports().first()));
    ASSERT_EQ(setsSeen.size(), 1);
    EXPECT_EQ(setsSeen.first(), 1);
    ports->setCurrentIndex(0);
    ASSERT_FALSE(resetsSeen.isEmpty());
    EXPECT_EQ(resetsSeen.last(), deviceResets.count());
}

TEST(IOSignalEditor, PortEntriesNameTheModuleWithOneBlank)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *d = rig.facade();
    int checked = 0;
    for (const IOSignalInfo &s : d->getAllIOSignals()) {
        IOSignalCfgWidget editor;
        editor.setupWidget(d, s.getDescriptor(), true, nullptr);
        auto *ports = part<QComboBox>(&editor, "cbPort");
        ASSERT_EQ(ports->count(), editor.ports().size() + 1);
        EXPECT_EQ(ports->itemText(0), QStringLiteral("Disabled"));
        for (int i = 0; i < editor.ports().size(); ++i) {
            const ModuleDescriptor &m = editor.ports().at(i).module;
            const QString expected = m.moduleType == SysModuleIP ? QStringLiteral("Zerbin-IP ")
                                                                 : moduleKindName(m.moduleType)
                                                                           + QStringLiteral(" [%1]").arg(m.moduleIndex);
            EXPECT_EQ(ports->itemText(i + 1), expected);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Two public signals, then five private slots: only the editor's own controls and the device
// model's reports reach them.
TEST(IOSignalEditor, SignalsArePublicAndSlotsPrivate)
{
    const QMetaObject &mo = IOSignalCfgWidget::staticMetaObject;
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        methods << QStringLiteral("%1 %2 %3 %4")
                           .arg(m.methodType() == QMetaMethod::Signal ? "signal" : "slot",
                                m.access() == QMetaMethod::Private ? "private" : "public",
                                QString::fromLatin1(m.methodSignature()), names.join(QLatin1Char(',')));
    }
    EXPECT_EQ(methods, (QStringList{
                               "signal public setIOSignal_SIG(IOSignalDescriptor,IOPinDescriptor,bool) "
                               "ioSigDesc,ioPinDesc,inverted",
                               "signal public resetIOSignal_SIG(IOSignalDescriptor) ioSigDesc",
                               "slot private cbPortCurrentIndexChanged_SLOT(int) index",
                               "slot private cbPinCurrentIndexChanged_SLOT(int) index",
                               "slot private cbLowActiveClicked_SLOT(bool) checked",
                               "slot private ioSignalChanged_SLOT(IOSignalDescriptor,IOPinDescriptor,bool) "
                               "sigDesc,ioPinDesc,inverted",
                               "slot private ioSignalReset_SLOT(IOSignalDescriptor) sigDesc",
                       }));
}

// The editor's one line: the lamp, the signal's caption, then port and pin sharing the rest and
// the low-active box; before a signal is known the caption is the placeholder and nothing can be
// chosen.
TEST(IOSignalEditor, FormHoldsLampCaptionAndChoicesInOneLine)
{
    IOSignalCfgWidget editor;
    EXPECT_EQ(editor.objectName(), QStringLiteral("IOSignalCfgWidget"));
    EXPECT_EQ(editor.size(), QSize(276, 42));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Form"));
    EXPECT_TRUE(editor.styleSheet().contains(QStringLiteral("padding: 1px")));
    EXPECT_TRUE(editor.styleSheet().contains(QStringLiteral("margin: 1px")));
    EXPECT_TRUE(editor.styleSheet().contains(QStringLiteral("border-width: 1px")));
    auto *lamp = part<DigitalIOLedWidget>(&editor, "sigState");
    auto *caption = part<QLabel>(&editor, "lbSigName");
    auto *ports = part<QComboBox>(&editor, "cbPort");
    auto *pins = part<QComboBox>(&editor, "cbPin");
    auto *inverted = part<QCheckBox>(&editor, "cbInv");
    ASSERT_TRUE(lamp && caption && ports && pins && inverted);
    EXPECT_EQ(caption->text(), QStringLiteral("SigName"));
    EXPECT_EQ(inverted->text(), QStringLiteral("Inverted"));
    EXPECT_EQ(lamp->font().pointSize(), 8);
    EXPECT_EQ(lamp->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(lamp->frameShadow(), QFrame::Sunken);

    auto *row = editor.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_2"));
    auto *choices = editor.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    ASSERT_TRUE(row && choices);
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), lamp);
    EXPECT_EQ(row->itemAt(1)->widget(), caption);
    EXPECT_EQ(row->itemAt(2)->layout(), choices);
    EXPECT_EQ(row->stretch(0), 0);
    EXPECT_EQ(row->stretch(1), 2);
    EXPECT_EQ(row->stretch(2), 7);
    ASSERT_EQ(choices->count(), 3);
    EXPECT_EQ(choices->itemAt(0)->widget(), ports);
    EXPECT_EQ(choices->itemAt(1)->widget(), pins);
    EXPECT_EQ(choices->itemAt(2)->widget(), inverted);
    EXPECT_EQ(choices->stretch(0), 1);
    EXPECT_EQ(choices->stretch(1), 1);

    // No device model to ask: the three controls go dark, the caption stays the placeholder.
    editor.setupWidget(nullptr, IOSignalDescriptor(), true, nullptr);
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_FALSE(pins->isEnabled());
    EXPECT_FALSE(inverted->isEnabled());
    EXPECT_EQ(caption->text(), QStringLiteral("SigName"));
}

// Bound to a signal the device model holds, the line shows the function's name, the port and pin
// of its assignment and the lamp of that pin.
TEST(IOSignalEditor, BoundEditorShowsItsAssignment)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *d = rig.facade();
    const IOSignalInfo mist = d->getMistIOSignal();
    ASSERT_FALSE(mist.isNull());
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *editor = new IOSignalCfgWidget(&page);
    layout->addWidget(editor);
    editor->setupWidget(d, mist.getDescriptor(), true, nullptr);
    page.resize(520, 60);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(part<QLabel>(editor, "lbSigName")->text(), IOFunctionIdString::get(mist.getDescriptor().functionId));
    if (mist.isAssigned()) {
        EXPECT_EQ(part<QComboBox>(editor, "cbPort")->currentIndex(), entryOf(editor, mist.getPin().port));
        EXPECT_EQ(part<QComboBox>(editor, "cbPin")->currentIndex(), mist.getPin().pinNr);
    }
    EXPECT_TRUE(page.grab().save(testutil::artefactPath(QStringLiteral("iosignalcfgwidget.png"))));
}
