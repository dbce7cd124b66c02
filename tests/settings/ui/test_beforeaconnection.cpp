// The settings window as it stands before a controller is connected, once one is, and after the
// link drops: the general page's default device address in either language, the pin editors of
// the pages that hold the profile's own values too, and a value typed on a controller page and
// not confirmed when the disconnection takes the page away: kept for the next connection's page,
// or said not taken. On the shipped template, the real engine and its simulator.
#include "device/ui/iosignalcfgwidget.h"
#include "settings/axespage.h"
#include "settings/configwindow.h"
#include "settings/controllernotice.h"
#include "settings/ui/settingsrig.h"

#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "mainwindow/languagemenu.h"
#include "support/shippeddata.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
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

QWidget *pageOf(ConfigWindow *w, const QString &title)
{
    for (int i = 0; i < w->tabWidget()->count(); ++i) {
        if (w->tabWidget()->tabText(i) == title)
            return qobject_cast<QScrollArea *>(w->tabWidget()->widget(i))->widget();
    }
    return nullptr;
}

// Shows the tab of the window that holds w, and every inner tab on the way.
void showTabsOf(ConfigWindow *window, QWidget *w)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        }
    }
    QCoreApplication::processEvents();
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

// The pages that show the profile's own values beside the controller's pins (spindle and coolant,
// handwheel inputs, torch height signals) say in place of their pin editors, before a connection,
// that the pins come from the controller, as the controller pages do (they showed empty greyed
// editors captioned "SigName"); at a connection the editors come with the controller's ports,
// each naming its signal, and the notice goes; at a disconnection the notice comes back.
TEST(SettingsBeforeAConnection, ThePinEditorsOfTheProfilesPagesSayWhyTheyHoldNothing)
{
    settingstest::Rig r;
    ASSERT_TRUE(bac::loadTemplate(r));
    QPointer<ConfigWindow> w = new ConfigWindow(nullptr, r.engine());
    w->resize(1200, 800);
    w->show();
    const struct
    {
        const char *page;
        int editors; // at least
    } pages[] = {{"Spindle", 8}, {"MPG", 10}, {"THC", 6}};
    // held: the editors have the controller's ports.
    const auto expectPages = [&](bool held, const char *when) {
        for (const auto &p : pages) {
            SCOPED_TRACE(std::string(p.page) + " " + when);
            QWidget *page = bac::pageOf(w, QLatin1String(p.page));
            ASSERT_NE(page, nullptr);
            const QList<QLabel *> notices = page->findChildren<QLabel *>(QStringLiteral("controllerPinsNotice"));
            ASSERT_EQ(notices.size(), 1);
            QLabel *notice = notices.first();
            EXPECT_EQ(notice->text(), controllernotice::pinsText());
            bac::showTabsOf(w, notice);
            EXPECT_EQ(notice->isVisible(), !held);
            const QList<IOSignalCfgWidget *> editors = page->findChildren<IOSignalCfgWidget *>();
            EXPECT_GE(editors.size(), p.editors);
            for (IOSignalCfgWidget *editor : editors) {
                // In place of the notice, shown with their tabs.
                bac::showTabsOf(w, editor);
                EXPECT_EQ(editor->isVisible(), held) << qPrintable(editor->title());
                // Each names its signal, with or without a controller.
                EXPECT_FALSE(editor->title().isEmpty());
                EXPECT_NE(editor->title().toStdString(), "SigName");
                auto *ports = editor->findChild<QComboBox *>(QStringLiteral("cbPort"));
                ASSERT_NE(ports, nullptr);
                if (!held) {
                    EXPECT_EQ(ports->count(), 0) << qPrintable(editor->title());
                    EXPECT_FALSE(ports->isEnabled()) << qPrintable(editor->title());
                }
            }
            if (held) {
                // The spindle's clockwise output, a handwheel input and the torch's up signal:
                // the controller's ports are offered.
                int offered = 0;
                for (IOSignalCfgWidget *editor : editors)
                    offered += editor->ports().isEmpty() ? 0 : 1;
                EXPECT_GT(offered, 0);
            }
        }
    };
    expectPages(false, "before the first connection");
    bac::showTabsOf(w, bac::pageOf(w, QStringLiteral("Spindle")));
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("settings-spindle-before-a-connection.png"))));

    ASSERT_TRUE(r.rig.connect());
    auto *cw = child<IOSignalCfgWidget>(bac::pageOf(w, QStringLiteral("Spindle")), "cwOutCfg");
    ASSERT_NE(cw, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !cw->ports().isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    expectPages(true, "connected");
    EXPECT_TRUE(cw->findChild<QComboBox *>(QStringLiteral("cbPort"))->isEnabled());

    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(waitUntil([&] { return cw->ports().isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    expectPages(false, "after a disconnection");
    bac::closeWindow(w);
}

namespace beforeaconnection {

// The Axes page of X in an open settings window, connected, with a value confirmed with Return
// (home offset 3) and one typed and not confirmed (homing speed 12, the cursor still in it).
struct TypedOnAxes
{
    QPointer<ConfigWindow> w;
    QString axisTab;

    AxisConfigWidget *axisX() const
    {
        auto *axes = w ? w->findChildren<AxesConfWidget *>().value(0) : nullptr;
        return axes ? axes->axisPages().value(0) : nullptr;
    }

    testing::AssertionResult open(settingstest::Rig &r)
    {
        w = new ConfigWindow(nullptr, r.engine());
        w->show();
        if (!waitUntil([&] { return w->findChildren<AxisConfigWidget *>().size() == 12; }, 30000))
            return testing::AssertionFailure() << "the axis pages";
        AxisConfigWidget *x = axisX();
        showTabsOf(w, x);
        auto *offset = child<QLineEdit>(x, "edHomeOffset");
        auto *speed = child<QLineEdit>(x, "edHomingSpeed");
        if (speed->text() != QLatin1String("10.0"))
            return testing::AssertionFailure() << "homing speed " << speed->text().toStdString();
        settingstest::typeInto(offset, QStringLiteral("3"));
        if (!waitUntil([&] { return r.facade()->getAxisHomeOffset(0) == 3.0; }))
            return testing::AssertionFailure() << "the confirmed home offset";
        speed->setFocus();
        speed->selectAll();
        QTest::keyClicks(speed, QStringLiteral("12"));
        if (!speed->isModified())
            return testing::AssertionFailure() << "the typed homing speed";
        axisTab = w->findChildren<AxesConfWidget *>().value(0)->findChild<QTabWidget *>()->tabText(0);
        return testing::AssertionSuccess();
    }

    // The Axes tab's notice once the link has gone.
    QLabel *notice() const { return qobject_cast<QLabel *>(pageOf(w, QStringLiteral("Axes"))); }
};

} // namespace beforeaconnection

// A value typed on a controller page and not confirmed when the link drops is kept, and nothing of
// it is sent: the page's notice names it meanwhile, and the page the next connection makes in the
// same window has it back in its field, still to be confirmed; its Return takes it. A value
// confirmed with Return before is kept and saved.
TEST(SettingsBeforeAConnection, AValueNotConfirmedWhenTheLinkDropsIsKeptForTheNextConnection)
{
    settingstest::Rig r;
    ASSERT_TRUE(bac::loadTemplate(r));
    ASSERT_TRUE(r.rig.connect());
    bac::TypedOnAxes typed;
    ASSERT_TRUE(typed.open(r));
    QSignalSpy sent(r.facade(), &DeviceDelegat::setAxisHomingSpeed_SIG);

    // The link goes; before the window hears of it, the field loses the focus (as when the
    // reconnect prompt opens): its end of editing finds no controller and takes nothing.
    QMetaObject::invokeMethod(
            r.engine(), [&r] { r.engine()->disconnectDevice(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !r.facade()->isConnected(); }, 30000));
    auto *focused = child<QLineEdit>(typed.axisX(), "edHomingSpeed");
    focused->clearFocus();
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(focused->isModified());
    QLabel *notice = nullptr;
    ASSERT_TRUE(waitUntil(
            [&] {
                notice = typed.notice();
                return notice != nullptr;
            },
            30000));
    EXPECT_TRUE(notice->text().startsWith(controllernotice::pageText())) << qPrintable(notice->text());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("not sent"))) << qPrintable(notice->text());
    EXPECT_TRUE(notice->text().contains(typed.axisTab + QStringLiteral(" > Homing speed: 12")))
            << qPrintable(notice->text());
    // Only the edit that was not confirmed.
    EXPECT_FALSE(notice->text().contains(QStringLiteral("Home offset"))) << qPrintable(notice->text());
    EXPECT_TRUE(typed.w->grab().save(testutil::artefactPath(QStringLiteral("settings-axes-edit-kept.png"))));
    // Nothing of it went to the device model as the page went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sent.count(), 0);
    // The other controller pages went without an edit: their notices are the plain one.
    EXPECT_EQ(qobject_cast<QLabel *>(bac::pageOf(typed.w, QStringLiteral("Modules")))->text(),
              controllernotice::pageText());

    // Connected again: the new page shows the controller's values, the typed one back in its field.
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(waitUntil([&] { return typed.axisX() != nullptr; }, 30000));
    AxisConfigWidget *x = typed.axisX();
    auto *speed = child<QLineEdit>(x, "edHomingSpeed");
    EXPECT_EQ(speed->text(), QStringLiteral("12"));
    EXPECT_TRUE(speed->isModified());
    EXPECT_EQ(child<QLineEdit>(x, "edHomeOffset")->text(), QStringLiteral("3.000"));
    EXPECT_TRUE(typed.w->findChildren<QMessageBox *>().isEmpty());
    EXPECT_EQ(sent.count(), 0);
    // Its Return takes it.
    bac::showTabsOf(typed.w, x);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r.facade()->getAxisHomingSpeed(0) == 12.0; }));

    // Closing writes the profile: both values are in it.
    typed.w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil(
            [] { return settingstest::configValue(QStringLiteral("homingSpeed")) == QLatin1String("12"); }, 30000))
            << qPrintable(settingstest::configXml());
    EXPECT_EQ(settingstest::configValue(QStringLiteral("homeOffset")), QStringLiteral("3"));
}

// The next connection brings another value for the field than the one typed over (the profile's
// file was changed meanwhile): the typed value is not put over it. A box over the settings window
// says it was not taken, naming it, and the field shows the controller's value; nothing is sent.
TEST(SettingsBeforeAConnection, ATypedValueTheNextConnectionCannotTakeBackIsSaidNotTaken)
{
    settingstest::Rig r;
    ASSERT_TRUE(bac::loadTemplate(r));
    ASSERT_TRUE(r.rig.connect());
    bac::TypedOnAxes typed;
    ASSERT_TRUE(typed.open(r));

    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(waitUntil([&] { return typed.notice() != nullptr; }, 30000));
    // The profile as the disconnection wrote it, with another homing speed for every axis.
    QString xml = settingstest::configXml();
    ASSERT_TRUE(xml.contains(QStringLiteral("<homingSpeed>10</homingSpeed>"))) << qPrintable(xml);
    xml.replace(QStringLiteral("<homingSpeed>10</homingSpeed>"), QStringLiteral("<homingSpeed>20</homingSpeed>"));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), xml.toUtf8()));
    QSignalSpy sent(r.facade(), &DeviceDelegat::setAxisHomingSpeed_SIG);

    ASSERT_TRUE(r.rig.connect());
    QMessageBox *box = nullptr;
    ASSERT_TRUE(waitUntil(
            [&] {
                box = typed.w->findChild<QMessageBox *>(QStringLiteral("editsNotTaken"));
                return box && box->isVisible();
            },
            30000));
    EXPECT_EQ(box->text(), QStringLiteral("Typed but not yet confirmed when the controller was disconnected, and not "
                                          "taken: %1 > Homing speed: 12")
                                   .arg(typed.axisTab));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    auto *speed = child<QLineEdit>(typed.axisX(), "edHomingSpeed");
    EXPECT_EQ(speed->text(), QStringLiteral("20.0"));
    EXPECT_FALSE(speed->isModified());
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.count(), 0);
    bac::closeWindow(typed.w);
}
