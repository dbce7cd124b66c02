// The Language menu on the real main window with the German translation the build compiles:
// English is always offered, a choice switches the menus and the status bar at once and back, the
// configuration window opened afterwards shows the chosen language on every page, and the choice
// is kept for the next start; every window open at a change follows it where it stands, the
// settings window made again as it stood (a typed edit, a question open in a page). What counts as
// English or German comes from the translation file itself: a text that has a German translation
// must never show in its English form in a German window, nor the German form in an English one.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/ui/profilesdialog.h"
#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "diagnostics/objectsdebugger.h"
#include "diagnostics/ui/scopesourcewidgets.h"
#include "editors/gcodeeditwindow.h"
#include "editors/pyactioneditdialog.h"
#include "engine/acterror.h"
#include "keys/keycontrolpages.h"
#include "keys/keyfunction.h"
#include "mainwindow/aboutwindow.h"
#include "mainwindow/controllerreporttexts.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/languagemenu.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/profilestart.h"
#include "mainwindow/statusbarwidget.h"
#include "mainwindow/teststatusdialog.h"
#include "screen/mainwindowdelegate.h"
#include "screen/screenmanager.h"
#include "screeneditor/editguiwidgetbase.h"
#include "scripting/pythonactions.h"
#include "settings/axespage.h"
#include "settings/configwindow.h"
#include "settings/motionkitpage.h"
#include "settings/workoffsets.h"
#include "support/programwindows.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace enginetest;

namespace {

// The English texts that have a German translation of their own, and those translations.
struct GermanFile
{
    QSet<QString> english;
    QSet<QString> german;
};

GermanFile readGermanFile()
{
    GermanFile file;
    QDomDocument doc;
    if (!doc.setContent(testutil::readFile(QStringLiteral(KESTRIN_GERMAN_TS))))
        return file;
    const QDomNodeList messages = doc.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        const QString source = message.firstChildElement(QStringLiteral("source")).text();
        const QString translation = message.firstChildElement(QStringLiteral("translation")).text();
        if (translation.isEmpty() || translation == source)
            continue;
        file.english.insert(source);
        file.german.insert(translation);
    }
    // A word that is English text in one place and German in another ("Index", a German
    // translation elsewhere too) tells neither language.
    QSet<QString> sources, translations;
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        sources.insert(message.firstChildElement(QStringLiteral("source")).text());
        translations.insert(message.firstChildElement(QStringLiteral("translation")).text());
    }
    file.english.subtract(translations);
    file.german.subtract(sources);
    // The German of "Ok" is the English of Qt's own standard button (a dialog button box's OK).
    file.german.remove(QStringLiteral("OK"));
    return file;
}

// The English and German names of the IO functions as the translation file gives them, English first.
QList<QPair<QString, QString>> ioFunctionTranslations()
{
    QList<QPair<QString, QString>> names;
    QDomDocument doc;
    if (!doc.setContent(testutil::readFile(QStringLiteral(KESTRIN_GERMAN_TS))))
        return names;
    const QDomNodeList contexts = doc.elementsByTagName(QStringLiteral("context"));
    for (int i = 0; i < contexts.size(); ++i) {
        const QDomElement context = contexts.at(i).toElement();
        if (context.firstChildElement(QStringLiteral("name")).text() != QLatin1String("IOFunctionIdString"))
            continue;
        for (QDomElement m = context.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message")))
            names << qMakePair(m.firstChildElement(QStringLiteral("source")).text(),
                               m.firstChildElement(QStringLiteral("translation")).text());
    }
    return names;
}

// Every text a window shows in its own widgets: title, labels, buttons, group boxes, tab titles.
// The windows it owns (an editor the main window keeps) show theirs apart.
// The screen editor's palette names widget types as the screen files store them, in English in
// every language.
bool inScreenEditorPalette(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (dynamic_cast<const EditGuiWidgetBase *>(p))
            return true;
    }
    return false;
}

template<typename T>
QList<T *> ownWidgets(QWidget *window)
{
    QList<T *> own;
    for (T *w : window->findChildren<T *>()) {
        if (w->window() == window && !inScreenEditorPalette(w))
            own << w;
    }
    return own;
}

QStringList shownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    for (QLabel *label : ownWidgets<QLabel>(window))
        texts << label->text();
    for (QAbstractButton *button : ownWidgets<QAbstractButton>(window))
        texts << button->text();
    for (QGroupBox *box : ownWidgets<QGroupBox>(window))
        texts << box->title();
    for (QTabWidget *tabs : ownWidgets<QTabWidget>(window)) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    texts.removeAll(QString());
    return texts;
}

// What a window shows beside its widgets' own texts: the titles and entries of its menu bar's
// menus and the headers of its tables.
QStringList menuAndHeaderTexts(QWidget *window)
{
    QStringList texts;
    for (QMenuBar *bar : ownWidgets<QMenuBar>(window)) {
        for (QAction *top : bar->actions()) {
            texts << top->text();
            if (!top->menu())
                continue;
            for (QAction *entry : top->menu()->actions())
                texts << entry->text();
        }
    }
    for (QTableWidget *table : ownWidgets<QTableWidget>(window)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QTableWidgetItem *header = table->horizontalHeaderItem(c))
                texts << header->text();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The menu titles and the entries of every menu but the Language menu, whose entries are named in
// their own language.
QStringList menuTexts(MainWindow &w)
{
    QStringList texts;
    for (QMenu *menu : w.menus()) {
        texts << menu->title();
        if (menu->objectName() == QLatin1String("menuLanguage"))
            continue;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
    }
    return texts;
}

QStringList statusTexts(MainWindow &w)
{
    StatusBarWidget *bar = w.statusBarWidget();
    return {bar->stateText(), bar->connectionText(), bar->profileText(), bar->screenText()};
}

QStringList foundIn(const QStringList &texts, const QSet<QString> &set)
{
    QStringList found;
    for (const QString &text : texts) {
        if (set.contains(text))
            found << text;
    }
    return found;
}

QAction *languageEntry(MainWindow &w, const char *code)
{
    for (QAction *a : w.languageMenu()->group()->actions()) {
        if (a->data().toString() == QLatin1String(code))
            return a;
    }
    return nullptr;
}

// A main window on an engine of its own, its password questions answered yes and the screen
// manager's boxes out of the way.
struct LanguageWindow
{
    LanguageWindow() { make(); }
    ~LanguageWindow() { close(); }
    void make()
    {
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        window->passwordCheck = [](PasswordType) {
            return true;
        };
    }
    void close()
    {
        if (ConfigWindow *settings = openSettings(false))
            settings->close();
        if (MultiMessageBox *box = window ? window->messageCollector() : nullptr)
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The configuration window as Configuration > Settings opens it (open: ask for it first).
    ConfigWindow *openSettings(bool open = true)
    {
        if (open)
            window->action(QStringLiteral("actionSettings"))->trigger();
        const QList<ConfigWindow *> windows = window->findChildren<ConfigWindow *>();
        for (ConfigWindow *settings : windows) {
            if (!settings->isClosed())
                return settings;
        }
        return nullptr;
    }
    void closeSettings()
    {
        if (ConfigWindow *settings = openSettings(false))
            settings->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EngineRig rig;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(OperatorLanguage, EnglishIsAlwaysOfferedAndEveryWindowSwitchesBothWaysAndIsKept)
{
    const GermanFile file = readGermanFile();
    ASSERT_GT(file.english.size(), 1000) << KESTRIN_GERMAN_TS;
    ASSERT_TRUE(QFile::exists(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm"))));
    QSettings().remove(QStringLiteral("language"));

    LanguageWindow r;
    MainWindow &w = *r.window;
    ASSERT_EQ(r.rig.engine->getState(), EStop);
    // The program's own language leads the menu, with no file of its own; German follows.
    const QList<QAction *> entries = w.languageMenu()->group()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.first()->data().toString(), QStringLiteral("en"));
    EXPECT_EQ(entries.first()->text(), QStringLiteral("English"));
    EXPECT_FALSE(QFile::exists(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_en.qm"))));
    QAction *german = languageEntry(w, "de");
    QAction *english = languageEntry(w, "en");
    ASSERT_NE(german, nullptr);
    ASSERT_NE(english, nullptr);
    // The screen the engine announced is part of the status bar in either language.
    Q_EMIT r.rig.engine->screenChanged_SIG(QStringLiteral("default"));
    ASSERT_TRUE(testutil::waitUntil([&] { return statusTexts(w).last().endsWith(QLatin1String("default")); }, 30000));
    const QStringList englishMenus = menuTexts(w);
    EXPECT_TRUE(foundIn(englishMenus, file.german).isEmpty())
            << qPrintable(foundIn(englishMenus, file.german).join('|'));

    german->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("Datei"); }, 30000));
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(currentLanguage(), QStringLiteral("de"));
    // Kept at once, not only when the window closes in order.
    EXPECT_EQ(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    // No menu entry and no status field stays English; the mixed menu of before is gone.
    const QStringList germanMenus = menuTexts(w);
    EXPECT_TRUE(foundIn(germanMenus, file.english).isEmpty())
            << qPrintable(foundIn(germanMenus, file.english).join('|'));
    EXPECT_TRUE(germanMenus.contains(QStringLiteral("Einstellungen")));
    EXPECT_TRUE(germanMenus.contains(QStringLiteral("Bildschirm wählen")));
    const QStringList status = statusTexts(w);
    EXPECT_TRUE(status.at(0).startsWith(QStringLiteral("Zustand: "))) << qPrintable(status.at(0));
    EXPECT_EQ(status.at(1), QStringLiteral("Verbunden: –"));
    EXPECT_TRUE(status.at(2).startsWith(QStringLiteral("Konfigurationsprofil: "))) << qPrintable(status.at(2));
    EXPECT_EQ(status.at(3), QStringLiteral("Bildschirm: default"));

    // The configuration window opened now is German on every page.
    ConfigWindow *settings = r.openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Konfiguration"));
    EXPECT_EQ(settings->tabWidget()->tabText(0), QStringLiteral("Allgemein"));
    const QStringList germanSettings = shownTexts(settings);
    EXPECT_GT(germanSettings.size(), 200);
    EXPECT_TRUE(foundIn(germanSettings, file.english).isEmpty())
            << qPrintable(foundIn(germanSettings, file.english).join('|'));
    // Pictures to look at: the German main window and the configuration window's first pages.
    w.resize(1346, 700);
    w.show();
    EXPECT_TRUE(w.grab().save(testutil::artefactPath(QStringLiteral("mainwindow-de.png"))));
    settings->resize(1346, 700);
    for (int page : {0, 1, 5, 9}) {
        settings->tabWidget()->setCurrentIndex(page);
        EXPECT_TRUE(settings->grab().save(testutil::artefactPath(QStringLiteral("configwindow-de-%1.png").arg(page))));
    }
    r.closeSettings();

    // Back to English at once: menus and status bar; the next configuration window is English.
    english->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("File"); }, 30000));
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(german->isChecked());
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    EXPECT_EQ(menuTexts(w), englishMenus);
    EXPECT_EQ(statusTexts(w).at(3), QStringLiteral("Screen: default"));
    EXPECT_TRUE(statusTexts(w).at(0).startsWith(QStringLiteral("State: ")));
    settings = r.openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Configuration"));
    const QStringList englishSettings = shownTexts(settings);
    EXPECT_TRUE(foundIn(englishSettings, file.german).isEmpty())
            << qPrintable(foundIn(englishSettings, file.german).join('|'));
    r.closeSettings();

    // German once more, then a new start: it comes up German with its entry checked.
    german->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("Datei"); }, 30000));
    r.close();
    EXPECT_EQ(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    r.make();
    ASSERT_TRUE(
            testutil::waitUntil([&] { return r.window->menus().first()->title() == QLatin1String("Datei"); }, 30000));
    EXPECT_TRUE(languageEntry(*r.window, "de")->isChecked());
    // And English chosen there is what the start after it shows.
    languageEntry(*r.window, "en")->trigger();
    ASSERT_TRUE(
            testutil::waitUntil([&] { return r.window->menus().first()->title() == QLatin1String("File"); }, 30000));
    r.close();
    r.make();
    EXPECT_EQ(r.window->menus().first()->title(), QStringLiteral("File"));
    EXPECT_TRUE(languageEntry(*r.window, "en")->isChecked());
    QSettings().remove(QStringLiteral("language"));
}

// Every window of the program, as the operator opens it from the menus and as the engine's
// requests open it, shows the chosen language: after a start in German (windows the main window
// makes before the start language applies among them) and after Language > English. A text that
// has a translation of its own must never show in the other language's form.
TEST(OperatorLanguage, EveryWindowShowsTheLanguageOfTheStartAndOfAChange)
{
    const GermanFile file = readGermanFile();
    ASSERT_GT(file.english.size(), 1000) << KESTRIN_GERMAN_TS;
    EngineRig rig;
    // Connected to the simulator: the PID tuning menus list its kits, the settings show every page.
    ASSERT_TRUE(rig.connect());
    // The start's language, in the settings the rig's engine and window use.
    QSettings().setValue(QStringLiteral("language"), QStringLiteral("de"));
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow main(nullptr, rig.engine.get());
    qApp->installEventFilter(&main);
    programwindows::answerQuietly(main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.createPidManualTuningMenu(true);
    main.createPidAutoTuningMenu(true);

    const struct
    {
        const char *code;
        const char *fileMenu;       // the main window's first menu: the language has reached the windows
        const QSet<QString> &other; // the texts of the other language
    } rounds[] = {{"de", "Datei", file.english}, {"en", "File", file.german}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.code);
        QStringList wrong;
        int checked = 0;
        const programwindows::Check check = [&](QWidget *w, const QString &what) {
            ++checked;
            const QStringList found = foundIn(shownTexts(w) + menuAndHeaderTexts(w), round.other);
            if (!found.isEmpty())
                wrong << what + QStringLiteral(": ") + found.join(QLatin1Char('|'));
        };
        // The first round is the start's language: nothing is chosen. At a change, the windows
        // the program keeps for the whole run are open: they follow at once.
        QList<QPointer<QWidget>> kept;
        if (&round != &rounds[0]) {
            main.showWorkOffsets_SLOT();
            // The G-code editor the first round opened, kept hidden since.
            auto *editor = main.findChild<GCodeEditWindow *>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(editor, nullptr);
            editor->show();
            editor->searchDialog()->show();
            kept << main.workOffsetsWindow() << editor << editor->searchDialog();
            QAction *entry = languageEntry(main, round.code);
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return main.menus().first()->title() == QLatin1String(round.fileMenu); },
                                        30000));
        for (const QPointer<QWidget> &w : qAsConst(kept)) {
            ASSERT_TRUE(w && w->isVisible());
            check(w, QStringLiteral("open at the change: ") + QString::fromLatin1(w->metaObject()->className()));
        }
        for (const QPointer<QWidget> &w : qAsConst(kept)) {
            if (w)
                w->close();
        }
        check(&main, QStringLiteral("main window"));
        const QStringList menus = foundIn(menuTexts(main), round.other);
        if (!menus.isEmpty())
            wrong << QStringLiteral("main window menus: ") + menus.join(QLatin1Char('|'));
        programwindows::ModalCloser boxes(check);
        for (QAction *entry : programwindows::windowEntries(main)) {
            if (!entry->isEnabled())
                continue;
            programwindows::checkWhatOpens(
                    main, programwindows::entryName(entry), [&] { entry->trigger(); }, check);
            if (main.screenManager()->isEditMode())
                main.guiEditingCloseRequest_SLOT();
        }
        // Windows of the shortcuts and of the engine's and the screens' requests.
        programwindows::checkWhatOpens(
                main, QStringLiteral("counters graph"), [&] { main.showGraphDbg_SLOT(); }, check);
        programwindows::checkWhatOpens(
                main, QStringLiteral("tool table"),
                [] { Q_EMIT MainWindowDelegate::getInstance()->mainwindow_showToolTableWindow_SIG(); }, check);
        programwindows::checkWhatOpens(
                main, QStringLiteral("start from a line"), [&] { main.showSTMDialog_SLOT(true); }, check);
        programwindows::checkWhatOpens(
                main, QStringLiteral("messages"), [&] { main.warningMB(QStringLiteral("x"), QStringLiteral("y")); },
                check);
        programwindows::checkWhatOpens(
                main, QStringLiteral("planner test"), [&] { main.generatingTestPointsStarted_SLOT(TestType(2)); },
                check);
        programwindows::checkWhatOpens(
                main, QStringLiteral("controller log"), [&] { main.openLogReceiverWindow_SLOT(); }, check);
        EXPECT_GT(checked, 25);
        EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QLatin1Char('\n')));
    }
    if (MultiMessageBox *collector = main.messageCollector())
        collector->close();
    qApp->removeEventFilter(&main);
    QSettings().remove(QStringLiteral("language"));
}

TEST(OperatorLanguage, EnglishLeadsAFolderWithoutItsFileAndTakesEveryTranslationAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm")),
                            dir.filePath(QStringLiteral("Kestrin_de.qm"))));
    QMenu menu;
    LanguageMenu languages(&menu, dir.path());
    languages.build(QStringLiteral("de"));
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->data().toString(), QStringLiteral("en"));
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("English"));
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("Deutsch"));
    ASSERT_EQ(languages.currentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "Set screen"), QStringLiteral("Bildschirm wählen"));
    // Qt's own German comes along with the program's (scripts/install-deps.sh installs it).
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"))
            << "Qt's German translation missing from "
            << qPrintable(QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    menu.actions().at(0)->trigger();
    EXPECT_EQ(languages.currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(menu.actions().at(0)->isChecked());
    EXPECT_FALSE(menu.actions().at(1)->isChecked());
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "Set screen"), QStringLiteral("Set screen"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A start in English applies no file and checks its entry.
    QMenu again;
    LanguageMenu english(&again, dir.path());
    english.build(QStringLiteral("en"));
    EXPECT_EQ(english.currentLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(again.actions().at(0)->isChecked());
}

TEST(OperatorLanguage, TextsMadeOutsideTheirWindowsAreFoundInTheContextTheyAreLookedUpIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm")),
                            dir.filePath(QStringLiteral("Kestrin_de.qm"))));
    QMenu menu;
    LanguageMenu languages(&menu, dir.path());
    // The controller selection dialog is made before the start language applies: it follows.
    DeviceSelectionDialog selection(nullptr);
    languages.build(QStringLiteral("de"));
    ASSERT_EQ(languages.currentLanguage(), QStringLiteral("de"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(selection.windowTitle(), QStringLiteral("Auswahl der Bewegungssteuerung"));
    EXPECT_EQ(selection.findChild<QCheckBox *>(QStringLiteral("cbSetDefaultDevice"))->text(),
              QStringLiteral("Als Standardgerät setzen"));
    // Report texts built by a helper class in the main window's context, and an act error in the
    // QObject context.
    EXPECT_TRUE(ControllerReportTexts::connectionLostText(0, QTime(12, 0))
                        .contains(QStringLiteral("Zerbin/IP-Verbindung verloren!")));
    EXPECT_EQ(actErrorText(ActError::ActionNotIdle), QStringLiteral("Aktion ist nicht im Ruhezustand"));
    // The scope's stream-source names are the controller's terms and stay as they are.
    EXPECT_EQ(scopeDataSrcText(sdsMKitFollowingError), QStringLiteral("MKit Following Error"));
    // The firmware questions and the key page's refusal stay in English in every language: they
    // name versions, key sequences and functions.
    EXPECT_EQ(ControllerReportTexts::versionQuestionText(0),
              QStringLiteral("Device is in bootloader mode. Do you want to upload firmware version 3.406?"));
    EXPECT_EQ(
            ControllerReportTexts::versionQuestionText(0x330C),
            QStringLiteral("Current device firmware version is 3.312.\nDo you want to upload firmware version 3.406?"));
    EXPECT_EQ(DialogKeyControlConfigWidget::occupiedText(QKeySequence(Qt::Key_F4), KeyFunctionId("Jog", "A +")),
              QStringLiteral("Sequence: F4 is occupied by function A +"));
    menu.actions().at(0)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(selection.windowTitle(), QStringLiteral("Motion Controller Selection"));
}

TEST(OperatorLanguage, TextsKeptInEnglishStayEnglishInAGermanProgram)
{
    QSettings().remove(QStringLiteral("language"));
    LanguageWindow r;
    MainWindow &w = *r.window;
    QAction *german = languageEntry(w, "de");
    ASSERT_NE(german, nullptr);
    german->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("Datei"); }, 30000));
    const auto collected = [&] {
        QStringList texts;
        if (MultiMessageBox *box = w.messageCollector()) {
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
        }
        return texts.join(QLatin1Char('\n'));
    };

    // A close the engine could not do, and the objects debug file with the debugger off: title and
    // text in English; a machine warning next to them is titled in German.
    w.gcodeFileClosed_SLOT(false);
    const bool debuggerWasOn = ObjectsDebugger::isOn();
    ObjectsDebugger::setOn(false);
    w.action(QStringLiteral("actionMakeObjectsDebugFile"))->trigger();
    ObjectsDebugger::setOn(debuggerWasOn);
    w.warning_SLOT(QStringLiteral("spindle"));
    const QString texts = collected();
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Warning</b><br/>Can't close file"))) << qPrintable(texts);
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Info</b><br/>Objects Debugget is off."))) << qPrintable(texts);
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Warnung</b><br/>spindle"))) << qPrintable(texts);

    // The About window's framework line and the planner test dialog's title; the texts beside
    // them are German.
    const QStringList version = AboutWindow::versionText().split(QLatin1Char('\n'));
    ASSERT_EQ(version.size(), 3);
    EXPECT_TRUE(version.at(1).startsWith(QStringLiteral("Erstellt am: "))) << qPrintable(version.at(1));
    EXPECT_EQ(version.at(2), QStringLiteral("Framework version: %1.%2.%3")
                                     .arg(QT_VERSION_MAJOR)
                                     .arg(QT_VERSION_MINOR)
                                     .arg(QT_VERSION_PATCH));
    auto *tester = new TestStatusDialog(&w, r.rig.engine.get());
    EXPECT_EQ(tester->windowTitle(), QStringLiteral("Tester"));
    EXPECT_EQ(tester->findChild<QLabel *>(QStringLiteral("label_3"))->text(),
              QStringLiteral("Diagramme werden erzeugt "));
    tester->close();

    languageEntry(w, "en")->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("File"); }, 30000));
    QSettings().remove(QStringLiteral("language"));
}

// The profile selection lives for the whole program and is made at its start, in the language of
// then: after Language > Deutsch, Change Profile shows it German throughout (its title, buttons,
// check box, name field and list header; only the header was), and after English again English.
TEST(OperatorLanguage, TheProfileSelectionOfAProfileChangeIsInTheChosenLanguage)
{
    const GermanFile file = readGermanFile();
    QSettings().remove(QStringLiteral("language"));
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    LanguageWindow r;
    MainWindow &w = *r.window;
    std::unique_ptr<ProfilesDialog> dialog = makeProfileStart(&w, r.rig.engine.get());
    ASSERT_NE(dialog, nullptr);
    const auto texts = [&] {
        QStringList t = shownTexts(dialog.get());
        t << dialog->nameEdit()->placeholderText() << dialog->table()->horizontalHeaderItem(0)->text();
        return t;
    };
    const QStringList english = texts();
    EXPECT_TRUE(english.contains(QStringLiteral("Configuration Profile Selection"))) << qPrintable(english.join('|'));

    struct Round
    {
        const char *code;
        const char *fileMenu; // the main window's first menu: the change has reached the windows
        const char *title;
        const QSet<QString> &other; // the texts of the other language
    } rounds[] = {{"de", "Datei", "Auswahl des Konfigurationsprofils", file.english},
                  {"en", "File", "Configuration Profile Selection", file.german}};
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.code);
        QAction *entry = languageEntry(w, round.code);
        ASSERT_NE(entry, nullptr) << "no translation for " << round.code;
        entry->trigger();
        ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String(round.fileMenu); },
                                        30000));
        QCoreApplication::processEvents();
        w.showProfilesDialog_SLOT();
        ASSERT_TRUE(dialog->isVisible());
        const QStringList shown = texts();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(round.title));
        EXPECT_TRUE(foundIn(shown, round.other).isEmpty()) << qPrintable(foundIn(shown, round.other).join('|'));
        if (QLatin1String(round.code) == QLatin1String("de")) {
            EXPECT_NE(shown, english);
            EXPECT_TRUE(dialog->grab().save(testutil::artefactPath(QStringLiteral("profileselection-de.png"))));
        } else {
            EXPECT_EQ(shown, english);
        }
        dialog->hide();
    }
    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    QSettings().remove(QStringLiteral("language"));
}

// Every field of the main window's status bar keeps what it says through a change of language,
// in the new words, whatever the connection has come to: never connected, connected (the
// controller's name and serial number), the link lost with its status, disconnected; the state,
// the profile, the screen and a waiting Start's notice alike. The real window on the engine and
// its simulator; the reconnect prompt of the lost link is answered Abort.
TEST(StatusBarLanguage, EveryFieldSaysTheSameInTheNewWordsWhateverTheConnectionCameTo)
{
    ASSERT_TRUE(QFile::exists(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm"))));
    QSettings().remove(QStringLiteral("language"));
    LanguageWindow r;
    MainWindow &w = *r.window;
    StatusBarWidget *bar = w.statusBarWidget();
    QAction *german = languageEntry(w, "de");
    QAction *english = languageEntry(w, "en");
    ASSERT_NE(german, nullptr);
    ASSERT_NE(english, nullptr);
    // The prompts a lost link and a failed connect bring, answered Abort.
    QTimer prompts;
    prompts.setInterval(10);
    int abortedPrompts = 0;
    QObject::connect(&prompts, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->button(QMessageBox::Abort)) {
            ++abortedPrompts;
            box->button(QMessageBox::Abort)->click();
        }
    });
    prompts.start();
    QList<int> lostStatus;
    QObject receiver;
    QObject::connect(r.rig.engine.get(), &Engine::connectionLost_SIG, &receiver,
                     [&](UdpClientStatus status) { lostStatus << int(status); });

    Q_EMIT r.rig.engine->screenChanged_SIG(QStringLiteral("default"));
    ASSERT_TRUE(testutil::waitUntil([&] { return bar->screenText().endsWith(QLatin1String("default")); }, 30000));
    const QString screen = bar->screenText().mid(QStringLiteral("Screen: ").size());
    const QString profile = r.rig.engine->getProfileName();
    ASSERT_FALSE(profile.isEmpty());

    // The fields in English and in German: state, connection, profile, screen.
    const auto throughAChange = [&](const char *what, const QString &connectionEn, const QString &connectionDe) {
        SCOPED_TRACE(what);
        const QString state = engineStateName(r.rig.engine->getState());
        const QStringList en{QStringLiteral("State: ") + state, connectionEn,
                             QStringLiteral("Configuration Profile: ") + profile, QStringLiteral("Screen: ") + screen};
        const QStringList de{QStringLiteral("Zustand: ") + state, connectionDe,
                             QStringLiteral("Konfigurationsprofil: ") + profile,
                             QStringLiteral("Bildschirm: ") + screen};
        EXPECT_EQ(statusTexts(w), en);
        german->trigger();
        ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("Datei"); }, 30000));
        EXPECT_EQ(statusTexts(w), de);
        english->trigger();
        ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("File"); }, 30000));
        EXPECT_EQ(statusTexts(w), en);
    };

    throughAChange("never connected", QString::fromUtf8("Connected: –"), QString::fromUtf8("Verbunden: –"));

    ASSERT_TRUE(r.rig.connect());
    const ZerbinDescriptor controller = r.rig.facade()->getDeviceDescriptor();
    const QString model = controller._details.modelText();
    const QString serial = controller.serialNumberText();
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return bar->connectionText() == QStringLiteral("Connected device: %1, sn: %2").arg(model, serial); },
            30000))
            << qPrintable(bar->connectionText());
    throughAChange("connected", QStringLiteral("Connected device: %1, sn: %2").arg(model, serial),
                   QString::fromUtf8("Verbundenes Gerät: %1, SN: %2").arg(model, serial));

    // The link lost: the simulator stops answering.
    r.rig.engine->getSimulatorManager()->setSimulatorEnable(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return !lostStatus.isEmpty() && abortedPrompts == 1; }, 60000));
    const QString status = QString::fromLatin1(udpClientStatusName(lostStatus.last()));
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return bar->connectionText() == QStringLiteral("(connection lost/error: %1)").arg(status); }, 30000))
            << qPrintable(bar->connectionText());
    throughAChange("lost", QStringLiteral("(connection lost/error: %1)").arg(status),
                   QStringLiteral("(Verbindung verloren/Fehler: %1)").arg(status));

    r.rig.engine->getSimulatorManager()->setSimulatorEnable(true);
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const ZerbinSimulator *sim = r.rig.engine->getSimulatorManager()->getSimulator();
                return sim && sim->isBuilt();
            },
            30000));
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return bar->connectionText() == QStringLiteral("Disconnected"); }, 30000));
    throughAChange("disconnected", QStringLiteral("Disconnected"), QStringLiteral("Getrennt"));

    // A waiting Start's notice, beside the state.
    Q_EMIT r.rig.engine->startWaitChanged_SIG(int(Engine::StartWaitsForAfterRunStep));
    ASSERT_TRUE(bar->startWaitShown());
    EXPECT_EQ(bar->startWaitText(), QStringLiteral("Start waits for the last run's end macros - Stop cancels it"));
    german->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("Datei"); }, 30000));
    EXPECT_TRUE(bar->startWaitShown());
    EXPECT_EQ(bar->startWaitText(),
              QStringLiteral("Start wartet auf die Endmakros des letzten Laufs - Stop bricht ab"));
    EXPECT_EQ(bar->connectionText(), QStringLiteral("Getrennt"));
    Q_EMIT r.rig.engine->startWaitChanged_SIG(int(Engine::NoStartWait));
    EXPECT_FALSE(bar->startWaitShown());
    english->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.menus().first()->title() == QLatin1String("File"); }, 30000));
    EXPECT_FALSE(bar->startWaitShown());
    EXPECT_EQ(abortedPrompts, 1);
    QSettings().remove(QStringLiteral("language"));
}

TEST(StatusBarLanguage, TheAnnouncedScreenIsShownAgainAfterALanguageChange)
{
    EngineRig rig;
    StatusBarWidget bar(nullptr, rig.engine.get());
    bar.screenChanged_SLOT(QStringLiteral("lathe"));
    EXPECT_EQ(bar.screenText(), QStringLiteral("Screen: lathe"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.screenText(), QStringLiteral("Screen: lathe"));
}

TEST(OperatorLanguage, IOSignalEditorsShowGermanFunctionNamesWhileTheMachineKeepsTheStoredOnes)
{
    // Every function the operator can meet has its German name in the file; only "Potentiometer"
    // is the same word in both languages.
    const QList<QPair<QString, QString>> names = ioFunctionTranslations();
    ASSERT_EQ(names.size(), 43) << KESTRIN_GERMAN_TS;
    for (const auto &n : names) {
        EXPECT_FALSE(n.second.isEmpty()) << qPrintable(n.first);
        if (n.first != QLatin1String("Potentiometer")) {
            EXPECT_NE(n.first, n.second);
        }
    }

    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm")),
                            dir.filePath(QStringLiteral("Kestrin_de.qm"))));
    QMenu menu;
    LanguageMenu languages(&menu, dir.path());
    languages.build(QStringLiteral("de"));
    ASSERT_EQ(languages.currentLanguage(), QStringLiteral("de"));

    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    DeviceDelegat *device = rig.facade();
    // The window deletes itself when closed.
    QPointer<ConfigWindow> window = new ConfigWindow(nullptr, rig.engine.get());
    window->show();
    const auto editor = [&window](const char *name) -> IOSignalCfgWidget * {
        for (IOSignalCfgWidget *e : window->findChildren<IOSignalCfgWidget *>(QLatin1String(name))) {
            if (!e->title().isEmpty())
                return e;
        }
        return nullptr;
    };
    // The axis page's motion kit signals, in German machine-tool words.
    const struct
    {
        const char *editor;
        const char *german;
    } kit[] = {{"iocfgLimitP", "Endschalter++"},      {"iocfgLimitN", "Endschalter--"},
               {"iocfgHome", "Referenzschalter"},     {"iocfgServoIndex", "Nullimpuls"},
               {"iocfgServoAlarm", "Antriebsfehler"}, {"iocfgEnable", "Antriebsfreigabe"},
               {"iocfgServoReset", "Antriebs-Reset"}};
    for (const auto &k : kit) {
        IOSignalCfgWidget *e = editor(k.editor);
        ASSERT_NE(e, nullptr) << k.editor;
        EXPECT_EQ(e->title(), QString::fromUtf8(k.german)) << k.editor;
    }
    // No editor anywhere in the window keeps an English function name.
    QSet<QString> english;
    for (const auto &n : names) {
        if (n.first != n.second)
            english.insert(n.first);
    }
    int titled = 0;
    for (IOSignalCfgWidget *e : window->findChildren<IOSignalCfgWidget *>()) {
        QString title = e->title();
        if (title.isEmpty())
            continue;
        ++titled;
        title.remove(QRegularExpression(QStringLiteral(" \\[\\d+\\]$")));
        EXPECT_FALSE(english.contains(title)) << qPrintable(e->objectName()) << " " << qPrintable(title);
    }
    EXPECT_GT(titled, 10);
    IOSignalCfgWidget *limit = editor("iocfgLimitP");
    ASSERT_NE(limit, nullptr);
    // Pictures to look at: the axis signals and the editor with the longest German name, whose
    // caption must fit beside its boxes.
    IOSignalCfgWidget *longest = limit;
    for (IOSignalCfgWidget *e : window->findChildren<IOSignalCfgWidget *>()) {
        if (e->title().size() > longest->title().size())
            longest = e;
    }
    window->resize(1346, 700);
    for (IOSignalCfgWidget *shown : {limit, longest}) {
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(shown))
                    tabs->setCurrentIndex(i);
            }
        }
        QCoreApplication::processEvents();
        auto *caption = shown->findChild<QLabel *>(QStringLiteral("lbSigName"));
        EXPECT_GE(caption->width(), caption->sizeHint().width()) << qPrintable(shown->title());
        EXPECT_TRUE(window->grab().save(
                testutil::artefactPath(QStringLiteral("iosignals-de-%1.png").arg(shown == limit ? 0 : 1))));
    }

    // A pin chosen under the German caption goes out, and into the model, under the stored name.
    QSignalSpy sent(limit, &IOSignalCfgWidget::setIOSignal_SIG);
    auto *port = limit->findChild<QComboBox *>(QStringLiteral("cbPort"));
    ASSERT_NE(port, nullptr);
    ASSERT_GT(port->count(), 1);
    port->setCurrentIndex(1);
    ASSERT_EQ(sent.count(), 1);
    const auto signal = sent.at(0).at(0).value<IOSignalDescriptor>();
    EXPECT_EQ(signal.functionString(), QStringLiteral("Limit++;0"));
    EXPECT_TRUE(signal.toString().endsWith(QLatin1String("->Limit++;0"))) << qPrintable(signal.toString());
    EXPECT_EQ(IOSignalDescriptor(signal.toString()), signal);
    ASSERT_TRUE(testutil::waitUntil([&] { return device->getIOSignal(signal).isAssigned(); }, 30000));

    // Closing the window saves the profile: no German name reaches it.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    QString xml;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                xml = QString::fromUtf8(testutil::readFile(profileConfigPath()));
                return xml.contains(QLatin1String("motionKits"));
            },
            30000));
    for (const auto &n : names) {
        if (n.first != n.second) {
            EXPECT_FALSE(xml.contains(n.second)) << qPrintable(n.second);
        }
    }

    // In English the same editor shows the English name and the pin chosen in German.
    menu.actions().at(0)->trigger();
    ASSERT_EQ(languages.currentLanguage(), QStringLiteral("en"));
    window = new ConfigWindow(nullptr, rig.engine.get());
    window->show();
    limit = editor("iocfgLimitP");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->title(), QStringLiteral("Limit++"));
    EXPECT_EQ(editor("iocfgHome")->title(), QStringLiteral("Home"));
    EXPECT_EQ(limit->findChild<QComboBox *>(QStringLiteral("cbPort"))->currentIndex(), 1);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

namespace languagetest {

// The requests the windows send: every signal of the engine and of its device model that is
// emitted in the window's thread while counting (the models' own reports come from their
// threads and are left out).
class GuiThreadRequests : public QObject
{
    Q_OBJECT
public:
    void watch(QObject *o)
    {
        const QMetaMethod hit = metaObject()->method(metaObject()->indexOfSlot("hit()"));
        const QMetaObject *m = o->metaObject();
        for (int i = 0; i < m->methodCount(); ++i) {
            if (m->method(i).methodType() == QMetaMethod::Signal)
                QObject::connect(o, m->method(i), this, hit, Qt::DirectConnection);
        }
    }
    bool counting = false;
    QStringList seen;

public Q_SLOTS:
    void hit()
    {
        if (QThread::currentThread() != thread() || !counting)
            return;
        seen << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
    }
};

} // namespace languagetest

namespace {

// The engine on the shipped template's profile, read and connected to its simulator.
bool connectOnTemplate(EngineRig &rig)
{
    if (!QFile::remove(profileConfigPath())
        || !QFile::copy(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml")),
                        profileConfigPath()))
        return false;
    QFile::setPermissions(profileConfigPath(), QFile::ReadOwner | QFile::WriteOwner);
    const int configured = rig.rec.configured;
    Q_EMIT rig.engine->setConfigurationFromConfigXml_SIG();
    return testutil::waitUntil([&] { return rig.rec.configured > configured; }, 30000) && rig.connect();
}

// A main window of a German start on the connected template, as the operator has it.
struct GermanProgram
{
    GermanProgram()
    {
        QSettings().setValue(QStringLiteral("language"), QStringLiteral("de"));
        qRegisterMetaType<QList<QString>>("QList<QString>");
        connected = connectOnTemplate(rig);
        main = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        qApp->installEventFilter(main.get());
        programwindows::answerQuietly(*main);
        main->show();
        main->setEnabled(true);
        exposed = QTest::qWaitForWindowExposed(main.get());
    }
    ~GermanProgram()
    {
        // The screen editor ends as the operator ends it: otherwise its keys go on applying in
        // the next main window of the test program.
        if (QAction *closeEditor = main->findChild<QAction *>(QStringLiteral("actionCloseEdit_GUI"));
            closeEditor && closeEditor->isEnabled())
            closeEditor->trigger();
        for (QWidget *w : programwindows::openWindows(main.get()))
            w->close();
        if (MultiMessageBox *collector = main->messageCollector())
            collector->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qApp->removeEventFilter(main.get());
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings().remove(QStringLiteral("language"));
    }
    // Language > the entry of `code`; true once the main window shows it.
    bool choose(const char *code)
    {
        QAction *entry = languageEntry(*main, code);
        if (!entry)
            return false;
        entry->trigger();
        const QLatin1String fileMenu(QLatin1String(code) == QLatin1String("de") ? "Datei" : "File");
        return testutil::waitUntil([&] { return main->menus().first()->title() == fileMenu; }, 30000);
    }

    EngineRig rig;
    bool connected = false;
    bool exposed = false;
    std::unique_ptr<MainWindow> main;
};

int tabTitled(const QTabWidget *tabs, const QString &title)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title)
            return i;
    }
    return -1;
}

// The texts of the other language each window shows, "none" when none does.
QString otherLanguageIn(const QList<QPointer<QWidget>> &windows, const QSet<QString> &other)
{
    QStringList wrong;
    for (const QPointer<QWidget> &w : windows) {
        if (!w) {
            wrong << QStringLiteral("a window closed by the change");
            continue;
        }
        const QStringList found = foundIn(shownTexts(w) + menuAndHeaderTexts(w), other);
        if (!found.isEmpty())
            wrong << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ")
                             + found.join(QLatin1Char('|'));
    }
    return wrong.isEmpty() ? QStringLiteral("none") : wrong.join(QLatin1Char('\n'));
}

} // namespace

// Every window the menus, the shortcuts and the engine's requests open that can be open while the
// operator chooses another language (modeless, or modal to another window than the main one) is
// open at the change, after a German start on the shipped template: Language > English turns each
// of them English where it stands, Deutsch back German, without closing any. The windows modal to
// the main window block its Language menu: they are answered as they open and counted apart.
TEST(OperatorLanguage, EveryWindowOpenAtAChangeFollowsIt)
{
    const GermanFile file = readGermanFile();
    ASSERT_GT(file.english.size(), 1000) << KESTRIN_GERMAN_TS;
    GermanProgram p;
    ASSERT_TRUE(p.connected && p.exposed);
    MainWindow &main = *p.main;
    main.createPidManualTuningMenu(true);
    main.createPidAutoTuningMenu(true);

    QList<QPointer<QWidget>> open;
    QStringList modal;
    const auto collect = [&](const std::function<void()> &step) {
        const QList<QWidget *> before = programwindows::openWindows(&main);
        step();
        QTest::qWait(100);
        for (QWidget *w : programwindows::openWindows(&main)) {
            if (!before.contains(w))
                open << w;
        }
    };
    QList<QAction *> kitEntries, axisEntries;
    {
        programwindows::ModalCloser boxes([&](QWidget *w, const QString &what) {
            // A modal window in front of the main window: its Language menu cannot be reached.
            EXPECT_TRUE(w->windowModality() == Qt::ApplicationModal
                        || (w->windowModality() == Qt::WindowModal && w->parentWidget()
                            && w->parentWidget()->window() == &main))
                    << qPrintable(what);
            modal << what;
        });
        for (QAction *entry : programwindows::windowEntries(main)) {
            if (!entry->isEnabled())
                continue;
            // The tuning windows are one at a time: a kit's and an axis's, each in a round of
            // its own below.
            if (entry->data().canConvert<MotionKitDescriptor>()) {
                kitEntries << entry;
                continue;
            }
            if (QMenu *autoMenu = main.findChild<QMenu *>(QStringLiteral("menuPidAutoTuning"));
                autoMenu && autoMenu->actions().contains(entry)) {
                axisEntries << entry;
                continue;
            }
            collect([&] { entry->trigger(); });
        }
        collect([&] { main.showGraphDbg_SLOT(); });
        collect([&] { main.openLogReceiverWindow_SLOT(); });
        collect([&] { main.warningMB(QStringLiteral("x"), QStringLiteral("y")); });
        collect([&] { main.loadingGCodeFileStarted_SLOT(false); });
    }
    ASSERT_FALSE(kitEntries.isEmpty());
    ASSERT_FALSE(axisEntries.isEmpty());
    const auto classes = [](const QList<QPointer<QWidget>> &windows) {
        QStringList names;
        for (const QPointer<QWidget> &w : windows)
            names << (w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("-"));
        return names;
    };
    for (const char *name :
         {"ConfigWindow", "BackupDialog", "ScreensDialog", "EditGuiDialog", "OffsetsConfigWidget", "ScriptEditWindow",
          "DiagnosticWindow", "DebugConsoleWindow", "ParamsDialog", "ActDialog", "TimersDbgDialog", "AboutWindow",
          "DiagGraph", "ZerbinLogReceiverWindow", "MultiMessageBox", "LoadGCodeStatusDialog", "GCodeEditWindow"}) {
        EXPECT_TRUE(classes(open).contains(QLatin1String(name)))
                << name << " not open: " << qPrintable(classes(open).join(' '));
    }

    // The windows opened one at a time, each open through a pair of changes of its own: a kit's
    // tuning window and an axis's from the menus, and two from settings pages, which hold what the
    // operator typed and chose there. The settings window waits for a window of its pages: it
    // follows once that has closed.
    ConfigWindow *settings = nullptr;
    for (const QPointer<QWidget> &w : qAsConst(open)) {
        if (auto *c = qobject_cast<ConfigWindow *>(w.data()))
            settings = c;
    }
    ASSERT_NE(settings, nullptr);
    const auto settingsPage = [&](const char *title) -> QWidget * {
        const int tab = tabTitled(settings->tabWidget(), QString::fromUtf8(title));
        if (tab < 0)
            return nullptr;
        settings->tabWidget()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        return settings->pages().value(tab);
    };
    const auto comboTexts = [](QWidget *w) {
        QStringList texts;
        for (QComboBox *combo : w->findChildren<QComboBox *>()) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        return texts;
    };
    struct Round
    {
        QString name;
        // Opens the window; returns the settings page it opened from, null for none.
        std::function<QWidget *()> open;
        // Gives the window opened what the operator types and chooses; empty for one that
        // holds nothing of the operator's.
        std::function<void(QWidget *)> edit;
        // What of it the window lost, and its choices shown in the other language: empty when none.
        std::function<QString(QWidget *, const QSet<QString> &other)> lost;
    };
    std::vector<Round> rounds;
    for (QAction *tuning : {kitEntries.first(), axisEntries.first()})
        rounds.push_back({programwindows::entryName(tuning),
                          [tuning]() -> QWidget * {
                              tuning->trigger();
                              return nullptr;
                          },
                          {},
                          {}});
    // The settings window makes its pages again at each change: each is looked up as it opens.
    rounds.push_back({QStringLiteral("Python action editor"),
                      [&]() -> QWidget * {
                          QWidget *actionsPage = settingsPage("Python-Aktionen");
                          if (!actionsPage)
                              return nullptr;
                          auto *view = actionsPage->findChild<QListView *>(QStringLiteral("actionsView"));
                          if (view->model()->rowCount() == 0) {
                              actionsPage->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
                              testutil::waitUntil([&] { return view->model()->rowCount() > 0; }, 30000);
                          }
                          view->setCurrentIndex(view->model()->index(0, 0));
                          QCoreApplication::processEvents();
                          actionsPage->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
                          return actionsPage;
                      },
                      [](QWidget *w) {
                          auto *name = w->findChild<QLineEdit *>(QStringLiteral("leName"));
                          name->selectAll();
                          QTest::keyClicks(name, QStringLiteral("kept"));
                          w->findChild<QComboBox *>(QStringLiteral("cbActions"))->setCurrentIndex(10);
                          w->findChild<QComboBox *>(QStringLiteral("cbParamChange"))->setCurrentIndex(3);
                      },
                      [&](QWidget *w, const QSet<QString> &other) {
                          QStringList lost;
                          auto *dialog = qobject_cast<PyActionEditDialog *>(w);
                          if (w->findChild<QLineEdit *>(QStringLiteral("leName"))->text() != QLatin1String("kept"))
                              lost << QStringLiteral("the typed name");
                          auto *kinds = w->findChild<QComboBox *>(QStringLiteral("cbActions"));
                          if (kinds->count() != 14 || kinds->currentIndex() != 10)
                              lost << QStringLiteral("the chosen kind");
                          if (w->findChild<QComboBox *>(QStringLiteral("cbParamChange"))->currentIndex() != 3)
                              lost << QStringLiteral("the chosen change");
                          if (!dialog || dialog->workingCopy()->getName() != QLatin1String("kept")
                              || dialog->workingCopy()->getActionType() != PYTHON_ACTION_TYPE::PARAM_CHANGE
                              || int(dialog->workingCopy()->getParamChange()) != 3)
                              lost << QStringLiteral("the working copy");
                          lost << foundIn(comboTexts(w), other);
                          return lost.join(QLatin1Char('|'));
                      }});
    rounds.push_back({QStringLiteral("motor tuning"),
                      [&]() -> QWidget * {
                          settingsPage("Module");
                          const QList<MkConfWidget *> kits = settings->findChildren<MkConfWidget *>();
                          if (kits.isEmpty())
                              return nullptr;
                          kits.first()->findChild<QPushButton *>(QStringLiteral("motortuningB"))->click();
                          return kits.first();
                      },
                      [](QWidget *w) {
                          auto *velocity = w->findChild<QLineEdit *>(QStringLiteral("edVelocity"));
                          velocity->selectAll();
                          QTest::keyClicks(velocity, QStringLiteral("123"));
                      },
                      [](QWidget *w, const QSet<QString> &) {
                          auto *velocity = w->findChild<QLineEdit *>(QStringLiteral("edVelocity"));
                          return velocity->text() == QLatin1String("123") && velocity->isModified()
                                         ? QString()
                                         : QStringLiteral("the typed velocity: ") + velocity->text();
                      }});
    for (const Round &round : rounds) {
        SCOPED_TRACE(qPrintable(round.name));
        QList<QPointer<QWidget>> shown = open;
        const QList<QWidget *> before = programwindows::openWindows(&main);
        const QPointer<QWidget> settingsPageOf = round.open();
        QTest::qWait(100);
        for (QWidget *w : programwindows::openWindows(&main)) {
            if (!before.contains(w))
                shown << w;
        }
        ASSERT_EQ(shown.size(), open.size() + 1);
        const QPointer<QWidget> window = shown.last();
        if (round.edit)
            round.edit(window);
        const bool ofSettings = !settingsPageOf.isNull();
        QList<QPointer<QWidget>> following = shown;
        if (ofSettings)
            following.removeAll(QPointer<QWidget>(settings));
        for (const auto &change : {std::make_pair("en", &file.german), std::make_pair("de", &file.english)}) {
            SCOPED_TRACE(change.first);
            ASSERT_TRUE(p.choose(change.first));
            EXPECT_TRUE(testutil::waitUntil(
                    [&] { return otherLanguageIn(following, *change.second) == QLatin1String("none"); }, 30000))
                    << qPrintable(otherLanguageIn(following, *change.second));
            for (const QPointer<QWidget> &w : qAsConst(shown))
                ASSERT_TRUE(w && w->isVisible());
            if (round.lost) {
                EXPECT_EQ(round.lost(window, *change.second), QString());
            }
            if (ofSettings) {
                EXPECT_FALSE(settingsPageOf.isNull()) << "the page of the open window made again";
            }
            if (round.name == programwindows::entryName(kitEntries.first())
                && QLatin1String(change.first) == QLatin1String("en")) {
                for (const QPointer<QWidget> &w : qAsConst(shown)) {
                    const QLatin1String name(w->metaObject()->className());
                    if (name == QLatin1String("ConfigWindow") || name == QLatin1String("DiagnosticWindow")) {
                        EXPECT_TRUE(w->grab().save(
                                testutil::artefactPath(QStringLiteral("language-open-%1-en.png").arg(name))));
                    }
                }
            }
        }
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The settings window, waiting while the window of its page was open, is made again now.
        if (ofSettings) {
            EXPECT_TRUE(testutil::waitUntil([&] { return settingsPageOf.isNull(); }, 30000));
            EXPECT_EQ(otherLanguageIn({settings}, file.english), QStringLiteral("none"));
        }
    }
}

namespace {

// Configuration > Settings of the main window, shown; null when it did not open.
ConfigWindow *openSettings(MainWindow &main)
{
    QAction *entry = main.findChild<QAction *>(QStringLiteral("actionSettings"));
    if (!entry)
        return nullptr;
    entry->trigger();
    ConfigWindow *w = main.findChild<ConfigWindow *>();
    return w && testutil::waitUntil([&] { return w->isVisible(); }, 30000) ? w : nullptr;
}

QString profileText()
{
    QFile f(profileConfigPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The settings window open at a change of language is made again in the new language where it
// stood: the same tab, axis, scroll and size, the focus in the same field, and a value typed there
// and not yet confirmed still in it, unconfirmed, so that its Return takes it as before. A value
// confirmed before stays. Nothing is sent to the engine or the device as the old pages go, and
// the profile is not written.
TEST(OperatorLanguage, TheSettingsWindowOpenAtAChangeIsMadeAgainWhereItStoodAndSendsNothing)
{
    const GermanFile file = readGermanFile();
    GermanProgram p;
    ASSERT_TRUE(p.connected && p.exposed);
    DeviceDelegat *device = p.rig.facade();
    ConfigWindow *w = openSettings(*p.main);
    ASSERT_NE(w, nullptr);
    const auto axes = [&] {
        return w->findChild<AxesConfWidget *>();
    };
    ASSERT_TRUE(testutil::waitUntil([&] { return axes() && axes()->axisPages().size() == 12; }, 30000));
    // Smaller than the page: it scrolls.
    w->resize(760, 480);
    const int axesTab = tabTitled(w->tabWidget(), QStringLiteral("Achsen"));
    ASSERT_GE(axesTab, 0);
    w->tabWidget()->setCurrentIndex(axesTab);
    axes()->findChild<QTabWidget *>()->setCurrentIndex(1);
    w->activateWindow();
    QCoreApplication::processEvents();
    QScrollBar *bar = qobject_cast<QScrollArea *>(w->tabWidget()->widget(axesTab))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const QSize size = w->size();

    QPointer<AxisConfigWidget> y = axes()->axisPages().value(1);
    auto *offset = y->findChild<QLineEdit *>(QStringLiteral("edHomeOffset"));
    auto *speed = y->findChild<QLineEdit *>(QStringLiteral("edHomingSpeed"));
    ASSERT_TRUE(offset && speed);
    const QString speedBefore = speed->text();
    // Confirmed with Return.
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("3"));
    QTest::keyClick(offset, Qt::Key_Return);
    ASSERT_TRUE(testutil::waitUntil([&] { return device->getAxisHomeOffset(1) == 3.0; }, 30000));
    // Typed, the cursor still in the field.
    speed->setFocus();
    speed->selectAll();
    QTest::keyClicks(speed, QStringLiteral("12"));
    ASSERT_TRUE(speed->isModified());
    ASSERT_EQ(w->focusWidget(), speed);
    const double speedHeld = device->getAxisHomingSpeed(1);
    const QString profile = profileText();

    languagetest::GuiThreadRequests requests;
    requests.watch(p.rig.engine.get());
    requests.watch(device);
    requests.counting = true;
    ASSERT_TRUE(p.choose("en"));
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return y.isNull() && w->tabWidget()->tabText(axesTab) == QLatin1String("Axes"); }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    requests.counting = false;
    EXPECT_EQ(requests.seen, QStringList()) << "sent as the pages were made again";
    EXPECT_EQ(device->getAxisHomingSpeed(1), speedHeld);
    EXPECT_EQ(profileText(), profile);

    EXPECT_EQ(w->tabWidget()->currentIndex(), axesTab);
    EXPECT_EQ(axes()->findChild<QTabWidget *>()->currentIndex(), 1);
    EXPECT_EQ(w->size(), size);
    bar = qobject_cast<QScrollArea *>(w->tabWidget()->widget(axesTab))->verticalScrollBar();
    EXPECT_TRUE(testutil::waitUntil([&] { return bar->value() == scrolled; }, 30000))
            << bar->value() << " of " << scrolled;
    y = axes()->axisPages().value(1);
    offset = y->findChild<QLineEdit *>(QStringLiteral("edHomeOffset"));
    speed = y->findChild<QLineEdit *>(QStringLiteral("edHomingSpeed"));
    EXPECT_EQ(offset->text(), QStringLiteral("3.000"));
    EXPECT_EQ(speed->text(), QStringLiteral("12"));
    EXPECT_TRUE(speed->isModified());
    EXPECT_EQ(w->focusWidget(), speed);
    EXPECT_EQ(otherLanguageIn({w}, file.german), QStringLiteral("none"));
    // Nothing was lost, nothing to say.
    EXPECT_EQ(w->findChild<QMessageBox *>(QStringLiteral("editsNotTaken")), nullptr);
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("settings-axes-after-a-change-en.png"))));

    // The carried edit is confirmed as before.
    QTest::keyClick(speed, Qt::Key_Return);
    EXPECT_TRUE(testutil::waitUntil([&] { return device->getAxisHomingSpeed(1) == 12.0; }, 30000))
            << device->getAxisHomingSpeed(1) << " (was " << qPrintable(speedBefore) << ")";

    ASSERT_TRUE(p.choose("de"));
    EXPECT_TRUE(
            testutil::waitUntil([&] { return w->tabWidget()->tabText(axesTab) == QLatin1String("Achsen"); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return otherLanguageIn({w}, file.english) == QLatin1String("none"); }, 30000))
            << qPrintable(otherLanguageIn({w}, file.english));
}

// A question open in a settings page (its exec, the page's work waiting below it) when the
// language changes: the page stays until the question is answered, the answer is carried out by
// it, and only then is the window made again in the new language.
TEST(OperatorLanguage, AQuestionOpenInASettingsPageAtAChangeKeepsItsPageUntilAnswered)
{
    const GermanFile file = readGermanFile();
    GermanProgram p;
    ASSERT_TRUE(p.connected && p.exposed);
    ConfigWindow *w = openSettings(*p.main);
    ASSERT_NE(w, nullptr);
    const int mpgTab = tabTitled(w->tabWidget(), QStringLiteral("Handrad"));
    ASSERT_GE(mpgTab, 0);
    w->tabWidget()->setCurrentIndex(mpgTab);
    QPointer<QWidget> page = w->pages().value(mpgTab);
    ASSERT_TRUE(page);
    auto *defaults = page->findChild<QPushButton *>(QStringLiteral("btnMPGDefaults"));
    ASSERT_NE(defaults, nullptr);
    // The handwheel on, as the operator switches it on before asking for its defaults.
    if (!defaults->isEnabled())
        page->findChild<QCheckBox *>(QStringLiteral("cbZerbinMPGEnable"))->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return defaults->isEnabled(); }, 30000));

    languagetest::GuiThreadRequests requests;
    requests.watch(p.rig.facade());
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(p.choose("en"));
        // The change has reached the settings window; its rebuild waits for the question.
        QTest::qWait(300);
        EXPECT_FALSE(page.isNull());
        EXPECT_EQ(w->tabWidget()->tabText(mpgTab), QStringLiteral("Handrad"));
        requests.counting = true;
        question->button(QMessageBox::Yes)->click();
        answered = true;
    });
    defaults->click();
    requests.counting = false;
    EXPECT_TRUE(answered);
    // The page that asked carried the answer out.
    EXPECT_TRUE(requests.seen.contains(QStringLiteral("setIOSignal_SIG"))) << qPrintable(requests.seen.join(' '));
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return page.isNull() && w->tabWidget()->tabText(mpgTab) == QLatin1String("MPG"); }, 30000));
    EXPECT_EQ(w->tabWidget()->currentIndex(), mpgTab);
    EXPECT_TRUE(testutil::waitUntil([&] { return otherLanguageIn({w}, file.german) == QLatin1String("none"); }, 30000))
            << qPrintable(otherLanguageIn({w}, file.german));
}

#include "test_language.moc"
