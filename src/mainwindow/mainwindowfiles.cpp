// The main window's program files (open, recent files, reload after a change on disk, load
// progress, close), its Language menu and the choice of the Python interpreter.
#include "mainwindow/mainwindow.h"

#include "config/datapaths.h"
#include "config/ui/fileloader.h"
#include "editors/editorentries.h"
#include "engine/engine.h"
#include "lasercam/ui/laserimagedialog.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/languagemenu.h"
#include "mainwindow/loadgcodestatusdialog.h"
#include "mainwindow/mainwindowlog.h"
#include "mainwindow/pythonpath.h"
#include "pathview/glwidgetmanager.h"
#include "screen/openfiletoolbuttonmanager.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

bool isImageFile(const QString &path)
{
    static const QStringList suffixes = {"jpg", "jpeg", "bmp", "png", "gif"};
    return suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Program files

void MainWindow::onOpenGCodeClicked()
{
    if (!isEStopOrIdle()) {
        warningMB(QStringLiteral("Warning"), QStringLiteral("Device not in estop or idle state."));
        return;
    }
    // Also when the operator cancels: the dialog starts from the plain Cartesian coordinates.
    Q_EMIT m_engine->resetCoordTrans_SIG(0);
    FileLoader loader(m_engine, programFileChooser);
    const QString path = loader.openFile(
            tr("Open file"),
            tr("G-Code (*.nc *.ngc *.tap);;Image (*.jpg *.jpeg *.bmp *.png *.gif);;Text (*.txt);;All (*.*)"),
            QStringLiteral("OpenFlt"));
    if (path.isEmpty())
        return;
    openFileOrImage(path);
}

void MainWindow::openFileOrImage(const QString &path)
{
    Q_EMIT m_engine->addNewLastUsedGCodeFile_SIG(path);
    if (isImageFile(path)) {
        // Images go to the laser engraving: its dialog loads the picture and makes the job.
        auto *dialog = new LaserImageDialog(path, this, m_engine);
        dialog->setModal(true);
        dialog->show();
        return;
    }
    if (path.isEmpty())
        return;
    Q_EMIT m_engine->setLastGCodePath_SIG(QFileInfo(path).absoluteFilePath());
    Q_EMIT m_engine->loadGCodeFile_SIG(path);
}

void MainWindow::lastSelectedGCodeFileChosen_SLOT(QAction *entry)
{
    if (!isEStopOrIdle()) {
        warningMB(QStringLiteral("Warning"), QStringLiteral("Device not in estop or idle state."));
        return;
    }
    Q_EMIT m_engine->resetCoordTrans_SIG(0);
    const QString path = entry ? entry->data().toString() : QString();
    Q_EMIT m_engine->addNewLastUsedGCodeFile_SIG(path);
    openFileOrImage(path);
}

void MainWindow::lastUsedGCodeList_SLOT(QList<QString> files)
{
    QMenu *menu = OpenFileToolButtonManager::getInstance()->menu();
    if (!menu)
        return;
    menu->clear();
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.exists())
            continue;
        QAction *entry = menu->addAction(info.fileName());
        entry->setData(info.absoluteFilePath());
    }
}

void MainWindow::fileChanged_SLOT(QString path)
{
    // A notification that arrives while the question is open is dropped.
    if (m_fileChangedQuestionOpen)
        return;
    m_fileChangedQuestionOpen = true;
    if (!isEStopOrIdle()) {
        warningMB(tr("GCode file modified"),
                  tr("GCode file modified while Device is not in EStop nor Idle state!\nThe file is NOT reloaded!"));
    } else if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (questionMB(tr("GCode file modified"),
                       tr("GCode file modified outside Kestrin.\nDo you want to reload the GCode file?"), false))
            Q_EMIT m_engine->loadGCodeFile_SIG(path);
    }
    m_fileChangedQuestionOpen = false;
}

void MainWindow::loadingGCodeFileStarted_SLOT(bool load)
{
    // A rebuild of the loaded program shows the dialog just as a file load does, but leaves the
    // main window active: the operator who pressed Start or Rewind there keeps its keys (the
    // screen's Stop among them), and the window is not painted again inactive and active around
    // the rebuild (each whole picture of the window is composed around the path view, a tenth of
    // a second of a core on a software renderer, while the Start's notice waits for the window).
    auto *dialog = new LoadGCodeStatusDialog(this, m_engine);
    if (!load)
        dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    connect(dialog, SIGNAL(stopLoadingGCode_SIG(StopActSource)), m_engine, SIGNAL(stopLoadingGCode_SIG(StopActSource)));
    connect(GLWidgetManager::instance(), &GLWidgetManager::generatingView_SIG, dialog,
            &LoadGCodeStatusDialog::generatingView_SLOT);
    dialog->show();
}

void MainWindow::onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool defaultEye)
{
    // The G-code lists fill themselves (and mark the line a failed load stopped at).
    qCInfo(lcMainWindow) << "program loaded:" << int(code) << lines.size() << "lines";
    // A refused load leaves the loaded program, and the views' camera on it, as they were.
    if (defaultEye && code != EngineError::DeviceNotInEStopNorIdle)
        GLWidgetManager::instance()->resetViewsToStandardView();
}

void MainWindow::gcodeFileClosed_SLOT(bool success)
{
    if (!success)
        warningMB(QStringLiteral("Warning"), QStringLiteral("Can't close file"));
}

void MainWindow::actionEditGCodeClicked_SLOT()
{
    openGCodeEditor(this, m_engine->gCodeFilePath());
}

// ---------------------------------------------------------------------------------------------
// Language

void MainWindow::createLanguageMenu(const QString &startCode)
{
    QMenu *languages = nullptr;
    for (QMenu *menu : qAsConst(m_menus)) {
        if (menu->objectName() == QLatin1String("menuLanguage"))
            languages = menu;
    }
    if (!languages || m_languageMenu)
        return;
    m_languageMenu = new LanguageMenu(languages, translationsDir(), this);
    // Kept as soon as it applies, not only when the window closes in order.
    connect(m_languageMenu, &LanguageMenu::languageChanged_SIG, this,
            [](const QString &code) { QSettings().setValue(QStringLiteral("language"), code); });
    m_languageMenu->build(startCode);
}

void MainWindow::languageChosen_SLOT(QAction *entry)
{
    if (m_languageMenu)
        m_languageMenu->languageChosen_SLOT(entry);
}

// ---------------------------------------------------------------------------------------------
// Python interpreter

void MainWindow::setPythonPathButtonClicked_SLOT()
{
    if (!isEStopOrIdle()) {
        warningMB(tr("Warning"), tr("Device not in estop or idle state."));
        return;
    }
    // The interpreter runs every script of the machine: choosing it takes the configuration password.
    if (!askPassword(PASSWORD_CONFIGURATION))
        return;
    const QString chosen = pythonPathChooser
                                   ? pythonPathChooser()
                                   : QFileDialog::getOpenFileName(this, tr("Set python path"), QDir::currentPath());
    if (chosen.isEmpty())
        return;
    if (!pythonpath::isExecutableFile(chosen)) {
        warningMB(tr("Python"), tr("The chosen file is not an executable program."));
        return;
    }
    if (!pythonpath::writePathFile(pythonInstallationPathFile(), chosen)) {
        warningMB(tr("Python"), tr("Python problem. Can't write python installation path file."));
        qCWarning(lcMainWindow) << "Can't write python installation path file";
        return;
    }
    if (!checkPython()) {
        setEnabled(true);
        return;
    }
    // The rest of the start: the screen, then the controller. The profile's configuration has
    // been in force since the start; loading it again would drop what the settings changed since.
    startWithConfiguration();
}
