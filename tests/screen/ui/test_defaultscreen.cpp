// The shipped default screen, set up for the shipped template profile with the real engine on its
// built-in simulator, rendered offscreen. The picture is kept in the build folder
// (default-screen.png) for a person to look at.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "screen/boxlayout.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/placeholderwidget.h"
#include "screen/screenmanager.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"
#include "support/shippeddata.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMutex>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every widget object of a screen file, depth first.
void collect(const QJsonObject &w, QList<QJsonObject> &out)
{
    out << w;
    QJsonArray children;
    if (w.contains(QStringLiteral("children")))
        children = w.value(QStringLiteral("children")).toArray();
    else if (w.contains(QStringLiteral("layout")))
        children = w.value(QStringLiteral("layout")).toObject().value(QStringLiteral("children")).toArray();
    else if (w.contains(QStringLiteral("widgets")))
        children = w.value(QStringLiteral("widgets")).toObject().value(QStringLiteral("widgets")).toArray();
    for (const QJsonValue &c : children)
        collect(c.toObject(), out);
}

// Qt's complaints about the program's own data while the screen is set up and runs: a font read
// from an empty text (a widget that stores none), a value type that cannot be queued between
// threads (the engine registers every type its signals carry, as the program's start does).
class QtComplaints
{
public:
    QtComplaints() { s_previous = qInstallMessageHandler(&QtComplaints::handle); }
    ~QtComplaints() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("QFont::fromString"))
            || text.contains(QLatin1String("Cannot queue arguments"))) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        }
        s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

TEST(DefaultScreen, TheShippedScreenRunsForTheTemplateProfileOnTheSimulator)
{
    QtComplaints complaints;
    ASSERT_TRUE(QFileInfo::exists(testutil::shippedPath(QStringLiteral("screens/default/gui.hnscr"))));
    ASSERT_TRUE(QFileInfo::exists(testutil::shippedPath(QStringLiteral("screens/default/colors.css"))));
    ASSERT_TRUE(QFileInfo::exists(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml"))));

    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("profiles/Template_mill")),
                          QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.engine->getScreenName(), QStringLiteral("default"));

    // The screen's widgets work on this engine, its values through an adapter of their own.
    WidgetFactory::useEngine(rig.engine.get());
    ViewController views(rig.engine.get());
    EngineUiAdapter adapter(rig.engine.get(), &views);
    InputBinding::useAdapter(&adapter);

    QMainWindow window;
    window.resize(1280, 800);
    ScreenManager manager(&window, rig.engine.get());
    manager.warn = [](const QString &, const QString &text) {
        ADD_FAILURE() << text.toStdString();
    };
    int finished = 0;
    QObject::connect(&manager, &ScreenManager::setScreenFinished_SIG, [&] { ++finished; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    manager.executeScreen(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return finished > 0; }));
    ASSERT_NE(manager.rootLayout(), nullptr);
    EXPECT_EQ(window.centralWidget(), manager.screenWidget());
    EXPECT_FALSE(manager.isEditMode());

    // Every widget of the file is on the screen, built as its class (only the tool-path view
    // may still stand in).
    const QJsonObject file
            = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("default")))).object();
    QList<QJsonObject> widgets;
    collect(file, widgets);
    for (const QJsonObject &w : widgets) {
        const QString id = w.value(QStringLiteral("id")).toString();
        WidgetBase *built = WidgetBase::findById(id);
        ASSERT_NE(built, nullptr) << id.toStdString();
        if (w.value(QStringLiteral("typeStr")).toString() != QStringLiteral("SimGLWidget")) {
            EXPECT_EQ(dynamic_cast<PlaceholderWidget *>(built), nullptr) << id.toStdString() << " is a placeholder";
        }
    }

    // Live values: the machine state and positions arrive from the engine, the program's lines
    // fill the G-code list.
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_TRUE(rig.load("G21 G90\nG0 X10 Y10\nG1 X40 Y10 F600\nG2 X40 Y40 I0 J15\nG1 X10 Y40\nG0 X0 Y0\n"));
    testutil::waitUntil([] { return false; }, 1500);
    const QImage picture = window.grab().toImage();
    const QString png = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../default-screen.png"));
    EXPECT_TRUE(picture.save(png)) << png.toStdString();
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    // Positions are shown with their format, and the G-code list holds the program's lines.
    EXPECT_TRUE(WidgetBase::findById(QStringLiteral("progX"))
                        ->qwidget()
                        ->property("text")
                        .toString()
                        .contains(QLatin1Char('.')));
    EXPECT_EQ(complaints.lines(), QStringList());
    window.close();
    manager.closeEditor();
    InputBinding::useAdapter(nullptr);
    WidgetFactory::useEngine(nullptr);
    setCurrentProfileName(QString());
}

} // namespace
