// The configuration window's page of the machine's own IO signals (E-stop input, power supply,
// trajectory sync outputs, laser output) and its view page, on a connected simulator.
#include "settings/configwindow.h"
#include "settings/specialiopage.h"
#include "settings/ui/settingsrig.h"
#include "settings/viewpage.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "machine/iofunction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

TEST(SpecialIOPage, EditorsOfferTheirModulesAndCaptions)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    SpecialIOConfigWidget page(nullptr, r.engine());
    // ioModulesAllowed permits ports on SysModuleIO modules besides those on SysModuleIP; it does
    // not demand that any are offered. lowActive is the expected enabled state of the inversion
    // box cbInv.
    const struct
    {
        const char *name;
        bool ioModulesAllowed;
        bool lowActive;
    } editors[] = {{"estopInCfg", false, true},  {"hvPSupplyFault", true, true},  {"hvEnable", true, true},
                   {"tsyncOut0Cfg", true, true}, {"tsyncOut1Cfg", true, true},    {"tsyncOut2Cfg", true, true},
                   {"tsyncOut3Cfg", true, true}, {"laserAnalogOut", false, false}};
    for (const auto &e : editors) {
        auto *editor = child<IOSignalCfgWidget>(&page, e.name);
        for (const IOPortDescriptor &p : editor->ports()) {
            EXPECT_TRUE(p.module.moduleType == SysModuleIP
                        || (e.ioModulesAllowed && p.module.moduleType == SysModuleIO))
                    << e.name;
        }
        // cbInv is compared only while the port choice is open, since a locked editor says nothing
        // about whether its signal can be inverted.
        if (child<QComboBox>(editor, "cbPort")->isEnabled()) {
            EXPECT_EQ(child<QCheckBox>(editor, "cbInv")->isEnabled(), e.lowActive) << e.name;
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The temporary byte array lives until the end of the full expression, so the name pointer
        // stays valid during the lookup. For i = 2 the name is tsyncOut2Cfg and the title ends in
        // " [2]".
        auto *editor = child<IOSignalCfgWidget>(&page, QStringLiteral("tsyncOut%1Cfg").arg(i).toLatin1().constData());
        EXPECT_EQ(editor->title(), IOFunctionIdString::get(iofnTrajSyncOut) + QStringLiteral(" [%1]").arg(i));
    }
    EXPECT_EQ(child<IOSignalCfgWidget>(&page, "laserAnalogOut")->title(), IOFunctionIdString::get(iofnLaserAOut));
    // The E-stop input can be edited in EStop but not in Idle. isEnabled() also turns false when a
    // parent is disabled, so this holds whether the editor or the whole page is locked.
    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(child<IOSignalCfgWidget>(&page, "estopInCfg")->isEnabled());
    ASSERT_TRUE(r.setState(EStop));
    EXPECT_TRUE(child<IOSignalCfgWidget>(&page, "estopInCfg")->isEnabled());
}

TEST(ViewPage, GraphMaximumIsLimitedAndValuesComeBackFromTheEngine)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    auto *page = w->findChild<ViewConfigWidget *>();
    ASSERT_NE(page, nullptr);
    auto *graph = child<QLineEdit>(page, "edGraphMaxVel");
    QSignalSpy sent(e, &Engine::setMaxGraphVelocity_SIG);
    // 0.5 is raised to 1 and 150 cut to 100, both rewritten at once with one decimal; 55.56 lies
    // in range and stays as typed.
    const struct
    {
        const char *typed;
        const char *shownAtOnce;
        double sent;
    } cases[] = {{"0.5", "1.0", 1}, {"150", "100.0", 100}, {"55.56", "55.56", 55.56}};
    for (const auto &c : cases) {
        typeInto(graph, QString::fromLatin1(c.typed));
        EXPECT_EQ(graph->text(), QLatin1String(c.shownAtOnce)) << c.typed;
        // The spy keeps the signals of earlier rounds, so last() is the newest one; on an empty
        // spy it would be invalid.
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_DOUBLE_EQ(sent.last()[0].toDouble(), c.sent) << c.typed;
    }
    // The engine's report replaces the typed text, rounded to one decimal: 55.56 becomes 55.6.
    EXPECT_TRUE(waitUntil([&] { return graph->text() == QLatin1String("55.6"); }));

    auto *zMin = child<QLineEdit>(page, "edZMinColor");
    typeInto(zMin, QStringLiteral("-12.5"));
    EXPECT_TRUE(waitUntil([&] { return zMin->text() == QLatin1String("-12.500"); }));
    // Text that is no number gives way at once to the last value, without the padding of the
    // engine's report.
    typeInto(zMin, QStringLiteral("abc"));
    EXPECT_EQ(zMin->text(), QStringLiteral("-12.5"));

    QPointer<ConfigWindow> guard(w);
    w->close();
    // Closing only schedules the window's deletion; delivering the deferred delete here destroys
    // it now, and the guard turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil(
            [] {
                // The stored value keeps the precision typed, 55.56, not the rounded 55.6 on
                // display.
                return configValue(QStringLiteral("maxGraphVelocity")) == QLatin1String("55.56")
                       && configValue(QStringLiteral("zPointColorMin")) == QLatin1String("-12.5");
            },
            30000));
}

} // namespace
