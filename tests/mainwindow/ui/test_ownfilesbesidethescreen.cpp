// The operator's and the program's own files while a screen is up, through the whole window: the
// main window on an engine of the test's own, the shipped default screen (with its real tool-path
// view) showing a background picture of its own, every file in a data root of the test's own and
// every picture made here. What the window's thread opens on purpose opens, however large its
// pictures, however often, beside the screen's file guard: a G-code program and a Python script
// that mention "<svg" in both editors; a backup and its restore, an export and its import, a
// profile copy, a screen copy and the screen editor's Save As, of folders holding pictures of
// 2500 x 2500 and 4000 x 4000 pixels, compared with what they copied; and the laser picture of
// every job in the tool-path view (that row needs OpenGL: a display, ctest
// LaserPreviewOnVirtualDisplay; it skips itself offscreen). What the guard refuses is in
// tests/screen/ui/test_screenfiles.cpp.
#include "engine/enginerig.h"

#include "engine/jog.h"
#include "interpreter/interpreter.h"
#include "lasercam/camfixture.h"
#include "lasercam/ui/configcaminterpdialog.h"

#include "config/backupmanager.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/ui/backupdialog.h"
#include "config/ui/profilesdialog.h"
#include "editors/codeeditor.h"
#include "editors/gcodeeditwindow.h"
#include "editors/scripteditwindow.h"
#include "lasercam/ui/laserimagedialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/pathviewfactory.h"
#include "pathview/simglwidget.h"
#include "screen/screenmanager.h"
#include "screen/screensdialog.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "screeneditor/editguidialog.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace ownfiles {

// The pictures and style sheets of a folder with their bytes, by name: what a copy of the folder
// must hold as it was (the configuration and the scripts the program writes itself meanwhile).
QMap<QString, QByteArray> picturesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &file :
         QDir(folder).entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.css")}, QDir::Files, QDir::Name))
        files.insert(file.fileName(), testutil::readFile(file.filePath()));
    return files;
}

// A picture of one colour with a bar across it, written as a PNG.
bool writePicture(const QString &path, int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = height / 3; y < height / 3 + 8; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image.save(path, "PNG");
}

// The texts the screen manager said (its guard's refusals among them) that say a file was not
// opened.
QStringList refusals(const QStringList &said)
{
    QStringList out;
    for (const QString &text : said) {
        if (text.contains(QStringLiteral("is not opened for the screen")))
            out << text;
    }
    return out;
}

// The main window on the rig's engine with the shipped default screen up, its root showing a
// background picture of 2500 x 2500 pixels from its own folder, where a 4000 x 4000 one lies too;
// the rig's profile holds both beside its configuration.
struct OwnFilesRig
{
    OwnFilesRig()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        const QDir shipped(testutil::shippedPath(QString()));
        FilesManager::copyDir(shipped.filePath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        setCurrentScreenName(QStringLiteral("default"));
        const QDir screen(screenDir(QStringLiteral("default")));
        background = screen.filePath(QStringLiteral("bg.png"));
        pictures = writePicture(background, 2500, 2500, QColor(40, 60, 90))
                   && writePicture(screen.filePath(QStringLiteral("engraving_logo.png")), 4000, 4000, Qt::white)
                   && QFile::copy(background, QDir(profileDir()).filePath(QStringLiteral("bg.png")))
                   && QFile::copy(screen.filePath(QStringLiteral("engraving_logo.png")),
                                  QDir(profileDir()).filePath(QStringLiteral("engraving_logo.png")));
        QByteArray colors = testutil::readFile(screenColorsPath(QStringLiteral("default")));
        colors += "\n[id=\"mainLayout\"] { background-image: url(" + QFile::encodeName(background) + "); }\n";
        testutil::writeFile(screenColorsPath(QStringLiteral("default")), colors);
        // As the program's start does: screens build the real tool-path view, for this engine.
        registerPathViewWidget();
        WidgetFactory::useEngine(rig.engine.get());
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        ScreenManager *screens = window->screenManager();
        screens->warn = [this](const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        screens->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        window->passwordCheck = [](PasswordType) {
            return true;
        };
        QObject::connect(screens, &ScreenManager::screenLoadFailed_SIG, &receiver,
                         [this](const QString &text) { said << text; });
        QObject::connect(screens, &ScreenManager::setScreenFinished_SIG, &receiver, [this] { ++setUps; });
        window->resize(1280, 800);
        window->show();
        screens->executeScreen(true);
        screenUp = testutil::waitUntil([this] { return setUps > 0; }, 60000) && screens->rootLayout()
                   && screens->rootLayout()->getId() == QLatin1String("mainLayout");
    }
    ~OwnFilesRig()
    {
        // The views' rebuild after a load ends before the window goes (a view that goes while
        // one runs tells the window of its end from inside the window's own destruction).
        testutil::waitUntil([] { return !GLWidgetManager::instance()->isRebuilding(); }, 120000);
        if (EditGuiDialog *editor = EditGuiDialog::instance())
            editor->hide();
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WidgetFactory::useEngine(nullptr);
        GLWidgetManager::instance()->attachEngine(nullptr);
    }

    // The screen's views of the tool path.
    static QList<SimGLWidget *> pathViews()
    {
        QList<SimGLWidget *> views;
        if (auto *view = dynamic_cast<SimGLWidget *>(WidgetBase::findById(QStringLiteral("pathView"))))
            views << view;
        return views;
    }

    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    QObject receiver;
    std::unique_ptr<MainWindow> window;
    QString background;
    bool pictures = false;
    bool screenUp = false;
    int setUps = 0;
    QStringList said;
    QStringList boxes;
};

// Answers every message box that opens with the given button while it lives.
class AnswerBoxes : public QObject
{
public:
    explicit AnswerBoxes(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible() && box->button(m_answer)) {
                    texts << box->text();
                    box->button(m_answer)->click();
                    return;
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

template<typename T>
T *shownChild(QWidget *parent)
{
    for (T *child : parent->findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

int rowOf(QTableWidget *table, const QString &text)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0) && table->item(r, 0)->text() == text)
            return r;
    }
    return -1;
}

} // namespace ownfiles

using ownfiles::OwnFilesRig;

// The screen's file guard refused them all while the screen lived: the editors took a text that
// mentions "<svg" for a picture whose size cannot be read, and every copy, archive and restore
// read the pictures by name and was charged with each as a picture of the screen's (a 4000 x 4000
// alone is past the screen's budget, and the screen's own 2500 x 2500 background once more past
// it). They are the operator's and the program's own: all open, nothing is said.
TEST(OwnFilesBesideTheScreen, EditorsBackupsExportsAndCopiesOpenTheirFilesWhateverTheyHold)
{
    OwnFilesRig r;
    ASSERT_TRUE(r.pictures);
    ASSERT_TRUE(r.screenUp);
    MainWindow &w = *r.window;
    // The screen shows its background: its pixels are the screen's.
    EXPECT_TRUE(ownfiles::refusals(r.said).isEmpty()) << qPrintable(r.said.join('\n'));
    QTemporaryDir outside;
    const QString profile = profileDir();
    const QMap<QString, QByteArray> profileFiles = ownfiles::picturesIn(profile);
    const QMap<QString, QByteArray> screenFiles = ownfiles::picturesIn(screenDir(QStringLiteral("default")));
    ASSERT_EQ(profileFiles.keys(), (QStringList{"bg.png", "engraving_logo.png"}));
    ASSERT_EQ(screenFiles.keys(), (QStringList{"bg.png", "colors.css", "engraving_logo.png"}));

    const QByteArray program = "(logo engraved from <svg width=\"40 mm\" height=\"20 mm\"> by a converter)\n"
                               "G21 G90\nG0 X1 Y1\nG1 X5 F600\nM30\n";
    const QString programPath = outside.filePath(QStringLiteral("logo.ngc"));
    ASSERT_TRUE(testutil::writeFile(programPath, program));
    const QByteArray script
            = "HEAD = \"\"\"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">\"\"\"\n"
              "print(len(HEAD))\n";
    const QString scriptPath = outside.filePath(QStringLiteral("preview.py"));
    ASSERT_TRUE(testutil::writeFile(scriptPath, script));
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return programPath;
    };

    // Each row as the operator does it; true when it went through, its result compared below.
    struct Row
    {
        const char *what;
        std::function<bool()> run;
        QString result;                     // the folder it made (empty: nothing to compare)
        QMap<QString, QByteArray> expected; // its pictures and style sheets, compared file by file
    };
    QDateTime backupDate;
    const QString archive = outside.filePath(QStringLiteral("router.hnprof"));
    std::unique_ptr<ProfilesDialog> profiles;
    const auto profilesDialog = [&] {
        if (!profiles) {
            profiles = std::make_unique<ProfilesDialog>(&w, nullptr, r.rig.engine.get());
            profiles->warn = [&](const QString &title, const QString &text) {
                r.boxes << title + QLatin1Char('|') + text;
            };
            profiles->ask = [](const QString &, const QString &) {
                return int(QMessageBox::Yes);
            };
            profiles->saveFileName = [&](const QString &, const QString &) {
                return archive;
            };
            profiles->openFileName = [&](const QString &, const QString &) {
                return archive;
            };
            profiles->warningMessage = [&](const QString &text) {
                r.boxes << QStringLiteral("warning|") + text;
            };
            profiles->infoMessage = [](const QString &) {
            };
            profiles->readProfiles();
        }
        profiles->table()->selectRow(ownfiles::rowOf(profiles->table(), QStringLiteral("Router")));
        return profiles.get();
    };
    const Row rows[] = {
            {"a G-code program in the G-code editor (File > Open, File > Edit)",
             [&] {
                 const int loaded = r.rig.rec.loadedFiles.size();
                 w.onOpenGCodeClicked();
                 if (!testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loaded; }, 60000))
                     return false;
                 w.action(QStringLiteral("actionEdit"))->trigger();
                 auto *editor = w.findChild<GCodeEditWindow *>();
                 const bool shown = editor && editor->isVisible() && editor->filePath() == programPath
                                    && editor->editor()->toPlainText() == QString::fromUtf8(program);
                 if (editor)
                     editor->close();
                 return shown;
             },
             QString(),
             {}},
            {"a Python script in the script editor",
             [&] {
                 w.showScriptEditor_SLOT(scriptPath);
                 auto *editor = ownfiles::shownChild<ScriptEditWindow>(&w);
                 const bool shown = editor && editor->filePath() == scriptPath
                                    && editor->codeEditor()->toPlainText() == QString::fromUtf8(script);
                 if (editor)
                     editor->close();
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                 return shown;
             },
             QString(),
             {}},
            {"Configuration > Backup > Make backup",
             [&] {
                 w.action(QStringLiteral("actionBackup"))->trigger();
                 auto *dialog = ownfiles::shownChild<BackupDialog>(&w);
                 if (!dialog)
                     return false;
                 const int before = BackupManager::getBackupDates().size();
                 {
                     ownfiles::AnswerBoxes yes(QMessageBox::Yes);
                     dialog->makeBClicked_SLOT();
                 }
                 dialog->close();
                 const QList<QDateTime> dates = BackupManager::getBackupDates();
                 if (dates.size() != before + 1)
                     return false;
                 backupDate = dates.first();
                 return true;
             },
             QString(),
             {}},
            {"the backup restored (the profile's own safety backup made first)",
             [&] {
                 if (!backupDate.isValid())
                     return false;
                 // The profile changes meanwhile: the restore gives back what the backup holds.
                 FilesManager::remove(QDir(profile).filePath(QStringLiteral("engraving_logo.png")));
                 // The restore's own safety backup is named by the second it is made in, which
                 // must not be the backup's.
                 const QString backupSecond = BackupManager::getBackupPath(backupDate);
                 if (!testutil::waitUntil(
                             [&] { return BackupManager::getBackupPath(QDateTime::currentDateTime()) != backupSecond; },
                             10000))
                     return false;
                 try {
                     BackupManager::loadBackup(backupDate);
                 } catch (const TextException &e) {
                     ADD_FAILURE() << e.text().toStdString();
                     return false;
                 }
                 return true;
             },
             profile, profileFiles},
            {"Change Profile > Export",
             [&] {
                 profilesDialog()->btnExportClicked_SLOT();
                 return QFileInfo(archive).isFile();
             },
             QString(),
             {}},
            {"Change Profile > Import of the export",
             [&] {
                 ProfilesDialog *d = profilesDialog();
                 d->btnImportClicked_SLOT();
                 d->nameEdit()->setText(QStringLiteral("Imported"));
                 d->edNameEditingFinished_SLOT();
                 return QFileInfo(QDir(profilesDir()).filePath(QStringLiteral("Imported"))).isDir();
             },
             QDir(profilesDir()).filePath(QStringLiteral("Imported")), profileFiles},
            {"Change Profile > Copy",
             [&] {
                 ProfilesDialog *d = profilesDialog();
                 d->btnCopyClicked_SLOT();
                 d->edNameEditingFinished_SLOT();
                 return QFileInfo(QDir(profilesDir()).filePath(QStringLiteral("Router_copy"))).isDir();
             },
             QDir(profilesDir()).filePath(QStringLiteral("Router_copy")), profileFiles},
            {"Configuration > Set screen > Copy",
             [&] {
                 w.action(QStringLiteral("actionSetScreen"))->trigger();
                 auto *dialog = ownfiles::shownChild<ScreensDialog>(&w);
                 if (!dialog)
                     return false;
                 dialog->warn = [&](const QString &title, const QString &text) {
                     r.boxes << title + QLatin1Char('|') + text;
                 };
                 dialog->passwordCheck = [] {
                     return true;
                 };
                 dialog->table()->selectRow(ownfiles::rowOf(dialog->table(), QStringLiteral("default")));
                 dialog->btnCopyClicked_SLOT();
                 dialog->edNameEditingFinished_SLOT();
                 dialog->close();
                 return QFileInfo(screenDir(QStringLiteral("default_copy"))).isDir();
             },
             screenDir(QStringLiteral("default_copy")), screenFiles},
            {"the screen editor's Save As onto a new screen",
             [&] {
                 w.action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
                 if (!w.screenManager()->isEditMode())
                     return false;
                 // The editor's notice that the default screen is overwritten by an update.
                 r.boxes.clear();
                 EditGuiDialog *editor = EditGuiDialog::instance();
                 editor->saveAsBClicked_SLOT();
                 auto *dialog = ownfiles::shownChild<ScreensDialog>(editor);
                 if (!dialog)
                     return false;
                 dialog->passwordCheck = [] {
                     return true;
                 };
                 dialog->btnCreateNewClicked_SLOT();
                 dialog->nameEdit()->setText(QStringLiteral("saved2"));
                 dialog->edNameEditingFinished_SLOT();
                 dialog->table()->selectRow(ownfiles::rowOf(dialog->table(), QStringLiteral("saved2")));
                 const int setUps = r.setUps;
                 dialog->btnOperCicked_SLOT();
                 // Editing ends and the saved screen is set up.
                 return testutil::waitUntil([&] { return !w.screenManager()->isEditMode() && r.setUps > setUps; },
                                            60000);
             },
             screenDir(QStringLiteral("saved2")), screenFiles},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        r.boxes.clear();
        r.said.clear();
        EXPECT_TRUE(row.run());
        QCoreApplication::processEvents();
        EXPECT_TRUE(r.boxes.isEmpty()) << qPrintable(r.boxes.join('\n'));
        EXPECT_TRUE(ownfiles::refusals(r.said).isEmpty()) << qPrintable(r.said.join('\n'));
        if (row.result.isEmpty())
            continue;
        const QMap<QString, QByteArray> made = ownfiles::picturesIn(row.result);
        EXPECT_EQ(made.keys(), row.expected.keys());
        for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it)
            EXPECT_TRUE(made.value(it.key()) == it.value()) << qPrintable(it.key());
    }
    // The operator was told of no file left unopened.
    EXPECT_FALSE(dialogtest::collectedMessages(w).contains(QStringLiteral("not opened")))
            << qPrintable(dialogtest::collectedMessages(w));
}

// The laser preview: File > Open of an ordinary photograph and Ok in the laser configuration make
// the job, whose picture the tool-path view draws from the program's laser image file. The guard
// charged each of those loads by name to the screen until the next screen: the third job of 500 x
// 500 pixels showed a plain square and said the picture was past the screen's limit, a 2000 x 2000
// one was shown once, a 3000 x 3000 one never. The program's own picture is read as its own: every
// job's picture is drawn at its size. Needs OpenGL (a display).
TEST(OwnFilesOnDisplay, EveryLaserJobsPictureIsDrawnInTheToolPathView)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        GTEST_SKIP() << "needs a display with OpenGL (ctest LaserPreviewOnVirtualDisplay)";
    OwnFilesRig r;
    ASSERT_TRUE(r.pictures);
    ASSERT_TRUE(r.screenUp);
    MainWindow &w = *r.window;
    Engine *engine = r.rig.engine.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QList<SimGLWidget *> views = OwnFilesRig::pathViews();
    ASSERT_FALSE(views.isEmpty()) << "the shipped screen's view is the real one";
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return std::all_of(views.cbegin(), views.cend(), [](SimGLWidget *v) { return v->glReady(); }); },
            60000));
    // An ordinary photograph.
    QTemporaryDir outside;
    const QString photo = outside.filePath(QStringLiteral("photo.jpg"));
    {
        QImage image(1500, 1500, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / 1499, y * 255 / 1499, 128));
        ASSERT_TRUE(image.save(photo, "JPG"));
    }
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return photo;
    };
    const auto typeInto = [](QLineEdit *box, const QString &text) {
        box->setText(text);
        Q_EMIT box->editingFinished();
    };
    const struct
    {
        double millimetres; // the job's width and height at 0.2 mm a pixel
        int pixels;
    } jobs[] = {{100, 500}, {100, 500}, {100, 500}, {400, 2000}, {400, 2000}, {600, 3000}};
    int number = 0;
    for (const auto &job : jobs) {
        SCOPED_TRACE(QStringLiteral("job %1 of %2 x %2").arg(++number).arg(job.pixels).toStdString());
        r.said.clear();
        w.onOpenGCodeClicked();
        QPointer<LaserImageDialog> dialog = ownfiles::shownChild<LaserImageDialog>(&w);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(testutil::waitUntil([&] { return dialog->isImageLoaded(); }, 60000));
        auto *keep = dialog->findChild<QCheckBox *>(QStringLiteral("proportion"));
        ASSERT_NE(keep, nullptr);
        if (!keep->isChecked())
            keep->click();
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("lineHeight")), QStringLiteral("0.2"));
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("width")), QString::number(job.millimetres));
        ASSERT_TRUE(testutil::waitUntil(
                [&] {
                    return engine->getLaserKeepAspectRatio() && engine->getLaserImgPixelSize() == 0.2
                           && engine->getLaserImgWidth() == job.millimetres
                           && engine->getLaserImgHeight() == job.millimetres;
                },
                60000));
        const int loaded = r.rig.rec.loadedFiles.size();
        dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loaded; }, 120000));
        EXPECT_TRUE(testutil::waitUntil(
                [&] {
                    return std::all_of(views.cbegin(), views.cend(), [&](SimGLWidget *v) {
                        return v->laserImageSize() == QSize(job.pixels, job.pixels);
                    });
                },
                60000))
                << views.first()->laserImageSize().width();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ownfiles::refusals(r.said).isEmpty()) << qPrintable(r.said.join('\n'));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    views.first()->grabFramebuffer().save(testutil::artefactPath(QStringLiteral("laser-preview-3000.png")));
    EXPECT_FALSE(dialogtest::collectedMessages(w).contains(QStringLiteral("not opened")))
            << qPrintable(dialogtest::collectedMessages(w));
}

// Files from outside that would hold the engine, through File > Open of the whole window on the
// engine connected to its simulator: a pipe with no writer, /dev/zero, a picture whose header
// announces 20000 x 20000 pixels and a folder, each named as a laser picture (.png) and as a cam
// file (.gcd). The laser picture was read on the engine's thread by its name: the pipe's opening
// waited for a writer, and a program opened meanwhile was never loaded; the others opened the
// laser dialog with an empty preview and no word. Each is refused by the rule of outside files,
// and the operator reads why, in the laser dialog or among the program's messages; meanwhile
// (the pipe still without a writer) the engine loads a G-code program opened from the window and
// takes a jog step. Beside them the operator's own PNG and JPEG pictures, and a cam profile, load.
TEST(OwnFilesBesideTheScreen, FilesThatWouldHoldTheEngineAreRefusedWithTheirReasonWhileItAnswers)
{
    OwnFilesRig r;
    ASSERT_TRUE(r.pictures);
    ASSERT_TRUE(r.screenUp);
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_EQ(r.rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(r.rig.waitState(Idle));
    MainWindow &w = *r.window;
    Engine *engine = r.rig.engine.get();
    // The wheel centre 8 from the cam axis, where the cam profile's passes begin.
    ASSERT_TRUE(r.rig.load("G21 G90\nG1 X8 Y0 F1200\nM30\n"));
    Q_EMIT engine->startTrajectory_SIG(enginetest::kScriptRun);
    ASSERT_TRUE(r.rig.waitState(Trajectory));
    ASSERT_TRUE(r.rig.waitState(Idle, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.standsAt(Vector6(8, 0, 0, 0, 0, 0), 1e-4); }, 30000));
    // Jog steps of 0.5, each answered.
    QList<int> jogAnswers;
    QObject receiver;
    for (auto answer :
         {&Engine::setJogModeFinished_SIG, &Engine::setJogSpeedFinished_SIG, &Engine::setJogStepFinished_SIG})
        QObject::connect(engine, answer, &receiver, [&](EngineError::Code code) { jogAnswers << int(code); });
    Q_EMIT engine->setJogMode_SIG(1);
    Q_EMIT engine->setJogSpeed_SIG(50.0f);
    Q_EMIT engine->setJogStep_SIG(0.5f);
    ASSERT_TRUE(testutil::waitUntil([&] { return jogAnswers.size() == 3; }));
    ASSERT_EQ(jogAnswers, (QList<int>{0, 0, 0}));

    QTemporaryDir outside;
    const auto at = [&](const char *name) {
        return outside.filePath(QString::fromLatin1(name));
    };
    for (const char *suffix : {".png", ".gcd"})
        ASSERT_TRUE(testutil::makeHoldingFiles(outside.path(), QString::fromLatin1(suffix)).made);
    ASSERT_TRUE(ownfiles::writePicture(at("job.png"), 400, 300, QColor(120, 120, 120)));
    {
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(200, 150, 100));
        ASSERT_TRUE(photo.save(at("job.jpg"), "JPG"));
    }
    ASSERT_TRUE(testutil::writeFile(at("round.gcd"), camtest::roundCamProfile(13, 0.2, "4.0")));
    ASSERT_TRUE(testutil::writeFile(at("part.ngc"), "G21 G90\nG0 X1 Y1\nG1 X5 F600\nM30\n"));
    testutil::PipeUnblocker picturePipe(at("photo.png"), 120000);
    testutil::PipeUnblocker camPipe(at("photo.gcd"), 120000);

    QString chosen;
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return chosen;
    };
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const QString tooManyPixels
            = QStringLiteral("It is a picture of 20000 x 20000 pixels, more than the limit of 67.1 million pixels.");
    const QString noProfile = QStringLiteral("holds no cam profile: more than 3 points are needed, it gives 0.");
    enum class Kind { Picture, Cam };
    const struct
    {
        const char *file;
        Kind kind;
        QString reason; // after the file's name; empty: it loads
    } rows[] = {
            {"photo.png", Kind::Picture, QStringLiteral("was not opened. ") + notRegular},
            {"zero.png", Kind::Picture, QStringLiteral("was not opened. ") + notRegular},
            {"liar.png", Kind::Picture, QStringLiteral("was not opened. ") + tooManyPixels},
            {"folder.png", Kind::Picture, QStringLiteral("was not opened. ") + notRegular},
            {"photo.gcd", Kind::Cam, QStringLiteral("was not read. ") + notRegular},
            {"zero.gcd", Kind::Cam, QStringLiteral("was not read. ") + notRegular},
            {"liar.gcd", Kind::Cam, noProfile},
            {"folder.gcd", Kind::Cam, QStringLiteral("was not read. ") + notRegular},
            {"job.png", Kind::Picture, QString()},
            {"job.jpg", Kind::Picture, QString()},
            {"round.gcd", Kind::Cam, QString()},
    };
    // The cam settings' confirmation, small passes so that the program is short.
    const auto confirmCamSettings = [&] {
        ConfigCamInterpDialog *dialog = nullptr;
        if (!testutil::waitUntil([&] { return (dialog = ownfiles::shownChild<ConfigCamInterpDialog>(&w)); }, 60000))
            return false;
        const struct
        {
            const char *key;
            const char *value;
        } settings[] = {{"startAllow", "0.5"},
                        {"allowDecrPerRound", "0.25"},
                        {"finishCyclesNr", "1"},
                        {"afterFinishCyclesNr", "1"},
                        {"almostFinishCyclesNr", "1"},
                        {"afterFinishAllow", "0"},
                        {"safeDist", "1"}};
        for (const auto &s : settings) {
            auto *field = dialog->findChild<QLineEdit *>(QString::fromLatin1(s.key));
            if (!field)
                return false;
            field->setText(QString::fromLatin1(s.value));
        }
        dialog->findChild<QPushButton *>(QStringLiteral("loadB"))->click();
        return true;
    };
    int step = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        chosen = at(row.file);
        const QString said
                = (row.kind == Kind::Picture ? QStringLiteral("The picture ") : QStringLiteral("The cam file "))
                  + chosen + QLatin1Char(' ') + row.reason;
        const int loaded = r.rig.rec.loadedFiles.size();
        w.onOpenGCodeClicked();
        if (row.kind == Kind::Picture) {
            QPointer<LaserImageDialog> dialog = ownfiles::shownChild<LaserImageDialog>(&w);
            ASSERT_TRUE(dialog);
            if (row.reason.isEmpty()) {
                EXPECT_TRUE(testutil::waitUntil([&] { return dialog->isImageLoaded(); }, 60000));
                EXPECT_TRUE(dialog->refusalText().isEmpty()) << qPrintable(dialog->refusalText());
            } else {
                EXPECT_TRUE(testutil::waitUntil([&] { return dialog->refusalText() == said; }, 60000))
                        << qPrintable(dialog->refusalText());
                EXPECT_FALSE(dialog->isImageLoaded());
                dialog->grab().save(testutil::artefactPath(QStringLiteral("laser-refused-%1.png").arg(row.file)));
            }
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else if (row.reason.isEmpty() || row.reason == noProfile) {
            // A regular file: its settings are asked for, and the confirmation reads it.
            ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loaded; }, 60000));
            ASSERT_TRUE(confirmCamSettings());
            if (row.reason.isEmpty()) {
                EXPECT_TRUE(testutil::waitUntil([&] { return engine->getInterpreter()->getGCodeLines().size() > 30; },
                                                60000))
                        << qPrintable(engine->getInterpreter()->getGCodeLines().join('|')
                                      + " messages: " + dialogtest::collectedMessages(w)
                                      + " warnings: " + r.rig.rec.warnings.join(" | "));
                EXPECT_FALSE(dialogtest::collectedMessages(w).contains(chosen));
            } else {
                EXPECT_TRUE(testutil::waitUntil([&] { return dialogtest::collectedMessages(w).contains(said); }, 60000))
                        << qPrintable(dialogtest::collectedMessages(w));
            }
        } else {
            // Refused before its settings are asked for: no load of it stays.
            ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loaded; }, 60000));
            EXPECT_TRUE(r.rig.rec.loadedFiles.last().isEmpty());
            EXPECT_TRUE(testutil::waitUntil([&] { return dialogtest::collectedMessages(w).contains(said); }, 60000))
                    << qPrintable(dialogtest::collectedMessages(w));
            EXPECT_EQ(ownfiles::shownChild<ConfigCamInterpDialog>(&w), nullptr);
        }

        // Meanwhile the engine answers: a program opened from the window loads, a jog step runs.
        chosen = at("part.ngc");
        const int before = r.rig.rec.loadedFiles.size();
        w.onOpenGCodeClicked();
        EXPECT_TRUE(r.rig.waitForProgramWork([&] { return r.rig.rec.loadedFiles.size() > before; }));
        EXPECT_EQ(r.rig.rec.loadedFiles.value(before), chosen);
        const double from = r.rig.simulatedPosition().value(1);
        const bool up = (step++ % 2) == 0;
        ASSERT_TRUE(r.rig.waitState(Idle));
        Q_EMIT engine->jogEvent_SIG(JOG_EVENT(up ? 16 : 18));
        EXPECT_TRUE(testutil::waitUntil(
                [&] {
                    return std::fabs(r.rig.simulatedPosition().value(1) - (from + (up ? 0.5 : -0.5))) < 1e-4
                           && engine->getState() == Idle;
                },
                60000))
                << r.rig.simulatedPosition().value(1);
        Q_EMIT engine->jogEvent_SIG(JOG_EVENT(up ? 17 : 19));
        EXPECT_FALSE(picturePipe.unblocked());
        EXPECT_FALSE(camPipe.unblocked());
    }
}
