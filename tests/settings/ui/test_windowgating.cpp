#include "settings/configwindow.h"
#include "settings/enginestatewidgets.h"
#include "settings/specialiopage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"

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
    ASSERT_EQ(w->pages().size(), int(std::size(pages)));
    for (int i = 0; i < w->pages().size(); ++i) {
        QWidget *page = w->pages()[i];
        EXPECT_EQ(QLatin1String(page->metaObject()->className()), QLatin1String(pages[i].page)) << i;
        EXPECT_EQ(qobject_cast<EnableWhenEstopWidget *>(page) != nullptr, pages[i].estopOnly) << pages[i].page;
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
        for (int i = 0; i < w->pages().size(); ++i) {
            if (!pages[i].estopOnly) {
                EXPECT_TRUE(w->pages()[i]->isEnabled()) << pages[i].page << " " << s;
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
            10000))
            << qPrintable(settingstest::configXml());
}

} // namespace
