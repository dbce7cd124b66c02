// Both editors read what the program loader reads: a regular file of a bounded size. A device
// (/dev/zero), a pipe and a file over the limit are refused at once, with a message that names the
// file and the reason, and the editor keeps its text, path and recent list. Real windows offscreen,
// real files in a temporary folder.
#include "editors/codeeditor.h"
#include "editors/gcodeeditwindow.h"
#include "editors/scripteditwindow.h"
#include "engine/enginerig.h"
#include "interpreter/gcodeinterpreter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every message box with OK and keeps its title, text and informative text.
class EditorRefusalBoxes
{
public:
    EditorRefusalBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                texts << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|')
                                 + box->informativeText();
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

struct RefusedFile
{
    const char *what;
    QString path;
    QString reason;
};

QList<RefusedFile> refusedFiles(const QTemporaryDir &dir, qint64 limit, const QString &limitText)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        ADD_FAILURE() << "no pipe";
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QFile f(big);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(limit + 1))
        ADD_FAILURE() << "no sparse file";
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    return {{"/dev/zero", QStringLiteral("/dev/zero"), notRegular},
            {"a pipe", fifo, notRegular},
            {"over the limit", big, QStringLiteral("It is larger than the limit of %1 MB.").arg(limitText)}};
}

} // namespace

TEST(EditorFileRule, TheGCodeEditorRefusesDevicesPipesAndFilesOverTheLoadersLimit)
{
    testutil::TempDataRoot root;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G0 X1\n"));
    GCodeEditWindow window;
    QStringList refusals;
    window.reportRefusal = [&](const QString &title, const QString &text, const QString &reason) {
        refusals << title + QLatin1Char('|') + text + QLatin1Char('|') + reason;
    };
    window.askMaybeSave = [] {
        return int(QMessageBox::Discard);
    };
    window.openGCodeFile_SLOT(program);
    ASSERT_EQ(window.filePath(), program);

    for (const RefusedFile &c : refusedFiles(dir, GCodeInterpreter::kMaxProgramFileBytes, QStringLiteral("256"))) {
        SCOPED_TRACE(c.what);
        refusals.clear();
        testutil::PipeUnblocker unblocker(c.path);
        window.openGCodeFile_SLOT(c.path);
        EXPECT_FALSE(unblocker.unblocked()) << "the editor waited on the pipe";
        EXPECT_EQ(refusals, QStringList{QStringLiteral("Open file|Can't open file: '%1'|%2").arg(c.path, c.reason)});
        EXPECT_EQ(window.filePath(), program);
        EXPECT_EQ(window.editor()->toPlainText(), QStringLiteral("G0 X1\n"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("part.ngc - GCode Editor"));
    }
    // A file that does not exist is not reported, as before.
    refusals.clear();
    window.openGCodeFile_SLOT(dir.filePath(QStringLiteral("missing.ngc")));
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_EQ(window.filePath(), program);
}

TEST(EditorFileRule, TheScriptEditorRefusesDevicesPipesAndLargeFilesFromItsRecentList)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("job.py"));
    ASSERT_TRUE(testutil::writeFile(script, "print('job')\n"));
    ScriptEditWindow window(nullptr, script, rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(window.filePath(), script);

    for (const RefusedFile &c : refusedFiles(dir, 16 * 1024 * 1024, QStringLiteral("16"))) {
        SCOPED_TRACE(c.what);
        testutil::PipeUnblocker unblocker(c.path);
        {
            EditorRefusalBoxes boxes;
            // As a pick from the recent list: error boxes shown.
            window.actOpenRecentTrigged_SLOT(c.path);
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Error!|Can't open file: '%1' !|%2")
                                                       .arg(QFileInfo(c.path).baseName(), c.reason)});
        }
        EXPECT_FALSE(unblocker.unblocked()) << "the editor waited on the pipe";
        // Opened from elsewhere without boxes: refused alike.
        window.actOpenTrigged_SLOT(c.path, false);
        EXPECT_EQ(window.filePath(), script);
        EXPECT_EQ(window.codeEditor()->toPlainText(), QStringLiteral("print('job')\n"));
        EXPECT_EQ(window.recentFiles(), QStringList{script});
    }
}
