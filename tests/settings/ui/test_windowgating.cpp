#include "settings/configwindow.h"
#include "settings/enginestatewidgets.h"
#include "settings/generalpage.h"
#include "settings/specialiopage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using testutil::waitUntil;

namespace {

// Which pages of the window are editable only in E-stop as a whole; the others are containers or
// follow the state themselves (their E-stop-only parts are engine-state widgets of their own).
TEST(ConfigWindowGating, EachPageFollowsTheEngineStateAsItsKindSays)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    const struct
    {
        const char *page;
        bool estopOnly;
    } pages[] = {{"GeneralConfigWidget", true}, {"MotionPlannerCfgWidget", true},  {"SpecialIOConfigWidget", true},
                 {"FroSroCfgWidget", true},     {"ConfigHomeOrderWidget", true},   {"AxesConfWidget", false},
                 {"ModulesConfWidget", false},  {"SpindleConfigWidget", false},    {"MPGConfigWidget", false},
                 {"ViewConfigWidget", true},    {"KeyControlConfigWidget", false}, {"VirtConfigWidget", false}};
    // In this order; the pages of other areas (torch height, Python actions) stand between them.
    QList<QWidget *> found;
    int last = -1;
    for (const auto &p : pages) {
        QWidget *page = nullptr;
        for (QWidget *candidate : w->pages()) {
            if (QLatin1String(candidate->metaObject()->className()) == QLatin1String(p.page))
                page = candidate;
        }
        ASSERT_NE(page, nullptr) << p.page;
        EXPECT_GT(w->pages().indexOf(page), last) << p.page;
        last = w->pages().indexOf(page);
        EXPECT_EQ(qobject_cast<EnableWhenEstopWidget *>(page) != nullptr, p.estopOnly) << p.page;
        found.append(page);
    }
    // The engine-state parts inside the containers: every axis page, the spindle page's two tabs.
    const QList<EnableWhenEstopWidget *> parts = w->findChildren<EnableWhenEstopWidget *>();
    const auto inside = [&](const char *className) {
        int n = 0;
        for (EnableWhenEstopWidget *p : parts) {
            for (QObject *o = p->parent(); o; o = o->parent()) {
                if (QLatin1String(o->metaObject()->className()) == QLatin1String(className)) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    };
    EXPECT_EQ(inside("SpindleConfigWidget"), 2);
    EXPECT_GE(inside("AxesConfWidget"), 6);
    EXPECT_GE(inside("ModulesConfWidget"), 1);

    for (EngineState s : {Idle, JOG, MDI, EStop}) {
        ASSERT_TRUE(r.setState(s));
        for (EnableWhenEstopWidget *p : parts)
            EXPECT_EQ(p->isEnabled(), s == EStop) << qPrintable(p->objectName()) << " " << s;
        for (int i = 0; i < found.size(); ++i) {
            if (!pages[i].estopOnly) {
                EXPECT_TRUE(found[i]->isEnabled()) << pages[i].page << " " << s;
            }
        }
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SpecialIOPage, AChosenPinIsSentShownAndWrittenToTheProfile)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *page = w->findChild<SpecialIOConfigWidget *>();
    ASSERT_NE(page, nullptr);
    auto *editor = child<IOSignalCfgWidget>(page, "tsyncOut1Cfg");
    auto *port = child<QComboBox>(editor, "cbPort");
    auto *pin = child<QComboBox>(editor, "cbPin");
    ASSERT_GE(port->count(), 2);
    QSignalSpy sent(d, &DeviceDelegat::setIOSignal_SIG);
    port->setCurrentIndex(1);
    ASSERT_GE(pin->count(), 3);
    pin->setCurrentIndex(2);
    ASSERT_EQ(sent.count(), 2);
    const IOPinDescriptor chosen(editor->ports().at(0), 2);
    EXPECT_EQ(sent[1][0].value<IOSignalDescriptor>(), editor->signal());
    EXPECT_EQ(sent[1][1].value<IOPinDescriptor>(), chosen);
    // The model's answer shows the same choice.
    ASSERT_TRUE(waitUntil([&] { return d->getIOSignal(editor->signal()).getPin() == chosen; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(port->currentIndex(), 1);
    EXPECT_EQ(pin->currentIndex(), 2);

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil(
            [] {
                return configValue(QStringLiteral("pinNr"), QStringLiteral("ExtTrajSyncOut1")) == QLatin1String("2");
            },
            30000))
            << qPrintable(settingstest::configXml());
}

// The remote support link: off in a fresh engine, and neither building the page nor the engine's
// announcements switch it on; only the operator's click does.
TEST(GeneralPage, SupportLinkStaysOffUnlessTheOperatorOptsIn)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    EXPECT_FALSE(e->isDebugByTcp());
    QSignalSpy sent(e, &Engine::setDebugByTcp_SIG);
    GeneralConfigWidget page(nullptr, e);
    auto *box = child<QCheckBox>(&page, "cbDebugByTCP");
    EXPECT_FALSE(box->isChecked());
    Q_EMIT e->debugByTcpChanged_SIG(false);
    EXPECT_EQ(sent.count(), 0);
    box->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_TRUE(sent[0][0].toBool());
    EXPECT_TRUE(waitUntil([e] { return e->isDebugByTcp(); }));
    box->click();
    EXPECT_TRUE(waitUntil([e] { return !e->isDebugByTcp(); }));
    EXPECT_EQ(sent.count(), 2);
}

} // namespace
