#include "config/datapaths.h"
#include "config/ui/fileloader.h"
#include "engine/enginerig.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

using namespace enginetest;

namespace {

const QString kFilters
        = QStringLiteral("G-Code (*.nc *.ngc *.tap);;Image (*.jpg *.jpeg *.bmp *.png *.gif);;Text (*.txt);;All (*.*)");

// What the open dialog showed when it came up, and what the "operator" then did in it.
struct Seen
{
    QString folder;
    QString filter;
    QString caption;
};

class FileLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        testutil::writeFile(files.filePath("a.ngc"), "G0 X1\n");
        testutil::writeFile(files.filePath("notes.txt"), "x\n");
        QObject::connect(rig.engine.get(), &Engine::requestLastGCodePath_SIG, &receiver, [this] { ++asked; });
    }

    // Opens the real dialog; once it shows, records it, picks 'filter' and then 'file' (accept)
    // or cancels when 'file' is empty.
    QString open(const QString &start, const QString &filter, const QString &file, Seen *seen,
                 const QString &caption = QStringLiteral("Open file"))
    {
        QTimer timer;
        bool done = false;
        // The dialog may not take the file before it has read its folder: the choice is made
        // again on every tick while the dialog stays open.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (!done) {
                    seen->folder = QDir(dialog->directory()).absolutePath();
                    seen->filter = dialog->selectedNameFilter();
                    seen->caption = dialog->windowTitle();
                    if (!shot)
                        shot = dialog->grab().save(testutil::artefactPath("fileopendialog.png"));
                }
                done = true;
                if (!filter.isEmpty() && dialog->selectedNameFilter() != filter)
                    dialog->selectNameFilter(filter);
                if (file.isEmpty()) {
                    dialog->reject();
                } else {
                    // Typed into the name field, as the operator does: the dialog's own
                    // selection follows its folder model, which is read asynchronously.
                    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    name->setText(file);
                    static_cast<QDialog *>(dialog)->accept();
                }
            }
        });
        timer.start(20);
        return FileLoader(rig.engine.get()).openFile(caption, kFilters, QStringLiteral("OpenFlt"), start);
    }

    EngineRig rig;
    QObject receiver;
    int asked = 0;
    bool shot = false;
    QTemporaryDir files;
};

} // namespace

TEST_F(FileLoaderTest, GivenFolderAndRememberedFilterPerProfile)
{
    Seen seen;
    const QString chosen = open(files.path(), QStringLiteral("Text (*.txt)"), files.filePath("notes.txt"), &seen);
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(files.filePath("notes.txt")).canonicalFilePath());
    EXPECT_EQ(seen.folder, QDir(files.path()).absolutePath());
    EXPECT_EQ(seen.caption, QStringLiteral("Open file"));
    EXPECT_EQ(seen.filter, QStringLiteral("G-Code (*.nc *.ngc *.tap)")); // nothing remembered yet
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0); // a given folder needs no answer from the engine

    // The next call preselects the filter; a cancel still stores the filter shown at the end.
    open(files.path(), QStringLiteral("Image (*.jpg *.jpeg *.bmp *.png *.gif)"), QString(), &seen);
    EXPECT_EQ(seen.filter, QStringLiteral("Text (*.txt)"));
    EXPECT_TRUE(open(files.path(), QString(), QString(), &seen).isEmpty());
    EXPECT_EQ(seen.filter, QStringLiteral("Image (*.jpg *.jpeg *.bmp *.png *.gif)"));

    // Another profile keeps its own.
    const QString profile = currentProfileName();
    setCurrentProfileName(QStringLiteral("Laser"));
    open(files.path(), QString(), QString(), &seen);
    EXPECT_EQ(seen.filter, QStringLiteral("G-Code (*.nc *.ngc *.tap)"));
    setCurrentProfileName(profile);
    open(files.path(), QString(), QString(), &seen);
    EXPECT_EQ(seen.filter, QStringLiteral("Image (*.jpg *.jpeg *.bmp *.png *.gif)"));
}

TEST_F(FileLoaderTest, WithoutFolderOpensInTheLastProgramsFolderOrDocuments)
{
    // The user's documents folder, made to exist in a folder of the test's own.
    QTemporaryDir xdg;
    QDir(xdg.path()).mkpath(QStringLiteral("docs"));
    testutil::writeFile(xdg.filePath("user-dirs.dirs"),
                        "XDG_DOCUMENTS_DIR=\"" + xdg.filePath("docs").toUtf8() + "\"\n");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(documents.first(), xdg.filePath("docs"));

    Seen seen;
    Q_EMIT rig.engine->setLastGCodePath_SIG(QString());
    open(QString(), QString(), QString(), &seen);
    qputenv("XDG_CONFIG_HOME", previous);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen.folder, QDir(xdg.filePath("docs")).absolutePath());

    Q_EMIT rig.engine->setLastGCodePath_SIG(files.path());
    const QString chosen = open(QString(), QString(), files.filePath("a.ngc"), &seen);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(seen.folder, QDir(files.path()).absolutePath());
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("a.ngc"));
}
