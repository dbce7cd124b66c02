#include "screen/screenmanager.h"
#include "screen/screenmanagerkeytarget.h"

#include "base/act.h"
#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"
#include "engine/engine.h"
#include "outside/outsidemanager.h"
#include "screen/copybudget.h"
#include "screen/formboxlayout.h"
#include "screen/freeboxlayout.h"
#include "screen/gridboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/lineboxlayout.h"
#include "screen/pushbutton.h"
#include "screen/screenlog.h"
#include "screen/storedpicture.h"
#include "screen/toolbutton.h"
#include "screen/widgetfactory.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>
#include <QVBoxLayout>

namespace {

bool nameFollowsRule(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^[_a-zA-Z0-9-]+$"));
    return rule.match(name).hasMatch();
}

BoxLayout *newLayoutOfKind(int kind, QWidget *parent)
{
    switch (kind) {
    case FreeLayoutKind:
        return new FreeBoxLayout(parent);
    case HorizontalLayoutKind:
        return new HBoxLayout(parent);
    case VerticalLayoutKind:
        return new VBoxLayout(parent);
    case GridLayoutKind:
        return new GridBoxLayout(parent);
    case FormLayoutKind:
        return new FormBoxLayout(parent);
    default:
        return nullptr;
    }
}

// Whether Qt's work for the widget is work for the screen whose outermost widget is screen: the
// widget is that one, one inside it, or one that holds it (the host, the window), whose layout and
// painting reach into the screen's widgets. Another window (a dialog, a popup) is not the screen's.
bool worksForScreen(const QWidget *screen, const QWidget *widget)
{
    return screen && widget && (screen == widget || screen->isAncestorOf(widget) || widget->isAncestorOf(screen));
}

QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

} // namespace

ScreenManager::ScreenManager(QWidget *host, Engine *e, QObject *parent) : QObject(parent), engine(e), mainWindow(host)
{
    ask = [](const QString &title, const QString &text, int buttons) {
        return static_cast<int>(QMessageBox::warning(nullptr, title, text, QMessageBox::StandardButtons(buttons)));
    };
    warn = [this](const QString &title, const QString &text) {
        QMessageBox::warning(mainWindow, title, text, QMessageBox::Ok);
    };
    installRoot = [this](QWidget *r) {
        if (!mainWindow || !r)
            return;
        if (auto *mw = qobject_cast<QMainWindow *>(mainWindow.data())) {
            mw->setCentralWidget(r);
            return;
        }
        QLayout *layout = mainWindow->layout();
        if (layout && layout->indexOf(r) >= 0)
            return;
        if (!layout) {
            layout = new QVBoxLayout(mainWindow);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        r->setParent(mainWindow);
        layout->addWidget(r);
        r->show();
    };
    auto *first = new FreeBoxLayout(mainWindow);
    first->initJson();
    first->setEditMode(false);
    root = first;
    sheetPictures.setScreen(first);
    mainLayoutType = FreeLayoutKind;
    installRoot(first);
    OutsideManager &outside = OutsideManager::getInstance();
    outside.setInitialized(true);
    executor.setOutsideManager(&outside);
    executor.applyStyleSheet = [this](QWidget *w, const QString &sheet) {
        applyScriptStyleSheet(w, sheet);
    };
    // A picture a widget's text names, left out, is said as the style sheets' are; so are a size
    // and a font a script gives, and a text's, that reach Qt bounded.
    sheetPictures.tell = [this](const QString &message) {
        Q_EMIT screenLoadFailed_SIG(message);
    };
    executor.tell = [this](const QString &message) {
        Q_EMIT screenLoadFailed_SIG(message);
    };
    openGuard.screenPixels = [this] {
        return ScreenCopyBudget::screenPixels(root);
    };
    openGuard.copiesFolder = [this] {
        return sheetPictures.copiesFolder();
    };
    openGuard.isScreenWidget = [this](const QWidget *widget) {
        return worksForScreen(root, widget) || worksForScreen(rootless, widget);
    };
    const QPointer<ScreenManager> self(this);
    openGuard.tell = [self](const QString &message) {
        if (self)
            Q_EMIT self->screenLoadFailed_SIG(message);
    };
    if (engine) {
        connect(engine, SIGNAL(screenChanged_SIG(QString)), this, SLOT(screenChanged_SLOT(QString)));
        connect(this, &ScreenManager::setScreenRequest_SIG, engine, &Engine::setScreen_SIG);
    }
    ScreenManagerKeyTarget::attach(std::make_shared<ScreenManagerKeyTarget>(this));
}

ScreenManager::~ScreenManager() = default;

bool ScreenManager::isDefaultScreenName(const QString &name)
{
    if (name == QLatin1String("default"))
        return true;
    const QStringList parts = name.split(QLatin1Char('_'));
    return name.startsWith(QLatin1String("default")) && parts.size() == 2 && parts.at(1).size() == 2;
}

QString ScreenManager::screenName() const
{
    QString name = engine ? engine->getScreenName() : QString();
    if (!fallbackScreen.isEmpty())
        name = fallbackScreen;
    if (name.isEmpty())
        name = currentScreenName();
    // A configured name that is no plain folder name is never used as a path.
    if (!nameFollowsRule(name)) {
        if (!name.isEmpty())
            qCWarning(lcScreen) << "Screen name refused, using \"default\":" << name;
        return defaultName();
    }
    return name;
}

QString ScreenManager::shownScreenName() const
{
    return isEditMode() && !editedScreen.isEmpty() ? editedScreen : screenName();
}

QStringList ScreenManager::cssFiles(const QString &folder)
{
    QDir dir(folder);
    QStringList out;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.") + screenStyleExtension()}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files)
        out << f.absoluteFilePath();
    return out;
}

void ScreenManager::collectWidgetCss(const QJsonObject &widget, QString &out, qint64 *bytes)
{
    if (widget.contains(QStringLiteral("id")) && widget.contains(QStringLiteral("css"))) {
        const QString id = widget.value(QStringLiteral("id")).toString().trimmed();
        QString css = widget.value(QStringLiteral("css")).toString().trimmed();
        if (!id.isEmpty() && !css.isEmpty()) {
            if (bytes)
                *bytes += css.toUtf8().size();
            css.replace(QLatin1Char('#') + id, QStringLiteral("[id=\"") + id + QStringLiteral("\"]"));
            out += QLatin1Char('\n') + css;
        }
    }
    QJsonArray children;
    if (widget.contains(QStringLiteral("children")))
        children = widget.value(QStringLiteral("children")).toArray();
    else if (widget.contains(QStringLiteral("layout")))
        children = widget.value(QStringLiteral("layout")).toObject().value(QStringLiteral("children")).toArray();
    else if (widget.contains(QStringLiteral("widgets")))
        children = widget.value(QStringLiteral("widgets")).toObject().value(QStringLiteral("widgets")).toArray();
    for (const QJsonValue &c : children)
        if (c.isObject())
            collectWidgetCss(c.toObject(), out, bytes);
}

void ScreenManager::processEvents()
{
    QCoreApplication::processEvents();
}

void ScreenManager::reload()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    executeScreen(true);
}

void ScreenManager::screenChanged_SLOT(QString name)
{
    // The edited screen stays while it is edited: another screen announced meanwhile (a
    // controller connection reads the profile again, a script asks for one) would be built from
    // its file over the unsaved edits, and the edits would be saved into that screen's folder.
    // It is set up when editing ends.
    if (isEditMode() && name != editedScreen) {
        qCDebug(lcScreen) << "screen" << name << "waits for the end of editing" << editedScreen;
        deferredScreen = name;
        return;
    }
    deferredScreen.clear();
    // The engine's own announcement: its name holds again.
    fallbackScreen.clear();
    setCurrentScreenName(name);
    executeScreen(false);
}

void ScreenManager::executeScreen(bool force)
{
    // The event processing between the steps can bring another request: it waits for this set-up
    // and then runs once, never nested inside it.
    if (settingUp) {
        pendingSetUp = true;
        pendingForce = pendingForce || force;
        return;
    }
    settingUp = true;
    runSetUp(force);
    while (pendingSetUp) {
        const bool f = pendingForce;
        pendingSetUp = false;
        pendingForce = false;
        runSetUp(f);
    }
    settingUp = false;
}

void ScreenManager::runSetUp(bool force)
{
    Q_EMIT setScreenStarted_SIG();
    processEvents();
    QJsonDocument doc;
    QString outcome;
    if (readScreenFile(doc, force)) {
        Q_EMIT loadGuiFileFinished_SIG();
        processEvents();
        // The pictures of the style sheets and those the screen file stores share one budget.
        sheetPictures.reset();
        openGuard.reset();
        storedpicture::ScreenBudget pictures;
        setGuiColors();
        Q_EMIT setGuiColorsFinished_SIG();
        processEvents();
        const bool built = loadScreen(doc, pictures);
        Q_EMIT creatingGuiWidgetsAndLayoutsFinished_SIG();
        processEvents();
        setGuiStyles(doc);
        Q_EMIT setGuiStylesFinished_SIG();
        processEvents();
        // A screen that does not build keeps what is shown. When that is no screen of a file
        // (the first set-up, or one after a failure), the default screen takes its place, so the
        // operator is never left without its buttons.
        if (!built && !rootFromFile && screenName() != defaultName()) {
            fallBackToDefaultScreen();
            outcome = tr("The default screen is shown instead.");
        }
    } else if (loadedScreenPath.isEmpty()) {
        outcome = screenName() != defaultName() ? tr("The default screen is shown instead.")
                                                : tr("An empty screen is shown instead.");
        fallBackToDefaultScreen();
    }
    render();
    Q_EMIT renderGuiFinished_SIG();
    processEvents();
    announceLoadFailure(outcome);
    if (engine)
        Q_EMIT engine->startAct_SIG(ActId(ActType::runScript), ActSource(ActSourceType::mainWindowCompileUpdateGuiPyc),
                                    guiUpdateScriptPath());
    Q_EMIT updateGuiPycFinished_SIG();
    processEvents();
    Q_EMIT setScreenFinished_SIG();
    processEvents();
    if (engine)
        Q_EMIT engine->reopenGCode_SIG();
}

bool ScreenManager::readScreenFile(QJsonDocument &doc, bool force)
{
    const QString name = screenName();
    const QString path = screenGuiPRth(name);
    if (path == loadedScreenPath && !force)
        return false;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        createEmptyRoot();
        saveScreen(name);
    }
    const boundedfile::Result read = boundedfile::read(path, boundedfile::kMaxUiFileBytes);
    if (read.status == boundedfile::Status::OpenFailed || read.status == boundedfile::Status::Missing) {
        // Nothing is read; the shown screen stays (the fall-back runs when none was loaded).
        reportLoadFailure(path, boundedfile::reasonText(read, boundedfile::kMaxUiFileBytes));
        return false;
    }
    if (!read.ok()) {
        // Refused unread (not a regular file, larger than the limit): a file that does not load,
        // as one that does not parse.
        reportLoadFailure(path, boundedfile::reasonText(read, boundedfile::kMaxUiFileBytes));
        loadedScreenPath.clear();
        return false;
    }
    QJsonParseError error{};
    doc = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcScreen) << "Screen file is not valid JSON:" << path << error.errorString();
        reportLoadFailure(path, tr("%1 (at byte %2).").arg(error.errorString()).arg(error.offset));
        loadedScreenPath.clear();
        return false;
    }
    // Counted before anything is built: a small file can describe more widgets than the GUI
    // thread builds in minutes.
    const int widgets = countWidgets(doc.object());
    if (widgets > kMaxScreenWidgets) {
        reportLoadFailure(
                path, tr("it describes %1 widgets, more than the limit of %2.").arg(widgets).arg(kMaxScreenWidgets));
        doc = QJsonDocument();
        loadedScreenPath.clear();
        return false;
    }
    loadedScreenPath = path;
    return true;
}

void ScreenManager::reportLoadFailure(const QString &path, const QString &reason)
{
    pendingFailure = tr("The screen file %1 could not be loaded: %2").arg(QDir::toNativeSeparators(path), reason);
}

void ScreenManager::announceLoadFailure(const QString &outcome)
{
    if (pendingFailure.isEmpty())
        return;
    const QString text = outcome.isEmpty() ? pendingFailure : pendingFailure + QLatin1Char('\n') + outcome;
    pendingFailure.clear();
    qCWarning(lcScreen).noquote() << text;
    Q_EMIT screenLoadFailed_SIG(text);
}

void ScreenManager::createEmptyRoot()
{
    auto *fresh = new FreeBoxLayout(mainWindow);
    fresh->initJson();
    replaceRoot(fresh);
    rootFromFile = false;
    rootScreen = screenName();
    mainLayoutType = FreeLayoutKind;
}

void ScreenManager::replaceRoot(BoxLayout *newRoot)
{
    if (root && root != newRoot)
        root->deleteLater();
    if (rootless && rootless != newRoot)
        rootless->deleteLater();
    rootless = nullptr;
    root = newRoot;
    sheetPictures.setScreen(newRoot);
}

void ScreenManager::fallBackToDefaultScreen()
{
    if (screenName() != defaultName()) {
        // The default screen is set up right after this set-up, not when the engine next
        // announces its screen: at the start that is only once the controller selection has
        // closed, and the operator would have no screen (no E-stop) until then.
        if (engine) {
            fallbackScreen = defaultName();
            Q_EMIT setScreenRequest_SIG(defaultName());
        } else {
            setCurrentScreenName(defaultName());
        }
        pendingSetUp = true;
        return;
    }
    loadedScreenPath = screenGuiPRth(defaultName());
    createEmptyRoot();
    root->setEditMode(false);
}

namespace {

// The first type string of the tree that the factory does not know, for the operator's message
// (the factory's error does not name it).
QString firstUnknownType(const QJsonObject &widget, const QStringList &known, int depth = 0)
{
    const QJsonValue type = widget.value(QStringLiteral("typeStr"));
    if (!known.contains(type.toString()))
        return type.isString() ? type.toString() : QStringLiteral("(none)");
    if (depth > 1100) // deeper than any document the JSON reader gives
        return QString();
    QJsonArray children = widget.value(QStringLiteral("children")).toArray();
    const QJsonObject inner = widget.value(QStringLiteral("layout")).toObject();
    if (!inner.isEmpty())
        children.append(inner);
    for (const QJsonValue &pane :
         widget.value(QStringLiteral("widgets")).toObject().value(QStringLiteral("widgets")).toArray())
        children.append(pane);
    for (const QJsonValue &c : qAsConst(children)) {
        if (!c.isObject())
            continue;
        const QString found = firstUnknownType(c.toObject(), known, depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

int ScreenManager::countWidgets(const QJsonObject &widget)
{
    // The objects the factory builds: the widget, its children, a container's inner layout and
    // its children, a splitter's panes.
    int count = 1;
    QJsonArray children = widget.value(QStringLiteral("children")).toArray();
    const QJsonValue inner = widget.value(QStringLiteral("layout"));
    if (inner.isObject())
        children.append(inner);
    for (const QJsonValue &pane :
         widget.value(QStringLiteral("widgets")).toObject().value(QStringLiteral("widgets")).toArray())
        children.append(pane);
    for (const QJsonValue &c : qAsConst(children))
        if (c.isObject())
            count += countWidgets(c.toObject());
    return count;
}

bool ScreenManager::loadScreen(const QJsonDocument &doc, const storedpicture::ScreenBudget &pictures)
{
    const ScreenOpenGuard::ScreenWork forTheScreen;
    const QJsonObject object = doc.object();
    const QString typeStr = object.value(QStringLiteral("typeStr")).toString();
    // The new widgets may take the ids the shown screen holds, and none of its bindings is kept;
    // a build that fails gives both back, as the shown screen stays.
    WidgetBase::SetAside shownScreen;
    QWidget *created = nullptr;
    // A large screen takes a while: the widgets built so far are announced, and the event loop
    // runs (without the operator's input, which waits) every so many widgets, so the window and
    // the progress dialog keep painting.
    const int total = countWidgets(object);
    int built = 0;
    const auto previousObserver = WidgetFactory::setBuildObserver([this, &built, total] {
        if (++built % kWidgetsBetweenEvents == 0) {
            Q_EMIT creatingGuiWidgetsProgress_SIG(built, total);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    struct RestoreObserver
    {
        std::function<void()> previous;
        ~RestoreObserver() { WidgetFactory::setBuildObserver(std::move(previous)); }
    } restore{previousObserver};
    try {
        created = WidgetFactory().createWidget(typeStr, mainWindow, object);
        Q_EMIT creatingGuiWidgetsProgress_SIG(built, total);
    } catch (const std::exception &e) {
        qCWarning(lcScreen) << "Load screen error" << e.what();
        QString reason = QString::fromUtf8(e.what());
        const QString unknown = firstUnknownType(object, WidgetFactory::typeStrings());
        if (dynamic_cast<const std::invalid_argument *>(&e) && !unknown.isEmpty())
            reason = tr("the widget type \"%1\" is unknown.").arg(unknown);
        reportLoadFailure(loadedScreenPath, reason);
        shownScreen.restore();
        return false;
    }
    auto *layout = dynamic_cast<BoxLayout *>(created);
    if (!layout) {
        qCWarning(lcScreen) << "Load screen error (create widget returns no BoxLayout)";
        reportLoadFailure(loadedScreenPath, tr("its outermost widget \"%1\" is no layout.").arg(typeStr));
        delete created;
        shownScreen.restore();
        // The screen shown stays on display without being the root; the next root replaces it.
        if (root)
            rootless = root;
        root = nullptr;
        rootFromFile = false;
        return false;
    }
    replaceRoot(layout);
    rootFromFile = true;
    rootScreen = screenName();
    applyPropertiesToRoot();
    mainLayoutType = layout->layoutType();
    layout->setEditMode(false);
    reportRefusedPictures(pictures.refused());
    return true;
}

void ScreenManager::reportRefusedPictures(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    constexpr int named = 5;
    QString widgets = ids.mid(0, named).join(QStringLiteral(", "));
    if (ids.size() > named)
        widgets = tr("%1 and %n more", nullptr, ids.size() - named).arg(widgets);
    const QString message = tr("The screen file %1: the pictures of %2 are not shown; together with the screen's "
                               "other pictures they have more than the limit of %3 pixels (%4 x %5). They stay "
                               "in the file as they are.")
                                    .arg(QDir::toNativeSeparators(loadedScreenPath), widgets)
                                    .arg(storedpicture::kMaxScreenPixels)
                                    .arg(storedpicture::kMaxScreenPixelsWidth)
                                    .arg(storedpicture::kMaxScreenPixelsHeight);
    qCWarning(lcScreen).noquote() << message;
    Q_EMIT screenLoadFailed_SIG(message);
}

void ScreenManager::reportRefusedSheetPictures(const QStringList &sheets, const QList<SheetPictures::Refusal> &refusals)
{
    for (const SheetPictures::Refusal &r : refusals) {
        const QString sheet = sheets.value(r.piece);
        const QString message
                = !r.boundedTo.isEmpty() ? tr("%1: the %2 %3 is taken as %4: %5")
                                                   .arg(sheet, r.property, r.picture, r.boundedTo, r.reason)
                  : r.inText ? tr("%1: the picture %2 of a text is left out: %3").arg(sheet, r.picture, r.reason)
                  : r.picture.isEmpty()
                          ? tr("%1: a rule is left out: %2").arg(sheet, r.reason)
                          : tr("%1: the rule naming the picture %2 is left out: %3").arg(sheet, r.picture, r.reason);
        qCWarning(lcScreen).noquote() << message;
        Q_EMIT screenLoadFailed_SIG(message);
    }
}

QString ScreenManager::styleSheetText(const QByteArray &bytes)
{
    // A file that says its encoding by a byte-order mark (as many editors write one) is read in
    // it and past the mark; any other as Latin-1 (Qt's own reading of a sheet file). Qt reads a
    // sheet up to a NUL.
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr);
    QString text = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    if (text.startsWith(QChar(QChar::ByteOrderMark)))
        text.remove(0, 1);
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

QStringList ScreenManager::styleFiles(bool report, QStringList *names, qint64 *bytes)
{
    if (bytes)
        *bytes = 0;
    QStringList files = cssFiles(screensDir());
    try {
        files << cssFiles(screenDir(shownScreenName()));
    } catch (const TextException &) {
    }
    QStringList pieces;
    qint64 left = kMaxStyleSheetsBytes;
    for (const QString &f : files) {
        // A file larger than what the files before it left is refused before it is read.
        const qint64 limit = qMin(boundedfile::kMaxUiFileBytes, left);
        const boundedfile::Result read = boundedfile::read(f, limit);
        if (read.ok()) {
            left -= read.bytes.size();
            if (bytes)
                *bytes += read.bytes.size();
            pieces << QStringLiteral("\n\n") + styleSheetText(read.bytes);
            if (names)
                *names << tr("The style sheet %1").arg(QDir::toNativeSeparators(f));
        } else if (report && read.status != boundedfile::Status::Missing) {
            const bool alone = read.status != boundedfile::Status::TooLarge || limit == boundedfile::kMaxUiFileBytes
                               || QFileInfo(f).size() > boundedfile::kMaxUiFileBytes;
            const QString reason
                    = alone ? boundedfile::reasonText(read, boundedfile::kMaxUiFileBytes)
                            : tr("With the style sheets before it, it is larger than the limit of %1 MB for the "
                                 "style sheets of a screen together.")
                                      .arg(kMaxStyleSheetsBytes / boundedfile::kMiB);
            const QString message = tr("The style sheet %1 is not used: %2").arg(QDir::toNativeSeparators(f), reason);
            qCWarning(lcScreen).noquote() << message;
            Q_EMIT screenLoadFailed_SIG(message);
        }
    }
    return pieces;
}

void ScreenManager::setGuiColors()
{
    const ScreenOpenGuard::ScreenWork forTheScreen;
    QStringList names;
    const QStringList pieces = styleFiles(true, &names);
    QList<SheetPictures::Refusal> refusals;
    const QString sheet = sheetPictures.rewrite(pieces, colorCarriers.sheetHolder(), &refusals);
    reportRefusedSheetPictures(names, refusals);
    colorCarriers.applyStyleSheet(sheet);
}

void ScreenManager::setGuiStyles(const QJsonDocument &doc)
{
    const ScreenOpenGuard::ScreenWork forTheScreen;
    qint64 fileBytes = 0;
    QStringList names;
    QStringList pieces = styleFiles(false, &names, &fileBytes);
    QString widgetCss;
    qint64 widgetBytes = 0;
    if (!doc.isEmpty())
        collectWidgetCss(doc.object(), widgetCss, &widgetBytes);
    // Measured as the files hold them: the separators the joined text adds are no part of a sheet.
    if (widgetBytes > 0 && widgetBytes > kMaxStyleSheetsBytes - fileBytes) {
        const QString message = tr("The style sheets of the widgets in the screen file %1 are not used: with the "
                                   "style sheet files, they are larger than the limit of %2 MB for the style "
                                   "sheets of a screen together.")
                                        .arg(QDir::toNativeSeparators(loadedScreenPath))
                                        .arg(kMaxStyleSheetsBytes / boundedfile::kMiB);
        qCWarning(lcScreen).noquote() << message;
        Q_EMIT screenLoadFailed_SIG(message);
    } else if (!widgetCss.isEmpty()) {
        pieces << widgetCss;
        names << tr("The style sheets of the widgets in the screen file %1")
                         .arg(QDir::toNativeSeparators(loadedScreenPath));
    }
    // The root takes the files and the widgets' sheets as one sheet, and so they are checked:
    // where one piece ends (inside a comment, say) decides how Qt reads the next. The rules of
    // the files the colour step said are not said again.
    QList<SheetPictures::Refusal> refusals;
    styleSheet = sheetPictures.rewrite(pieces, root.data(), &refusals);
    reportRefusedSheetPictures(names, refusals);
    if (root)
        root->setStyleSheet(styleSheet);
}

void ScreenManager::applyScriptStyleSheet(QWidget *w, const QString &sheet)
{
    const ScreenOpenGuard::ScreenWork forTheScreen;
    // Its pictures take what the screen's pictures and its other sheets leave of the budget; the
    // sheet it replaces gives its own back.
    storedpicture::ScreenBudget pictures(ScreenCopyBudget::screenPixels(root));
    QList<SheetPictures::Refusal> refusals;
    const QString checked = sheetPictures.rewrite(QStringList{sheet}, w, &refusals);
    const auto *wb = dynamic_cast<const WidgetBase *>(w);
    reportRefusedSheetPictures({tr("The style sheet a script gave the widget %1").arg(wb ? wb->getId() : QString())},
                               refusals);
    w->setStyleSheet(checked);
}

void ScreenManager::applyPropertiesToRoot()
{
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        if (it.key() == "darkTheme")
            colorCarriers.setDarkTheme(it.value().toBool());
        if (root)
            root->setPropertyRecursive(it.key().constData(), it.value());
    }
}

void ScreenManager::setProperty(const QByteArray &name, const QVariant &value)
{
    if (name == "darkTheme")
        colorCarriers.setDarkTheme(value.toBool());
    properties.insert(name, value);
    if (root)
        root->setPropertyRecursive(name.constData(), value);
}

void ScreenManager::render()
{
    const ScreenOpenGuard::ScreenWork forTheScreen;
    if (!root) {
        qCCritical(lcScreen) << Q_FUNC_INFO << "_layout == nullptr!";
        return;
    }
    LayoutOrganizer::setMainLayout(root);
    if (root->parentWidget() != mainWindow)
        root->setParent(mainWindow);
    installRoot(root);
    Q_EMIT rootChanged_SIG(root);
    executor.update(root);
    if (root->isEditMode())
        Q_EMIT focusOnWidget_SIG();
}

bool ScreenManager::isEditMode() const
{
    return root && root->isEditMode();
}

BoxLayout *ScreenManager::rootLayout() const
{
    return root;
}

QWidget *ScreenManager::screenWidget() const
{
    return root;
}

QList<QWidget *> ScreenManager::estopButtons() const
{
    QList<QWidget *> buttons;
    if (!root)
        return buttons;
    const auto switchesEstop = [](const ButtonOutputBinding &output) {
        return EngineUiAdapter::getTriggerSlot(output.getId()) == &EngineUiAdapter::engine_toggleEstopState_SLOT;
    };
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (auto *tool = qobject_cast<ToolButton *>(b)) {
            if (switchesEstop(tool->pressedOutput()) || switchesEstop(tool->releasedOutput())
                || switchesEstop(tool->clickedOutput()))
                buttons << b;
        } else if (auto *push = qobject_cast<PushButton *>(b)) {
            if (switchesEstop(push->pressedOutput()) || switchesEstop(push->releasedOutput())
                || switchesEstop(push->clickedOutput()))
                buttons << b;
        }
    }
    return buttons;
}

void ScreenManager::openGuiMode()
{
    if (!root)
        return;
    GuiOperationsHistory::instance().clear();
    if (!root->isEditMode()) {
        const QString name = screenName();
        editedScreen = name;
        deferredScreen.clear();
        if (isDefaultScreenName(name)) {
            qCDebug(lcScreen) << "default screen, parts:" << name.split(QLatin1Char('_')).size();
            warn(tr("Warning"), tr("This is default screen. All changes will be overwriten after update. If you "
                                   "don't want to loose your changes, make a copy of this screen."));
        }
        savedScreenJson = root->toJson();
        root->setEditMode(true);
        Q_EMIT focusOnWidget_SIG();
    }
    ScreenManagerKeyTarget::editorOpened(true);
}

bool ScreenManager::closeGuiMode(bool force)
{
    if (!root || !root->isEditMode()) {
        GuiOperationsHistory::instance().clear();
        return true;
    }
    if (closing) {
        GuiOperationsHistory::instance().clear();
        return true;
    }
    if (root->toJson() != savedScreenJson) {
        const int answer = ask(tr("Warning"), tr("Screen is not saved. Save it now?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            // A save that fails keeps the editor open with the edits.
            if (!saveScreen(shownScreenName()))
                return false;
        } else if (answer == QMessageBox::Cancel && !force) {
            return false;
        }
    }
    GuiOperationsHistory::instance().clear();
    executor.update(root);
    root->setEditMode(false);
    ScreenManagerKeyTarget::editorOpened(false);
    Q_EMIT guiEditingFinished_SIG();
    root->update();
    editedScreen.clear();
    if (!deferredScreen.isEmpty()) {
        setCurrentScreenName(deferredScreen);
        deferredScreen.clear();
    }
    qCDebug(lcScreen) << Q_FUNC_INFO << "reload";
    executeScreen(true);
    return true;
}

void ScreenManager::closeEditor()
{
    closing = true;
}

bool ScreenManager::saveScreen(const QString &name)
{
    QString error;
    QString folder;
    QString scripts;
    QString colors;
    QString file;
    try {
        if (!nameFollowsRule(name))
            throw TextException(QStringLiteral("Wrong screen name"));
        folder = screenDir(name);
        scripts = screenScriptsDir(name);
        colors = screenColorsPath(name);
        file = screenGuiPRth(name);
    } catch (const TextException &e) {
        error = tr("Can't create screen folder");
    }
    if (error.isEmpty() && !QDir().mkpath(folder))
        error = tr("Can't create screen folder");
    if (error.isEmpty() && !QDir().mkpath(scripts))
        error = tr("Can't create screen scripts folder");
    if (error.isEmpty() && !QFileInfo::exists(colors) && !QFile::copy(screenColorsPath(defaultName()), colors))
        error = tr("Can't copy default colors.css");
    QJsonDocument doc;
    QJsonObject json;
    QByteArray bytes;
    if (error.isEmpty()) {
        // What is written is what a load accepts, or nothing is written and the file stays as it
        // was: deep nesting indents a small screen into many megabytes, so such a screen is
        // written without the indentation.
        json = root ? root->toJson() : QJsonObject();
        doc = QJsonDocument(json);
        bytes = doc.toJson(QJsonDocument::Indented);
        if (bytes.size() > boundedfile::kMaxUiFileBytes)
            bytes = doc.toJson(QJsonDocument::Compact);
        const int widgets = countWidgets(json);
        if (bytes.size() > boundedfile::kMaxUiFileBytes)
            error = tr("Can't write screen file %1: the screen takes %2 MB, more than the limit of %3 MB")
                            .arg(QDir::toNativeSeparators(file))
                            .arg((bytes.size() + boundedfile::kMiB - 1) / boundedfile::kMiB)
                            .arg(boundedfile::kMaxUiFileBytes / boundedfile::kMiB);
        else if (widgets > kMaxScreenWidgets)
            error = tr("Can't write screen file %1: the screen has %2 widgets, more than the limit of %3")
                            .arg(QDir::toNativeSeparators(file))
                            .arg(widgets)
                            .arg(kMaxScreenWidgets);
    }
    if (error.isEmpty()) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = tr("Can't open screen file");
        else if (out.write(bytes) != bytes.size() || !out.commit())
            error = tr("Can't write screen file");
        else
            savedScreenJson = json;
        if (error.isEmpty()) {
            // The sheets as saved take what the screen's pictures and its other sheets leave of the
            // picture budget; the sheet they replace gives back what it took.
            storedpicture::ScreenBudget pictures(ScreenCopyBudget::screenPixels(root));
            setGuiStyles(doc);
        }
    }
    if (!error.isEmpty()) {
        qCCritical(lcScreen) << Q_FUNC_INFO << error << name;
        warn(tr("Warning"), error + QStringLiteral(" - ") + name);
        return false;
    }
    return true;
}

void ScreenManager::saveScreen_SLOT()
{
    saveScreen(shownScreenName());
}

void ScreenManager::saveAsScreen_SLOT(QString name)
{
    const QString current = shownScreenName();
    const bool same = name == current;
    QString error;
    if (!nameFollowsRule(name)) {
        error = tr("Can't save screen.");
    } else if (!same) {
        try {
            // The same folder under another spelling (a case-insensitive file system) would be
            // emptied before it is copied into itself.
            if (canonical(screenDir(name)) == canonical(screenDir(current))) {
                error = tr("Can't copy screen.");
            } else {
                // In place of what the folder held, once the copy is whole: a copy that fails
                // leaves the folder as it was, never half of one screen.
                FilesManager::copyDirWhole(screenDir(current), screenDir(name), true);
            }
        } catch (const TextException &e) {
            qCWarning(lcScreen).noquote() << e.text();
            error = tr("Can't copy screen.") + QLatin1Char(' ') + e.operatorText();
        }
    }
    if (error.isEmpty() && !saveScreen(name))
        error = tr("Can't save screen.");
    if (!error.isEmpty()) {
        warn(tr("Warning"), error + QStringLiteral(" - ") + name);
        return;
    }
    Q_EMIT closeRequest_SIG();
    if (!same) {
        if (engine)
            Q_EMIT setScreenRequest_SIG(name);
        else
            QMetaObject::invokeMethod(this, "screenChanged_SLOT", Qt::QueuedConnection, Q_ARG(QString, name));
    }
}

void ScreenManager::changeLayout_SLOT(int kind, bool fromHistory)
{
    if (kind == mainLayoutType)
        return;
    BoxLayout *fresh = newLayoutOfKind(kind, mainWindow);
    if (!fresh) {
        qCCritical(lcScreen) << "newLayout == nullptr!";
        return;
    }
    const int oldKind = mainLayoutType;
    mainLayoutType = kind;
    const QVector<QWidget *> taken = root ? root->takeAllWidgets() : QVector<QWidget *>();
    fresh->initJson();
    LayoutOrganizer::setMainLayout(fresh);
    installRoot(fresh);
    fresh->appendWidgets(taken);
    replaceRoot(fresh);
    Q_EMIT rootChanged_SIG(fresh);
    if (fresh->isEditMode())
        Q_EMIT focusOnWidget_SIG();
    if (!fromHistory)
        GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(
                new MainLayoutTypeChangeGuiOperation(oldKind, kind, [this](int k) { changeLayout_SLOT(k, true); })));
}

void ScreenManager::focusOnWidget_SLOT()
{
    if (root && root->isEditMode())
        Q_EMIT focusOnWidget_SIG();
}
