#pragma once

#include "screen/colorcarriers.h"
#include "screen/outsideexecutor.h"
#include "screen/screenopenguard.h"
#include "screen/sheetpictures.h"
#include "screen/storedpicture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class BoxLayout;
class Engine;
class QWidget;

// Owns the operator screen: builds it from its folder in announced steps (file, colours,
// widgets, styles, rendering, screen module), hosts its root layout in the main window, saves it,
// saves it under another name, changes the root layout's kind and publishes dynamic properties
// (machine state, dark theme) on every widget for the style sheets. GUI thread only.
//
// Hosting: the manager is constructed with the host window. Whenever a new root layout is in
// place it calls installRoot (by default: QMainWindow::setCentralWidget when the host is a main
// window, else the root fills the host) and emits rootChanged_SIG; screenWidget() returns the
// shown root. A set-up begins with setScreenStarted_SIG and ends with setScreenFinished_SIG.
class ScreenManager : public QObject
{
    Q_OBJECT
public:
    // engine may be null (tests of the screen alone); the screen name then comes from the data
    // paths' current screen name.
    ScreenManager(QWidget *host, Engine *engine, QObject *parent = nullptr);
    ~ScreenManager() override;

    // The screen set-up sequence. A request made while a set-up runs is run once after it.
    void executeScreen(bool force);
    void reload();
    // The screen name in use: the engine's (or the data paths') when it meets the name rule,
    // else "default".
    QString screenName() const;
    // The screen shown: while the screen is edited, the one being edited (another screen
    // announced meanwhile waits for the end of editing), else screenName().
    QString shownScreenName() const;
    // The screen whose widgets are on display (empty before the first set-up that built one): a
    // screen that did not build leaves the one that was shown.
    QString screenOnDisplay() const { return rootScreen; }

    void openGuiMode();
    bool closeGuiMode(bool force);
    bool isEditMode() const;
    BoxLayout *rootLayout() const;
    QWidget *screenWidget() const;
    // The screen's E-stop buttons: its push and tool buttons whose press, release or click
    // switches between E-stop and Idle, whatever their ids and texts.
    QList<QWidget *> estopButtons() const;
    void closeEditor();
    bool saveScreen(const QString &name);
    void setProperty(const QByteArray &name, const QVariant &value);
    QString getStyleSheet() const { return styleSheet; }
    QString getLoadedScreenPath() const { return loadedScreenPath; }
    ColorCarriers &getColorCarriers() { return colorCarriers; }
    OutsideExecutor &getExecutor() { return executor; }

    // The operator's answers; replaced by tests. ask returns QMessageBox::StandardButton.
    std::function<int(const QString &title, const QString &text, int buttons)> ask;
    std::function<void(const QString &title, const QString &text)> warn;
    std::function<void(QWidget *root)> installRoot;
    // A style sheet file's text as Qt is given it: read in the encoding its byte-order mark says
    // (past the mark), else as Latin-1, up to a NUL.
    static QString styleSheetText(const QByteArray &bytes);

    static bool isDefaultScreenName(const QString &name);
    // Style sheets of a folder: "*.css" files, sorted by name ignoring case.
    static QStringList cssFiles(const QString &folder);
    // Appends each widget's own "css" (its "#id" made an attribute selector) depth first; bytes,
    // when given, grows by the size of each sheet as the file writes it (UTF-8).
    static void collectWidgetCss(const QJsonObject &widget, QString &out, qint64 *bytes = nullptr);
    // The widgets a screen description builds (every widget object of its tree).
    static int countWidgets(const QJsonObject &widget);
    // How many widgets are built between two turns of the event loop during a screen's build.
    static constexpr int kWidgetsBetweenEvents = 200;
    // The most widgets a screen file may describe: far above any real screen (the default one
    // has 48), few enough that the build ends within seconds. A larger file is refused unbuilt, and
    // a save does not write one.
    static constexpr int kMaxScreenWidgets = 5000;
    // The style sheets of a set-up together (the shared files, the screen's files and its widgets'
    // own "css", each counted as its file holds it): parsing them and matching every widget against
    // their rules grows with both.
    static constexpr qint64 kMaxStyleSheetsBytes = qint64(4) << 20;

Q_SIGNALS:
    void focusOnWidget_SIG();
    void guiEditingFinished_SIG();
    void closeRequest_SIG();
    void showScriptEditor_SIG(QString path);
    void setScreenStarted_SIG();
    void loadGuiFileFinished_SIG();
    void setGuiColorsFinished_SIG();
    void creatingGuiWidgetsAndLayoutsFinished_SIG();
    // While the widgets are built: how many of the screen's are made (every
    // kWidgetsBetweenEvents and once at the end).
    void creatingGuiWidgetsProgress_SIG(int built, int total);
    void setGuiStylesFinished_SIG();
    void renderGuiFinished_SIG();
    void updateGuiPycFinished_SIG();
    void setScreenFinished_SIG();
    void rootChanged_SIG(QWidget *root);
    // A screen file that could not be loaded: the file, the reason and what is shown instead, in
    // one text for the operator (the main window shows it with its messages), emitted once per
    // set-up after the rendering step; a style sheet refused unread, in the colour step; the
    // pictures refused over their limit, in the widgets step; the widgets' own style sheets left
    // out over the limit, in the style step; a rule of a style sheet left out for the picture it
    // names (or for what it gives through qproperty-styleSheet), in the colour step (files), the
    // style step (the widgets' own sheets), a save, or when a script gives a widget its sheet.
    void screenLoadFailed_SIG(QString text);
    // Requests to the engine when it exists (queued to its thread).
    void setScreenRequest_SIG(QString name);

public Q_SLOTS:
    void saveScreen_SLOT();
    void screenChanged_SLOT(QString name);
    void changeLayout_SLOT(int kind, bool fromHistory);
    void saveAsScreen_SLOT(QString name);
    void focusOnWidget_SLOT();

private:
    void runSetUp(bool force);
    bool readScreenFile(QJsonDocument &doc, bool force);
    void fallBackToDefaultScreen();
    // False when the document built no screen (an unknown type, a root that is no layout).
    // The stored pictures take from the set-up's picture budget, which must be in force.
    bool loadScreen(const QJsonDocument &doc, const storedpicture::ScreenBudget &pictures);
    // Keeps the failure of this set-up for announceLoadFailure.
    void reportLoadFailure(const QString &path, const QString &reason);
    // Says which widgets' pictures a build refused over the pictures' limit.
    void reportRefusedPictures(const QStringList &ids);
    void announceLoadFailure(const QString &outcome);
    void createEmptyRoot();
    void replaceRoot(BoxLayout *newRoot);
    void setGuiColors();
    void setGuiStyles(const QJsonDocument &doc);
    // The style-sheet files of a set-up, one after the other (each after an empty line, as Qt
    // receives them joined), up to kMaxStyleSheetsBytes together; with report, a file refused
    // unread (not a regular file, larger than the limit alone or with the files before it) is
    // announced by screenLoadFailed_SIG. names receives the name of each for the operator, bytes
    // the size of the files read.
    QStringList styleFiles(bool report, QStringList *names, qint64 *bytes = nullptr);
    // Says each rule of a sheet left out for its picture; sheets names the pieces of the sheet
    // for the operator.
    void reportRefusedSheetPictures(const QStringList &sheets, const QList<SheetPictures::Refusal> &refusals);
    // The style sheet a script gives a widget (its "styleSheet" attribute), checked as the
    // screen's sheets are; what it leaves out is said.
    void applyScriptStyleSheet(QWidget *w, const QString &sheet);
    void applyPropertiesToRoot();
    void render();
    void processEvents();

    Engine *engine = nullptr;
    bool closing = false;
    QString loadedScreenPath;
    OutsideExecutor executor;
    ColorCarriers colorCarriers;
    int mainLayoutType = 0;
    QPointer<BoxLayout> root;
    // The screen still on display after a build whose outermost widget was no layout left no
    // root: it goes when the next root takes its place.
    QPointer<BoxLayout> rootless;
    QJsonObject savedScreenJson;
    // The screen edit mode was opened on, and a screen announced while it is edited.
    QString editedScreen;
    QString deferredScreen;
    // The default screen, set up in place of a screen that did not load, until the engine (asked
    // to take it) announces a screen again.
    QString fallbackScreen;
    QString rootScreen;
    QPointer<QWidget> mainWindow;
    QString styleSheet;
    // The pictures the style sheets name, checked for each set-up and for every sheet given to
    // Qt until the next (a save's, a script's).
    SheetPictures sheetPictures;
    // Under the checks: nothing the window's thread opens by name blocks or decodes past the
    // screen's budget, whichever way Qt was told the name (installed while the manager lives).
    ScreenOpenGuard openGuard;
    QMap<QByteArray, QVariant> properties;
    // Whether the root was built from a screen file (not the empty stand-in of the start or of
    // a fall-back).
    bool rootFromFile = false;
    QString pendingFailure;
    bool settingUp = false;
    bool pendingSetUp = false;
    bool pendingForce = false;
};
