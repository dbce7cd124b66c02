#include "device/ui/iosignalcfgwidget.h"
#include "settings/axespage.h"
#include "settings/configwindow.h"
#include "settings/enginestatewidgets.h"
#include "settings/frosropage.h"
#include "settings/generalpage.h"
#include "settings/homeorderpage.h"
#include "settings/modulespage.h"
#include "settings/simulatorpage.h"
#include "settings/specialiopage.h"
#include "settings/ui/settingsrig.h"

#include "base/mathconstants.h"
#include "config/filesmanager.h"
#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "machine/iofunction.h"
#include "machine/moduletypes.h"
#include "params/params.h"
#include "support/shippeddata.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

// Closes the window as the operator does and waits for its deletion and the profile's write.
void closeAndWaitForWrite(ConfigWindow *w, const std::function<bool()> &written)
{
    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil(written, 30000)) << qPrintable(settingstest::configXml());
}

TEST(EngineStateWidgets, FollowTheEngineStateOnlyWhereTheyStand)
{
    settingstest::Rig r;
    QWidget page;
    auto *estop = new EnableWhenEstopWidget(&page, r.engine());
    auto *inside = new QCheckBox(estop);
    auto *outside = new QCheckBox(&page);
    auto *plain = new EngineStateSensibleWidget(&page, r.engine());
    EXPECT_TRUE(estop->isEnabled());

    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(inside->isEnabled());
    EXPECT_TRUE(outside->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EnableWhenEstopWidget late(nullptr, r.engine());
    EXPECT_FALSE(late.isEnabled()); // before any state signal

    ASSERT_TRUE(r.setState(JOG));
    EXPECT_FALSE(estop->isEnabled());
    ASSERT_TRUE(r.setState(EStop));
    EXPECT_TRUE(inside->isEnabled());
    EXPECT_TRUE(late.isEnabled());
}

TEST(ConfigWindow, ClosingWritesTheProfileOnceWhicheverWayItCloses)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect()); // the profile is written only once it has been read
    auto *w = new ConfigWindow(nullptr, r.engine());
    // The pages of later areas take their tabs between these (ConfigWindow::addPage).
    const QStringList titles
            = QStringLiteral("General|MotionPlanner|Special IO|FRO/SRO|Homing order|Axes|Modules|Spindle|MPG|THC|View|"
                             "Key control|Simulator")
                      .split(QLatin1Char('|'));
    ASSERT_EQ(w->tabWidget()->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(w->tabWidget()->tabText(i), titles[i]);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);

    // Another area's page takes its tab.
    w->addPage(
            "THC", [] { return new QLabel(QStringLiteral("thc")); }, 1);
    EXPECT_EQ(w->tabWidget()->tabText(1), QStringLiteral("THC"));
    EXPECT_EQ(w->pages().size(), titles.size() + 1);

    QSignalSpy closed(w, &ConfigWindow::windowWillBeClosed_SIG);
    w->show();
    QTest::keyClick(w, Qt::Key_Escape);
    w->close(); // after Escape: no second write
    EXPECT_EQ(closed.count(), 1);
    QPointer<ConfigWindow> guard(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil([] { return configValue(QStringLiteral("defaultFro")) == QLatin1String("100"); }, 30000));

    // The main window's entry: one window at a time, a fresh one after closing.
    ConfigWindow *first = openConfigWindow(nullptr, r.engine());
    EXPECT_EQ(openConfigWindow(nullptr, r.engine()), first);
    QSignalSpy closedOnce(first, &ConfigWindow::windowWillBeClosed_SIG);
    first->close();
    EXPECT_EQ(closedOnce.count(), 1);
    ConfigWindow *second = openConfigWindow(nullptr, r.engine());
    EXPECT_NE(second, first);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A field the operator can type into or click on the page (as shown, in its first tabs).
QWidget *firstField(QWidget *page)
{
    const QList<QWidget *> all = page->findChildren<QWidget *>();
    for (const char *kind : {"QLineEdit", "QAbstractSpinBox", "QComboBox", "QAbstractButton", "QAbstractItemView"}) {
        for (QWidget *w : all) {
            if (w->inherits(kind) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                return w;
        }
    }
    return nullptr;
}

// Shows the tabs, nested ones too, that hold the widget.
void bringToFront(QWidget *w, QWidget *top)
{
    for (QWidget *child = w, *p = w->parentWidget(); p && child != top; child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
        }
    }
}

// Escape with the focus in a field of any page closes the configuration window, as from General:
// the Axes and Modules pages (and the pages inside them) are dialogs, which would otherwise end
// themselves on Escape and leave their tab blank with the window still open.
TEST(ConfigWindow, EscapeFromAFieldOfEveryPageClosesTheWindow)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect()); // the Modules page has its kit and encoder tabs
    struct Case
    {
        QString page;
        const char *field; // a named field, or the page's first
    };
    QList<Case> cases;
    {
        ConfigWindow titles(nullptr, r.engine());
        for (int i = 0; i < titles.tabWidget()->count(); ++i)
            cases.append({titles.tabWidget()->tabText(i), nullptr});
    }
    cases.append({QStringLiteral("Axes"), "edHomeOffset"});
    cases.append({QStringLiteral("Modules"), "slaveCorrLE"});
    if (r.facade()->getModuleEncoderChannelsNr(ModuleDescriptor(SysModuleIP, 0)) > 0)
        cases.append({QStringLiteral("Modules"), "pprLE"});
    ASSERT_GE(cases.size(), 13);

    for (const Case &c : cases) {
        const std::string what = c.page.toStdString() + " " + (c.field ? c.field : "first field");
        auto *w = new ConfigWindow(nullptr, r.engine());
        QPointer<ConfigWindow> guard(w);
        QSignalSpy closed(w, &ConfigWindow::windowWillBeClosed_SIG);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << what;
        QApplication::setActiveWindow(w);
        QWidget *page = nullptr;
        for (int i = 0; i < w->tabWidget()->count(); ++i) {
            if (w->tabWidget()->tabText(i) == c.page)
                page = w->pages().at(i);
        }
        ASSERT_NE(page, nullptr) << what;
        w->showPage(page);
        QWidget *field = c.field ? page->findChild<QWidget *>(QLatin1String(c.field)) : nullptr;
        if (field)
            bringToFront(field, page);
        else
            field = firstField(page);
        ASSERT_NE(field, nullptr) << what;
        ASSERT_TRUE(field->isVisible()) << what;
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << what;

        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(closed.count(), 1) << what;
        // No page hid itself: had the window stayed, the tab would not be blank.
        EXPECT_FALSE(page->isHidden()) << what;
        for (QDialog *inner : page->findChildren<QDialog *>())
            EXPECT_FALSE(inner->isHidden() && !inner->isWindow()) << what << " " << inner->metaObject()->className();
        if (guard)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << what;
        r.settleDevice();
    }
}

// Return in a field of any page ends that field's edit and nothing else: no button of the
// window runs (the General page's "Set configuration password" was the dialog's default button and
// opened its password dialog on every Return), no window opens and the window stays open. Every
// text field of every page and of the pages inside them, on a connected controller (but the key
// control page's, where Return is a key to assign).
TEST(ConfigWindow, ReturnInAFieldOfEveryPageCommitsOnlyThatField)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect()); // the Modules page has its kit and encoder tabs
    auto *w = new ConfigWindow(nullptr, r.engine());
    QPointer<ConfigWindow> guard(w);
    QSignalSpy closed(w, &ConfigWindow::windowWillBeClosed_SIG);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    int clicks = 0;
    QString clicked;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        QObject::connect(b, &QAbstractButton::clicked, w, [&clicks, &clicked, b] {
            ++clicks;
            clicked = b->objectName() + QLatin1Char(' ') + b->text();
        });
    }
    const QList<QWidget *> windowsBefore = QApplication::topLevelWidgets();
    const auto openedWindow = [&]() -> QString {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !windowsBefore.contains(top) && top->windowType() != Qt::ToolTip)
                return QString::fromLatin1(top->metaObject()->className());
        }
        return QString();
    };
    QSignalSpy jogSpeed(r.engine(), &Engine::setDefaultJogSpeed_SIG);
    int tried = 0;
    for (int i = 0; i < w->tabWidget()->count(); ++i) {
        QWidget *page = w->pages().at(i);
        // Its fields take any chord, Return among them, as the key to assign.
        if (w->tabWidget()->tabText(i) == QLatin1String("Key control"))
            continue;
        for (QLineEdit *field : page->findChildren<QLineEdit *>()) {
            w->showPage(page);
            bringToFront(field, page);
            if (!field->isVisible() || !field->isEnabled() || field->isReadOnly())
                continue;
            const std::string what = w->tabWidget()->tabText(i).toStdString() + " " + field->objectName().toStdString();
            field->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << what;
            if (field->objectName() == QLatin1String("edDefaultJOGSpeed")) {
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("25"));
            }
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
            ++tried;
            EXPECT_EQ(clicks, 0) << what << ": clicked " << clicked.toStdString();
            EXPECT_EQ(openedWindow(), QString()) << what;
            EXPECT_EQ(closed.count(), 0) << what;
            clicks = 0;
            ASSERT_TRUE(guard) << what;
        }
    }
    EXPECT_GT(tried, 40);
    // The field's own edit is taken.
    ASSERT_GE(jogSpeed.count(), 1);
    EXPECT_FLOAT_EQ(jogSpeed.first().first().toFloat(), 25.0f);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.settleDevice();
}

// The pages of what the controller brings (its axes, their homing order, its modules, the special
// and override inputs and outputs on its pins) before a connection, on the shipped template: the device model
// holds no axes and no modules then, so each page says that its settings come with the controller
// and holds nothing to edit (it showed twelve axes with built-in values, every axis "Auto-Homing
// Disabled", an empty Modules page, pin editors without pins, and took edits that the connection
// dropped). The connection, with the window open, fills them in with the profile's values, and an
// edit there reaches the file; a disconnection puts the notices back.
TEST(ConfigWindow, TheControllersPagesWaitForItsConnectionAndThenShowTheProfile)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    ASSERT_TRUE(QFile::remove(profileConfigPath()));
    ASSERT_TRUE(QFile::copy(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml")),
                            profileConfigPath()));
    QFile::setPermissions(profileConfigPath(), QFile::ReadOwner | QFile::WriteOwner);
    const int configured = r.rig.rec.configured;
    Q_EMIT e->setConfigurationFromConfigXml_SIG();
    ASSERT_TRUE(waitUntil([&] { return r.rig.rec.configured > configured; }, 30000));
    ASSERT_FALSE(e->isConnected());

    const QStringList controllerPages = {"Special IO", "FRO/SRO", "Homing order", "Axes", "Modules"};
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    const auto pageOf = [w](const QString &title) -> QWidget * {
        for (int i = 0; i < w->tabWidget()->count(); ++i) {
            if (w->tabWidget()->tabText(i) == title)
                return qobject_cast<QScrollArea *>(w->tabWidget()->widget(i))->widget();
        }
        return nullptr;
    };
    const auto expectNotices = [&](const char *when) {
        for (const QString &title : controllerPages) {
            QWidget *page = pageOf(title);
            ASSERT_NE(page, nullptr) << qPrintable(title);
            auto *notice = qobject_cast<QLabel *>(page);
            ASSERT_NE(notice, nullptr) << qPrintable(title) << " " << when;
            EXPECT_TRUE(notice->text().startsWith(QStringLiteral("These settings come from the controller")))
                    << qPrintable(notice->text());
        }
        EXPECT_TRUE(w->findChildren<AxisConfigWidget *>().isEmpty()) << when;
        EXPECT_TRUE(w->findChildren<ConfigHomeOrderWidget *>().isEmpty()) << when;
        EXPECT_TRUE(w->findChildren<ModulesConfWidget *>().isEmpty()) << when;
        EXPECT_TRUE(w->findChildren<SpecialIOConfigWidget *>().isEmpty()) << when;
        EXPECT_TRUE(w->findChildren<FroSroCfgWidget *>().isEmpty()) << when;
        // The other pages show the profile's values meanwhile.
        EXPECT_EQ(child<QLineEdit>(w, "edDefaultJOGSpeed")->text(), QStringLiteral("10")) << when;
    };
    expectNotices("before the first connection");

    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(waitUntil([&] { return w->findChildren<AxisConfigWidget *>().size() == 12; }, 30000));
    // The template's axes, homing order, module and E-stop input.
    AxisConfigWidget *x = w->findChildren<AxesConfWidget *>().value(0)->axisPages().value(0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(child<QCheckBox>(x, "cbAxisEnable")->isChecked());
    EXPECT_EQ(child<QLineEdit>(x, "edHomingSpeed")->text(), QStringLiteral("10.0"));
    auto *order = qobject_cast<ConfigHomeOrderWidget *>(pageOf(QStringLiteral("Homing order")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->model()->data(order->model()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Z"));
    auto *modules = qobject_cast<ModulesConfWidget *>(pageOf(QStringLiteral("Modules")));
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(modules->tabWidget()->count(), 1);
    auto *estop = child<IOSignalCfgWidget>(pageOf(QStringLiteral("Special IO")), "estopInCfg");
    ASSERT_NE(estop, nullptr);
    EXPECT_EQ(estop->title(), QStringLiteral("E-Stop"));
    EXPECT_EQ(estop->findChildren<QComboBox *>().value(0)->currentText().trimmed(), QStringLiteral("Zerbin-IP"));
    EXPECT_FALSE(child<IOSignalCfgWidget>(pageOf(QStringLiteral("FRO/SRO")), "FroAnalogInput")->ports().isEmpty());

    // An edit there now reaches the profile's file when the window closes.
    typeInto(child<QLineEdit>(x, "edHomingSpeed"), QStringLiteral("12"));
    ASSERT_TRUE(waitUntil([&] { return r.facade()->getAxisHomingSpeed(0) == 12.0; }));

    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(waitUntil([&] { return w->findChildren<AxisConfigWidget *>().isEmpty(); }, 30000));
    expectNotices("after a disconnection");
    closeAndWaitForWrite(w, [] { return configValue(QStringLiteral("homingSpeed")) == QLatin1String("12"); });
}

TEST(GeneralPage, DefaultsGoToTheEngineAndComeBackAsTheEngineKeepsThem)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    auto *page = w->findChild<GeneralConfigWidget *>();
    ASSERT_NE(page, nullptr);
    auto *fro = child<QLineEdit>(page, "edDefaultFRO");
    auto *step = child<QLineEdit>(page, "edDefaultJOGStep");
    auto *peck = child<QLineEdit>(page, "edG83PeckToler");
    EXPECT_EQ(fro->text(), QString::number(e->getDefaultFro()));
    EXPECT_EQ(step->text(), QString::number(e->getDefaultJogStep(), 'f', 4));
    EXPECT_EQ(child<QLabel>(page, "lbDefaultJogStepUnit")->text(), e->getDeviceDelegat()->getNativeUnitsText());

    QSignalSpy froSent(e, &Engine::setDefaultFro_SIG);
    typeInto(fro, QStringLiteral("500"));
    ASSERT_EQ(froSent.count(), 1);
    EXPECT_EQ(froSent[0][0].toInt(), 500);
    EXPECT_TRUE(waitUntil([&] { return fro->text() == QLatin1String("300"); }));
    typeInto(fro, QStringLiteral("12a"));
    EXPECT_EQ(froSent.count(), 1);
    EXPECT_EQ(fro->text(), QStringLiteral("300"));

    QSignalSpy stepSent(e, &Engine::setDefaultJogStep_SIG);
    typeInto(step, QStringLiteral("2"));
    EXPECT_TRUE(waitUntil([&] { return step->text() == QLatin1String("1.0000") && stepSent.count() == 1; }));
    ASSERT_DOUBLE_EQ(e->getDefaultJogStep(), 1.0);
    typeInto(step, QStringLiteral("inf"));
    EXPECT_EQ(stepSent.count(), 1);
    EXPECT_EQ(step->text(), QStringLiteral("1")); // refilled in general format
    typeInto(step, QStringLiteral("0.25"));
    EXPECT_TRUE(waitUntil([&] { return step->text() == QLatin1String("0.2500"); }));

    // A peck tolerance the parameter store refuses shows the stored one again.
    typeInto(peck, QStringLiteral("-1"));
    EXPECT_EQ(peck->text(), QStringLiteral("0"));
    typeInto(peck, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(e->getParams()->getCannedCyclePeckTolerance(), 0.5);

    closeAndWaitForWrite(w, [] {
        return configValue(QStringLiteral("defaultFro")) == QLatin1String("300")
               && configValue(QStringLiteral("defaultJogStep")) == QLatin1String("0.25");
    });
}

// "FRO affects G0" shows the setting the profile holds: the shipped template has it on. A click
// reaches the planner, comes back to the box, and a page made afterwards shows it too.
TEST(GeneralPage, FroAffectsG0ShowsTheProfilesSetting)
{
    settingstest::Rig r;
    const QString shipped = testutil::shippedPath(QStringLiteral("profiles/Template_mill"));
    ASSERT_TRUE(QFileInfo::exists(shipped + QStringLiteral("/config.xml")));
    FilesManager::copyDir(shipped, QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    ASSERT_EQ(configValue(QStringLiteral("froForG0")), QStringLiteral("true"));
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    ASSERT_TRUE(waitUntil([&] { return e->isFroForG0(); }));

    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    auto *box = child<QCheckBox>(w->findChild<GeneralConfigWidget *>(), "cbFROForG0");
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(waitUntil([&] { return !e->isFroForG0(); }));
    EXPECT_FALSE(box->isChecked());
    closeAndWaitForWrite(w, [] { return configValue(QStringLiteral("froForG0")) == QLatin1String("false"); });

    GeneralConfigWidget again(nullptr, e);
    EXPECT_FALSE(child<QCheckBox>(&again, "cbFROForG0")->isChecked());
    Q_EMIT e->setFroForG0_SIG(true);
    EXPECT_TRUE(waitUntil([&] { return child<QCheckBox>(&again, "cbFROForG0")->isChecked(); }));
    // Once the engine has stopped, it answers that no setting is in force.
    e->stop();
    EXPECT_FALSE(e->isFroForG0());
    setCurrentProfileName(QString());
}

TEST(GeneralPage, MacAddressIsSentOnlyWhenComplete)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    GeneralConfigWidget page(nullptr, e);
    page.show();
    auto *mac = child<QLineEdit>(&page, "edDefaultMac");
    QSignalSpy sent(e, &Engine::setDefaultDeviceMac_SIG);
    const QColor red(QStringLiteral("#ffb3b3"));

    mac->setFocus();
    mac->setCursorPosition(0);
    QTest::keyClicks(mac, QStringLiteral("a0b1c2d3e4"));
    EXPECT_EQ(mac->palette().color(QPalette::Base), red);
    EXPECT_EQ(sent.count(), 0);
    QTest::keyClicks(mac, QStringLiteral("f5"));
    EXPECT_EQ(mac->palette().color(QPalette::Base), QColor(Qt::white));
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toString(), QStringLiteral("A0:B1:C2:D3:E4:F5"));
    EXPECT_TRUE(waitUntil([&] { return e->getDefaultDeviceMac() == QLatin1String("A0:B1:C2:D3:E4:F5"); }));

    child<QPushButton>(&page, "clearMac")->click();
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent[1][0].toString(), QStringLiteral(":::::"));

    // "Current" without a controller does nothing.
    child<QPushButton>(&page, "currMac")->click();
    EXPECT_EQ(sent.count(), 2);
}

TEST(GeneralPage, ExternalConnectionsNeedAPasswordThatIsNeverShown)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    GeneralConfigWidget page(nullptr, e);
    page.show();
    auto *password = child<QLineEdit>(&page, "extConnPasswordTE");
    auto *enable = child<QCheckBox>(&page, "extConnCB");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());
    QSignalSpy enableSent(e, &Engine::setExtMsgControllerExtConnEnable_SIG);

    enable->click();
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(enableSent.count(), 0);

    typeInto(password, QStringLiteral("s3cret"));
    EXPECT_TRUE(e->verifyExtConnPassword(QStringLiteral("s3cret")));
    EXPECT_TRUE(password->text().isEmpty());
    // Leaving the field unchanged sends nothing (the stored secret stays).
    password->setFocus();
    Q_EMIT password->editingFinished();
    EXPECT_TRUE(e->verifyExtConnPassword(QStringLiteral("s3cret")));

    enable->click();
    ASSERT_EQ(enableSent.count(), 1);
    EXPECT_TRUE(enableSent[0][0].toBool());
    EXPECT_TRUE(password->placeholderText().contains(QStringLiteral("password set")));
}

TEST(GeneralPage, WholePageIsEditableOnlyInEstop)
{
    settingstest::Rig r;
    ObjectsDebugger::setOn(false);
    GeneralConfigWidget page(nullptr, r.engine());
    SimulatorConfigWidget simulator(nullptr, r.engine());
    auto *scripts = child<QCheckBox>(&page, "cbDebugScripts");
    EXPECT_FALSE(scripts->isEnabled());
    EXPECT_FALSE(scripts->isChecked());
    EXPECT_TRUE(page.isEnabled());
    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(child<QPushButton>(&page, "bConfPassword")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&page, "cbDebugObjects")->isEnabled());
    EXPECT_TRUE(simulator.isEnabled());
    EXPECT_TRUE(child<QComboBox>(&simulator, "type")->isEnabled());
}

TEST(SimulatorPage, ShowsTheModelAndSendsTheOperatorsChoiceOnly)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    SimulatorConfigWidget page(nullptr, e);
    auto *type = child<QComboBox>(&page, "type");
    EXPECT_EQ(child<QCheckBox>(&page, "enable")->isChecked(), e->isSimulatorEnabled());
    EXPECT_EQ(type->currentIndex(), int(e->getSimulatorType()));
    QStringList items;
    for (int i = 0; i < type->count(); ++i)
        items << type->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("IP-K"), QStringLiteral("IP-R"), QStringLiteral("IP-W")}));

    QSignalSpy sent(e, &Engine::setSimulatorType_SIG);
    type->setCurrentIndex(type->currentIndex() == 2 ? 1 : 2);
    const int chosen = type->currentIndex();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].value<ZerbinType>(), ZerbinType(chosen));
    EXPECT_TRUE(waitUntil([&] { return e->getSimulatorType() == ZerbinType(chosen); }, 30000));
    // The engine's slot has ended, its echo with it, and the echo is delivered.
    r.settleEngine();
    EXPECT_EQ(sent.count(), 1); // the echo does not travel back
    EXPECT_EQ(type->currentIndex(), chosen);
}

TEST(AxesPage, WithoutAControllerShowsEveryAxisAndDisablesNone)
{
    settingstest::Rig r;
    DeviceDelegat *d = r.facade();
    QSignalSpy enableSent(d, &DeviceDelegat::setAxisEnable_SIG);
    QSignalSpy typeSent(d, &DeviceDelegat::setAxisType_SIG);
    QSignalSpy indexSent(d, &DeviceDelegat::setAxisHomeToIndex_SIG);
    AxesConfWidget axes(nullptr, r.engine());
    const QStringList names = {"X", "Y", "Z", "A", "B", "C", "E0", "E1", "E2", "E3", "E4", "E5"};
    ASSERT_EQ(axes.axisPages().size(), names.size());
    auto *tabs = axes.findChild<QTabWidget *>();
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(tabs->tabText(i), names[i]);
        AxisConfigWidget *p = axes.axisPages()[i];
        EXPECT_EQ(child<QTableWidget>(p, "mkTab")->rowCount(), 0);
        auto *enable = child<QCheckBox>(p, "cbAxisEnable");
        EXPECT_FALSE(enable->isEnabled());
        EXPECT_EQ(enable->toolTip(), AxisConfigWidget::noKitsToolTip());
        EXPECT_EQ(child<QCheckBox>(p, "cbUseExtPoints")->isEnabled(), i < 6) << i;
    }
    EXPECT_EQ(enableSent.count() + typeSent.count() + indexSent.count(), 0);

    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(axes.axisPages()[0]->isEnabled());
    EXPECT_TRUE(axes.isEnabled());
}

TEST(AxesPage, OnAConnectedControllerOpeningCorrectsWhatTheRulesForbid)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    DeviceDelegat *d = r.facade();
    Engine *e = r.engine();
    // B enabled without a motion kit; A on kit 3, rotary and enabled, turned by the tangential
    // axis; then A made linear and switched off behind the pages' back (as a script may).
    Q_EMIT d->setAxisEnable_SIG(4, true);
    Q_EMIT d->setAxisMotionKitDesc_SIG(3, enginetest::simKit(3), true);
    Q_EMIT d->setAxisType_SIG(3, axAngular);
    Q_EMIT d->setAxisEnable_SIG(3, true);
    ASSERT_TRUE(
            waitUntil([d] { return d->getAxisEnable(4) && d->getAxisType(3) == axAngular && d->getAxisEnable(3); }));
    Q_EMIT e->enableRotAxis_SIG(true);
    ASSERT_TRUE(waitUntil([e] { return e->isTangentialAxisEnabled(); }));
    Q_EMIT d->setAxisType_SIG(3, axLinear);
    Q_EMIT d->setAxisEnable_SIG(3, false);
    ASSERT_TRUE(waitUntil([d] { return d->getAxisType(3) == axLinear && !d->getAxisEnable(3); }));

    QSignalSpy enableSent(d, &DeviceDelegat::setAxisEnable_SIG);
    QSignalSpy typeSent(d, &DeviceDelegat::setAxisType_SIG);
    AxesConfWidget axes(nullptr, e);
    QSet<int> switchedOff;
    QSet<int> switchedOn;
    for (const QList<QVariant> &sent : enableSent)
        (sent[1].toBool() ? switchedOn : switchedOff).insert(sent[0].toInt());
    // B, on without a kit, is switched off; the other axes without a kit are off already and
    // nothing is sent for them; X, Y and Z keep theirs.
    EXPECT_EQ(switchedOff, QSet<int>{4});
    EXPECT_EQ(switchedOn, QSet<int>{3});
    EXPECT_EQ(enableSent.count(), 2);
    ASSERT_EQ(typeSent.count(), 1);
    EXPECT_EQ(typeSent[0][0].toInt(), 3);
    EXPECT_EQ(typeSent[0][1].value<AxisType>(), axAngular);
    // Each of A's two corrections is explained.
    AxisConfigWidget *a = axes.axisPages().at(3);
    int warnings = 0;
    for (QMessageBox *box : a->findChildren<QMessageBox *>(QStringLiteral("tangentialWarning"))) {
        EXPECT_EQ(box->text(), AxisConfigWidget::tangentialWarningText());
        ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(waitUntil([&] {
        return d->getAxisEnable(3) && d->getAxisType(3) == axAngular && !d->getAxisEnable(4)
               && child<QCheckBox>(a, "cbAxisEnable")->isChecked() && child<QComboBox>(a, "cbType")->currentIndex() == 1
               && !child<QCheckBox>(axes.axisPages().at(4), "cbAxisEnable")->isChecked();
    }));
    axes.findChild<QTabWidget *>()->setCurrentIndex(3);
    axes.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(axes.grab().save(testutil::artefactPath(QStringLiteral("axes-page-axis-a-corrected.png"))));
    QMessageBox *shown = a->findChild<QMessageBox *>(QStringLiteral("tangentialWarning"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->grab().save(testutil::artefactPath(QStringLiteral("axes-page-tangential-warning.png"))));
    // A second opening finds nothing more to correct and sends nothing.
    r.settleDevice();
    enableSent.clear();
    typeSent.clear();
    AxesConfWidget again(nullptr, e);
    EXPECT_EQ(enableSent.count(), 0);
    EXPECT_EQ(typeSent.count(), 0);
    EXPECT_TRUE(again.axisPages().at(3)->findChildren<QMessageBox *>(QStringLiteral("tangentialWarning")).isEmpty());
    r.settleDevice();

    // After a disconnect the facade answers defaults (no kits anywhere): opening sends nothing.
    ASSERT_TRUE(r.rig.disconnect());
    r.settleDevice();
    enableSent.clear();
    typeSent.clear();
    AxesConfWidget offline(nullptr, e);
    r.settleDevice();
    EXPECT_EQ(enableSent.count() + typeSent.count(), 0);
}

TEST(AxesPage, RotaryValuesAreShownInDegreesAndSentInRadians)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    AxisConfigWidget *y = w->findChild<AxesConfWidget *>()->axisPages().at(1);
    auto *table = child<QTableWidget>(y, "mkTab");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Master"));
    EXPECT_TRUE(child<QCheckBox>(y, "cbAxisEnable")->isEnabled());

    QSignalSpy typeSent(d, &DeviceDelegat::setAxisType_SIG);
    child<QComboBox>(y, "cbType")->setCurrentIndex(1);
    ASSERT_EQ(typeSent.count(), 1);
    auto *dispRot = child<QComboBox>(y, "dispRotAxis");
    EXPECT_TRUE(waitUntil([&] { return d->getAxisType(1) == axAngular && dispRot->isEnabled(); }));

    child<QCheckBox>(y, "cbSoftLimitEnable")->click();
    auto *plus = child<QLineEdit>(y, "edSoftLimitPos");
    ASSERT_TRUE(waitUntil([&] { return plus->isEnabled(); }));
    QSignalSpy plusSent(d, &DeviceDelegat::setAxisPosLimitMax_SIG);
    typeInto(plus, QStringLiteral("90"));
    ASSERT_EQ(plusSent.count(), 1);
    EXPECT_NEAR(plusSent[0][1].toDouble(), kPi / 2, 1e-12);
    EXPECT_TRUE(waitUntil([&] { return plus->text() == QLatin1String("90.000"); }));

    auto *speed = child<QLineEdit>(y, "edHomingSpeed");
    typeInto(speed, QStringLiteral("180"));
    EXPECT_TRUE(waitUntil([&] { return speed->text() == QLatin1String("180.0"); }));
    EXPECT_NEAR(d->getAxisHomingSpeed(1), kPi, 1e-9);
    // A negative homing speed would drive the axis away from its switch: it is refused like any
    // other value out of range, and the field shows the speed in force again.
    for (const char *refused : {"-5", "-0.1", "-1e300"}) {
        QSignalSpy speedSent(d, &DeviceDelegat::setAxisHomingSpeed_SIG);
        typeInto(speed, QLatin1String(refused));
        ASSERT_EQ(speedSent.count(), 1) << refused;
        EXPECT_TRUE(waitUntil([&] { return speed->text() == QLatin1String("180.0"); })) << refused;
        EXPECT_NEAR(d->getAxisHomingSpeed(1), kPi, 1e-9) << refused;
    }
    EXPECT_EQ(child<QLabel>(y, "lbHomingSpeedUnits")->text(), QStringLiteral("mm/s"));
    EXPECT_EQ(child<QLabel>(y, "lbSoftLimitPUnits")->text(), QStringLiteral("mm"));

    QSignalSpy offsetSent(d, &DeviceDelegat::setAxisHomeOffset_SIG);
    auto *offset = child<QLineEdit>(y, "edHomeOffset");
    const QString before = offset->text();
    typeInto(offset, QStringLiteral("1,5"));
    EXPECT_EQ(offsetSent.count(), 0);
    EXPECT_EQ(offset->text(), before);

    closeAndWaitForWrite(w, [] {
        bool ok = false;
        const double v = configValue(QStringLiteral("posLimitPlus"), QStringLiteral("axis_1")).toDouble(&ok);
        bool speedOk = false;
        const double kept = configValue(QStringLiteral("homingSpeed"), QStringLiteral("axis_1")).toDouble(&speedOk);
        return ok && std::fabs(v - kPi / 2) < 1e-12 && speedOk && std::fabs(kept - kPi) < 1e-5;
    });
}

TEST(AxesPage, KitsMoveBetweenTheTableAndEveryFreeKitList)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    DeviceDelegat *d = r.facade();
    AxesConfWidget axes(nullptr, r.engine());
    AxisConfigWidget *y = axes.axisPages().at(1);
    AxisConfigWidget *a = axes.axisPages().at(3);
    auto *freeOnA = child<QComboBox>(a, "cbMotionKit");
    const int freeBefore = freeOnA->count();
    QSignalSpy enableSent(d, &DeviceDelegat::setAxisEnable_SIG);

    // "Delete" on Y's only kit: it becomes free everywhere and Y is switched off.
    child<QTableWidget>(y, "mkTab")->cellClicked(0, 3);
    EXPECT_TRUE(waitUntil([&] { return freeOnA->count() == freeBefore + 1; }));
    auto *enableY = child<QCheckBox>(y, "cbAxisEnable");
    EXPECT_FALSE(enableY->isEnabled());
    EXPECT_EQ(enableY->toolTip(), AxisConfigWidget::noKitsToolTip());
    ASSERT_EQ(enableSent.count(), 1);
    EXPECT_FALSE(enableSent[0][1].toBool());

    // Mapped onto A from A's list, it leaves every list again.
    freeOnA->setCurrentIndex(freeOnA->findText(QStringLiteral("1")));
    child<QPushButton>(a, "btnMapMotionKit")->click();
    EXPECT_TRUE(waitUntil([&] { return child<QTableWidget>(a, "mkTab")->rowCount() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return freeOnA->count() == freeBefore; }))
            << freeOnA->count() << " " << d->getFreeMotionKits().size();
    EXPECT_EQ(child<QComboBox>(y, "cbMotionKit")->findText(QStringLiteral("1")), -1);
}

TEST(FroSroPage, EachInputIsItsOwnSignalAndOffersOnlyItsPorts)
{
    settingstest::Rig r;
    {
        FroSroCfgWidget unconnected(nullptr, r.engine());
        for (const char *name : {"FroAnalogInput", "FroDigitalInput", "SroAnalogInput", "SroDigitalInput"})
            EXPECT_FALSE(child<QComboBox>(child<IOSignalCfgWidget>(&unconnected, name), "cbPort")->isEnabled()) << name;
    }
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *page = w->findChild<FroSroCfgWidget *>();
    auto *froAnalog = child<IOSignalCfgWidget>(page, "FroAnalogInput");
    auto *froDigital = child<IOSignalCfgWidget>(page, "FroDigitalInput");
    auto *sroAnalog = child<IOSignalCfgWidget>(page, "SroAnalogInput");
    ASSERT_FALSE(froAnalog->ports().isEmpty());
    for (const IOPortDescriptor &p : froAnalog->ports()) {
        EXPECT_EQ(p.portType, AnalogPort);
        EXPECT_EQ(p.portDirection, InputPort);
        EXPECT_NE(p.module.moduleType, SysModuleIO);
    }
    for (const IOPortDescriptor &p : froDigital->ports())
        EXPECT_EQ(p.portType, DigitalPort);
    EXPECT_EQ(child<QLabel>(froDigital, "lbSigName")->text(), IOFunctionIdString::get(iofnExtRateOverrideEnable));
    EXPECT_FALSE(child<QCheckBox>(froAnalog, "cbInv")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(froDigital, "cbInv")->isEnabled());

    QSignalSpy sent(d, &DeviceDelegat::setIOSignal_SIG);
    auto *port = child<QComboBox>(froAnalog, "cbPort");
    port->setCurrentIndex(1);
    ASSERT_EQ(sent.count(), 1);
    const auto signal = sent[0][0].value<IOSignalDescriptor>();
    EXPECT_EQ(signal, froAnalog->signal());
    EXPECT_EQ(signal.index, 0);
    EXPECT_EQ(sent[0][1].value<IOPinDescriptor>(), IOPinDescriptor(froAnalog->ports().first(), 0));
    EXPECT_TRUE(waitUntil([&] { return d->getIOSignal(froAnalog->signal()).isAssigned(); }));
    EXPECT_FALSE(d->getIOSignal(sroAnalog->signal()).isAssigned());
    EXPECT_EQ(child<QComboBox>(sroAnalog, "cbPort")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(froAnalog, "cbPin")->currentText(), QStringLiteral("Analog Input 0"));

    closeAndWaitForWrite(w, [] {
        return configValue(QStringLiteral("pinNr"), QStringLiteral("extFROReg")) == QLatin1String("0")
               && configValue(QStringLiteral("pinNr"), QStringLiteral("extSROReg")) == QLatin1String("-1");
    });
}

TEST(IoPortTexts, NameModuleKindNumberTypeAndDirection)
{
    const struct
    {
        IOPortDescriptor port;
        const char *text;
    } cases[] = {
            {IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), "Zerbin-IP  Dig In"},
            {IOPortDescriptor(ModuleDescriptor(SysModuleIO, 2), AnalogPort, OutputPort), "Zerbin-IO [2] An Out"},
            {IOPortDescriptor(ModuleDescriptor(SysModuleMPG, 1), VelocityPort, InputPort), "Zerbin-MPG [1] Vel In"},
            {IOPortDescriptor(ModuleDescriptor(SysModuleType(9), 0), IOPortType(7), IOPortDir(3)), "? [0]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ioPortDisplayText(c.port), QLatin1String(c.text));
    // The module part alone, as the signal editor's entries read.
    EXPECT_EQ(ioPortModuleText(cases[0].port), QStringLiteral("Zerbin-IP "));
    EXPECT_EQ(ioPortModuleText(cases[1].port), QStringLiteral("Zerbin-IO [2]"));
    EXPECT_EQ(ioPinEntryTexts(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), AnalogPort, InputPort), 2),
              (QStringList{QStringLiteral("Analog Input 0"), QStringLiteral("Analog Input 1")}));
    EXPECT_EQ(ioPinEntryTexts(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 1),
              QStringList{QStringLiteral("Output 0")});
}

} // namespace
