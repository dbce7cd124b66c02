// The settings window as it stands before a controller is connected and once one is: the general
// page's default device address in either language. On the shipped template, the real engine
// and its simulator.
#include "settings/configwindow.h"
#include "settings/ui/settingsrig.h"

#include "config/datapaths.h"
#include "mainwindow/languagemenu.h"
#include "support/shippeddata.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <gtest/gtest.h>

using settingstest::child;
using testutil::waitUntil;

namespace beforeaconnection {

// The engine on the shipped template's profile, read, with no controller connected.
bool loadTemplate(settingstest::Rig &r)
{
    Engine *e = r.engine();
    if (!QFile::remove(profileConfigPath())
        || !QFile::copy(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml")),
                        profileConfigPath()))
        return false;
    QFile::setPermissions(profileConfigPath(), QFile::ReadOwner | QFile::WriteOwner);
    const int configured = r.rig.rec.configured;
    Q_EMIT e->setConfigurationFromConfigXml_SIG();
    return waitUntil([&] { return r.rig.rec.configured > configured; }, 30000) && !e->isConnected();
}

void closeWindow(QPointer<ConfigWindow> &w)
{
    if (w)
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace beforeaconnection

namespace bac = beforeaconnection;

// The default device's address shows whole: in German, without a controller, the page's column
// left the field about 35 pixels and two of its digits.
TEST(SettingsBeforeAConnection, TheDefaultDeviceAddressShowsWholeInEitherLanguageWithOrWithoutAController)
{
    settingstest::Rig r;
    ASSERT_TRUE(bac::loadTemplate(r));
    QMenu menu;
    LanguageMenu languages(&menu, translationsDir());
    for (const bool connected : {false, true}) {
        if (connected) {
            ASSERT_TRUE(r.rig.connect());
        }
        for (const char *code : {"en", "de"}) {
            SCOPED_TRACE(std::string(code) + (connected ? " connected" : " before a connection"));
            languages.build(QLatin1String(code));
            ASSERT_EQ(languages.currentLanguage(), QLatin1String(code));
            QPointer<ConfigWindow> w = new ConfigWindow(nullptr, r.engine());
            w->show();
            QCoreApplication::processEvents();
            auto *mac = child<QLineEdit>(w, "edDefaultMac");
            ASSERT_NE(mac, nullptr);
            mac->setText(QStringLiteral("DD:DD:DD:DD:DD:DD"));
            const int address = mac->fontMetrics().horizontalAdvance(mac->text());
            const int frame = 2 * mac->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, mac);
            EXPECT_GE(mac->width(), address + frame) << "the field is " << mac->width() << " wide";
            EXPECT_TRUE(w->grab().save(testutil::artefactPath(
                    QStringLiteral("settings-general-%1-%2.png").arg(QLatin1String(code), connected ? "1" : "0"))));
            bac::closeWindow(w);
        }
    }
    languages.build(QStringLiteral("en"));
}
