#pragma once

#include "screen/colorcarriers.h"
#include "screen/outsideexecutor.h"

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

    void openGuiMode();
    bool closeGuiMode(bool force);
    bool isEditMode() const;
    BoxLayout *rootLayout() const;
    QWidget *screenWidget() const;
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

    static bool isDefaultScreenName(const QString &name);
    // Style sheets of a folder: "*.css" files, sorted by name ignoring case.
    static QStringList cssFiles(const QString &folder);
    // Appends each widget's own "css" (its "#id" made an attribute selector) depth first.
    static void collectWidgetCss(const QJsonObject &widget, QString &out);

Q_SIGNALS:
    void focusOnWidget_SIG();
    void guiEditingFinished_SIG();
    void closeRequest_SIG();
    void showScriptEditor_SIG(QString path);
    void setScreenStarted_SIG();
    void loadGuiFileFinished_SIG();
    void setGuiColorsFinished_SIG();
    void creatingGuiWidgetsAndLayoutsFinished_SIG();
    void setGuiStylesFinished_SIG();
    void renderGuiFinished_SIG();
    void updateGuiPycFinished_SIG();
    void setScreenFinished_SIG();
    void rootChanged_SIG(QWidget *root);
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
    void loadScreen(const QJsonDocument &doc);
    void createEmptyRoot();
    void replaceRoot(BoxLayout *newRoot);
    void setGuiColors();
    void setGuiStyles(const QJsonDocument &doc);
    QString styleFilesText() const;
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
    QJsonObject savedScreenJson;
    // The screen edit mode was opened on, and a screen announced while it is edited.
    QString editedScreen;
    QString deferredScreen;
    QPointer<QWidget> mainWindow;
    QString styleSheet;
    QMap<QByteArray, QVariant> properties;
    bool settingUp = false;
    bool pendingSetUp = false;
    bool pendingForce = false;
};
