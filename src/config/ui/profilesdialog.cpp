/*
 * Lists the profiles found on disk and lets the user start, create, copy, import, export or delete
 * one. The file work is done by profileops; this class asks the questions, reports errors and
 * rereads the list. Creating, copying and a clashing import share one name field: openNameEdit()
 * stores a mode, and edNameEditingFinished_SLOT() acts on it. Starting a profile announces it by
 * signal, shows the main window and closes the dialog. On the first show() of a program run, a
 * usable default profile is started without showing the list.
 */
#include "config/ui/profilesdialog.h"

#include "config/configlog.h"
#include "config/datapaths.h"
#include "config/profileoperations.h"
#include "config/textexception.h"
#include "engine/engine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

const char *ProfilesDialog::defaultProfileKey = "defaultProfileKey";
// Static, so the automatic start of the default profile is tried once per program run, not once
// per dialog object.
bool ProfilesDialog::firstShow = true;

namespace {
const QString kFilter = QStringLiteral("Profile (*.hnprof)");
}

ProfilesDialog::ProfilesDialog(QWidget *mw, QWidget *parent, Engine *e)
    : QDialog(parent), mainWindow(mw), engine(e), settings(new QSettings(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProfilesDialog"));
    resize(518, 305);
    auto *verticalLayout2 = new QVBoxLayout(this);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    tableWidget = new QTableWidget(splitter);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    auto *layoutWidget = new QWidget(splitter);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    auto *verticalLayout = new QVBoxLayout(layoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Auto-default is off so that Enter typed in the name field doesn't also click one of these
    // buttons.
    auto makeButton = [layoutWidget, verticalLayout](const char *name) {
        auto *b = new QPushButton(layoutWidget);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        verticalLayout->addWidget(b);
        return b;
    };
    auto makeLine = [layoutWidget, verticalLayout](const char *name) {
        auto *line = new QFrame(layoutWidget);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout->addWidget(line);
    };
    btnStart = makeButton("btnStart");
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    btnCreateNew = makeButton("btnCreateNew");
    btnCopy = makeButton("btnCopy");
    makeLine("line");
    btnImport = makeButton("btnImport");
    btnExport = makeButton("btnExport");
    makeLine("line_2");
    btnDelete = makeButton("btnDelete");
    verticalLayout2->addWidget(splitter, 1);
    labProblems = new QLabel(this);
    labProblems->setObjectName(QStringLiteral("labProblems"));
    labProblems->setWordWrap(true);
    labProblems->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Profile names come from the disk; as plain text they are shown literally, even if they
    // contain markup characters.
    labProblems->setTextFormat(Qt::PlainText);
    labProblems->hide();
    verticalLayout2->addWidget(labProblems);
    cbDefault = new QCheckBox(this);
    cbDefault->setObjectName(QStringLiteral("cbDefault"));
    verticalLayout2->addWidget(cbDefault);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    verticalLayout2->addWidget(edName);

    // The message boxes and file pickers of this class are reached only through these callables,
    // so replacing one changes every place that uses it.
    warn = [this](const QString &title, const QString &text) {
        QMessageBox::warning(this, title, text);
    };
    ask = [this](const QString &title, const QString &text) {
        return static_cast<int>(QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No));
    };
    saveFileName = [](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(nullptr, caption, QString(), filter);
    };
    openFileName = [](const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
    };
    // Status texts go out through the engine's signals; without an engine they are dropped.
    warningMessage = [this](const QString &text) {
        if (engine)
            Q_EMIT engine->warning_SIG(text);
    };
    infoMessage = [this](const QString &text) {
        if (engine)
            Q_EMIT engine->info_SIG(text);
    };

    retranslate();
    // The table is filled before the signals are connected, so filling it doesn't trigger the
    // slots.
    readProfiles();
    connect(btnCreateNew, &QPushButton::clicked, this, &ProfilesDialog::btnCreateNewClicked_SLOT, Qt::UniqueConnection);
    connect(btnStart, &QPushButton::clicked, this, &ProfilesDialog::btnStartCicked_SLOT, Qt::UniqueConnection);
    connect(btnDelete, &QPushButton::clicked, this, &ProfilesDialog::btnDeleteClicked_SLOT, Qt::UniqueConnection);
    connect(btnCopy, &QPushButton::clicked, this, &ProfilesDialog::btnCopyClicked_SLOT, Qt::UniqueConnection);
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, &ProfilesDialog::cellDoubleClicked_SLOT,
            Qt::UniqueConnection);
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &ProfilesDialog::itemSelectionChanged_SLOT,
            Qt::UniqueConnection);
    connect(edName, &QLineEdit::editingFinished, this, &ProfilesDialog::edNameEditingFinished_SLOT,
            Qt::UniqueConnection);
    connect(btnImport, &QPushButton::clicked, this, &ProfilesDialog::btnImportClicked_SLOT, Qt::UniqueConnection);
    connect(btnExport, &QPushButton::clicked, this, &ProfilesDialog::btnExportClicked_SLOT, Qt::UniqueConnection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edName->hide();
    // Called by hand because no selection change has happened yet: with nothing selected, the
    // buttons that need a profile start disabled.
    itemSelectionChanged_SLOT();
}

ProfilesDialog::~ProfilesDialog()
{
    qCDebug(lcConfig) << "~~ProfilesDialog";
}

// Searches by object name, for example "btnStart", through nested children too; returns null if no
// button has that name.
QPushButton *ProfilesDialog::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

// Rebuilds the table from the disk. Entry i of m_fileStates belongs to table row i, so both have
// to be refilled together and in the same order. If the folder can't be created, this is logged
// and the listing goes on.
void ProfilesDialog::readProfiles()
{
    const QString folder = profilesDir();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        qCCritical(lcConfig) << "Can't create profiles directory!";
    tableWidget->clear();
    tableWidget->setColumnCount(1);
    // clear() has removed the header text along with the items, so it is set again.
    tableWidget->setHorizontalHeaderLabels({tr("Profile name")});
    const QStringList names = profileops::listProfiles();
    tableWidget->setRowCount(names.size());
    m_fileStates.clear();
    for (int i = 0; i < names.size(); ++i) {
        tableWidget->setItem(i, 0, new QTableWidgetItem(names.at(i)));
        const boundedfile::Status state = profileops::configFileState(names.at(i));
        m_fileStates.append(state);
        if (state != boundedfile::Status::Ok)
            qCWarning(lcConfig).noquote()
                    << "profile" << names.at(i) << "config.xml cannot be read:" << fileStateText(state);
    }
    showFileStates();
    // A reread also ends any name entry in progress.
    edName->clear();
    edName->hide();
}

QString ProfilesDialog::fileStateText(boundedfile::Status state) const
{
    // Only a failed open brings its own translated detail; for the other states an empty detail is
    // passed.
    return boundedfile::reasonText(state, boundedfile::kMaxConfigFileBytes,
                                   state == boundedfile::Status::OpenFailed ? tr("no permission to read it")
                                                                            : QString());
}

// Marks the rows of unreadable profiles and sums them up below the table. It works from the stored
// states and reads no files, so it can run again just to change the language.
void ProfilesDialog::showFileStates()
{
    QStringList problems;
    for (int i = 0; i < m_fileStates.size() && i < tableWidget->rowCount(); ++i) {
        QTableWidgetItem *item = tableWidget->item(i, 0);
        const boundedfile::Status state = m_fileStates.at(i);
        if (!item || state == boundedfile::Status::Ok)
            continue;
        const QString reason = fileStateText(state);
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        item->setToolTip(tr("Its configuration file config.xml cannot be read. %1").arg(reason));
        problems << item->text() + QStringLiteral(": ") + reason;
    }
    if (problems.isEmpty()) {
        labProblems->clear();
    } else {
        // A few lines at most, so the list keeps its room; every row's tip names its own reason.
        constexpr int kShownProblems = 5;
        // Shortened before the heading is added, so the heading doesn't count. With 8 problems the
        // label shows the heading, 5 profiles and a line for the 3 others, 7 lines in all.
        if (problems.size() > kShownProblems) {
            const int more = problems.size() - kShownProblems;
            problems = problems.mid(0, kShownProblems);
            problems << tr("... and %n more (the tip of each marked row names its reason).", nullptr, more);
        }
        problems.prepend(tr("The configuration file config.xml of these profiles cannot be read:"));
        labProblems->setText(problems.join(QLatin1Char('\n')));
    }
    labProblems->setVisible(!problems.isEmpty());
}

void ProfilesDialog::retranslate()
{
    setWindowTitle(tr("Configuration Profile Selection"));
    btnStart->setText(tr("Start"));
    btnCreateNew->setText(tr("Create New"));
    btnCopy->setText(tr("Copy"));
    btnImport->setText(tr("Import"));
    btnExport->setText(tr("Export"));
    btnDelete->setText(tr("Delete"));
    cbDefault->setText(tr("Set the profile as default"));
    edName->setPlaceholderText(tr("Enter profile name..."));
    tableWidget->setHorizontalHeaderLabels({tr("Profile name")});
}

void ProfilesDialog::changeEvent(QEvent *event)
{
    // The dialog lives for the whole program: a language chosen in the main window reaches it
    // while it is hidden, before the next profile change shows it.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The tips and the summary hold translated reasons and have to be built anew as well.
        showFileStates();
    }
    QDialog::changeEvent(event);
}

// Returns the stored default only if it can be started now. An empty result covers a default never
// set, a missing profiles folder, a profile deleted since and an unreadable configuration, so a
// stale setting does no harm.
QString ProfilesDialog::defaultProfile() const
{
    const QString stored = settings->value(QLatin1String(defaultProfileKey)).toString();
    if (stored.isEmpty() || !QDir(profilesDir()).exists())
        return QString();
    // A default whose configuration cannot be read is not started: the list shows why.
    return profileops::listProfiles().contains(stored) && profileops::configFileState(stored) == boundedfile::Status::Ok
                   ? stored
                   : QString();
}

// QWidget::show() isn't virtual: a call through a QWidget pointer skips this function and simply
// shows the dialog.
void ProfilesDialog::show()
{
    // The box starts unticked each time, and startProfile() removes the stored default when it is
    // unticked. To keep a default, the user has to tick it again.
    cbDefault->setChecked(false);
    try {
        const QString def = defaultProfile();
        // The name comes from the settings, not from the list, so it is checked against the name
        // rule before use.
        if (firstShow && !def.isEmpty() && profileops::followsNameRule(def)) {
            // Same order as in startProfile(): the profile is announced first, then the main
            // window is shown, then its start is signalled.
            Q_EMIT setProfile_SIG(def);
            if (mainWindow)
                mainWindow->show();
            Q_EMIT mainWindowStart_SIG();
        } else {
            QDialog::show();
        }
    } catch (...) {
        // Whatever goes wrong with the default profile, the user still gets the list to choose
        // from.
        QDialog::show();
    }
    // Set on every path, so later calls show the list even if a default exists.
    firstShow = false;
}

// Unlike show(), this never starts the default profile by itself.
void ProfilesDialog::open()
{
    cbDefault->setChecked(false);
    QDialog::open();
}

// Common end of the Start button and the double click. The tick box decides about the default:
// ticked stores this name, unticked forgets any stored one.
void ProfilesDialog::startProfile(const QString &name)
{
    if (cbDefault->isChecked())
        settings->setValue(QLatin1String(defaultProfileKey), name);
    else
        settings->remove(QLatin1String(defaultProfileKey));
    // The comparison is case-sensitive: "Template_mill" brings the warning, "template_mill"
    // doesn't. The profile is announced only after the warning has returned.
    if (name.startsWith(QLatin1String("Template")))
        warn(tr("Warning!"), tr("This is a template profile. All changes in the configuration will be lost after "
                                "Kestrin update!"));
    Q_EMIT setProfile_SIG(name);
    if (mainWindow)
        mainWindow->show();
    Q_EMIT mainWindowStart_SIG();
    // Closing comes after the main window is shown, because eventFilter() takes a Close event of
    // this dialog without a visible main window as the end of the program.
    close();
}

void ProfilesDialog::btnStartCicked_SLOT()
{
    // One column and single selection mean this list holds one item at most.
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (!selected.isEmpty())
        startProfile(selected.first()->text());
}

void ProfilesDialog::cellDoubleClicked_SLOT(int row, int)
{
    if (QTableWidgetItem *item = tableWidget->item(row, 0))
        startProfile(item->text());
}

void ProfilesDialog::itemSelectionChanged_SLOT()
{
    const bool any = !tableWidget->selectedItems().isEmpty();
    btnDelete->setEnabled(any);
    btnStart->setEnabled(any);
    btnCopy->setEnabled(any);
    btnExport->setEnabled(any);
}

// Handles two cases: closing the dialog while no main window is visible, which ends the program,
// and Escape, which cancels a name entry. Other events go on to QDialog.
bool ProfilesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Close && !(mainWindow && mainWindow->isVisible())) {
        Q_EMIT programEnds_SIG();
        if (engine)
            engine->stop(StopActSource(ActSource(ActSourceType::profileDialogStopEvent, 0),
                                       ActSource(ActSourceType::none, 0), ActStopReason::closeProfileDialog));
        // Returning true keeps the Close event from the dialog itself; the end is left to the
        // signal and the engine stop.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Matches the dialog and its direct children, such as the name field. The table and the
        // buttons sit inside the splitter and have other parents.
        if (w && (w == this || w->parentWidget() == this)) {
            qCDebug(lcConfig) << Q_FUNC_INFO;
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                nameEditMode = 0;
                // Losing the focus makes a line edit emit editingFinished. Without the blocker,
                // Escape would run edNameEditingFinished_SLOT() with the half-typed name and could
                // create a profile.
                const QSignalBlocker block(edName);
                edName->clearFocus();
                edName->clear();
                edName->hide();
                // Swallowed, because QDialog would otherwise take Escape as a wish to close the
                // dialog.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Modes: 1 creates, 2 copies copySourceName, 3 imports importArchivePath. For 2 and 3 the caller
// sets that member as well, since the finishing slot reads it later.
void ProfilesDialog::openNameEdit(const QString &text, int mode)
{
    edName->setText(text);
    edName->show();
    edName->setFocus();
    nameEditMode = mode;
}

void ProfilesDialog::btnCreateNewClicked_SLOT()
{
    openNameEdit(QString(), 1);
}

void ProfilesDialog::btnCopyClicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // Remembered now because the selection may change while the name is being typed. For "Mill"
    // the field proposes "Mill_copy".
    copySourceName = selected.first()->text();
    openNameEdit(copySourceName + QStringLiteral("_copy"), 2);
}

// Runs after the import, when the profile is already on disk, so refusing means deleting it again.
// An imported profile without scripts is kept without a question.
bool ProfilesDialog::confirmImportedScripts(const QString &name)
{
    const QStringList scripts = profileops::scriptFiles(profileops::profileFolder(name));
    if (scripts.isEmpty())
        return true;
    const QString text = tr("The imported profile \"%1\" holds scripts that its buttons and actions run:\n\n%2\n\n"
                            "Keep the profile?")
                                 .arg(name, scripts.join(QLatin1Char('\n')));
    if (ask(tr("Import profile"), text) == QMessageBox::Yes)
        return true;
    profileops::deleteProfile(name);
    return false;
}

// Runs when Enter is pressed or the field loses focus, and carries out the action chosen by
// nameEditMode. The name is read before the field is cleared; an empty one ends the entry without
// a message.
void ProfilesDialog::edNameEditingFinished_SLOT()
{
    const QString name = edName->text().trimmed();
    // clearFocus() would emit editingFinished again and re-enter this slot.
    const QSignalBlocker block(edName);
    edName->clearFocus();
    edName->clear();
    edName->hide();
    if (name.isEmpty())
        return;
    if (!profileops::followsNameRule(name)) {
        qCDebug(lcConfig) << "Reg exp err";
        warn(tr("Can't create profile"), tr("Wrong profile name.\r\n Allowed signs: 0-9, a-z, A-Z, -, _"));
        return;
    }
    // The folder comes from the profiles folder and the name; the current profile stays as it is.
    const QString folder = profileops::profileFolder(name);
    // Tested before anything is written, so an existing profile is never the target of a create,
    // copy or import from here.
    if (QFileInfo::exists(folder)) {
        qCDebug(lcConfig) << "Profile exists";
        // Indexed by nameEditMode, so mode 2 gives "Can't copy profile"; the empty entry 0 only
        // keeps the numbers aligned. The same texts stand as tr() literals elsewhere in this
        // function and share their translations.
        static const char *const titles[] = {"", "Can't create profile", "Can't copy profile", "Can't import profile"};
        if (nameEditMode >= 1 && nameEditMode <= 3)
            warn(tr(titles[nameEditMode]), tr("Profile \"%1\" exists.").arg(name));
        return;
    }
    const QString signature = QString::fromLatin1(Q_FUNC_INFO);
    if (nameEditMode == 1) {
        // A failed create returns without rereading the list. Failed copies and imports instead
        // run on to readProfiles(), so the table shows what is on disk afterwards.
        try {
            profileops::createProfile(name);
        } catch (const profileops::CreateProfileError &e) {
            // Each step names itself; the table stays as it was.
            switch (e.step()) {
            case profileops::CreateProfileError::Folder:
                qCCritical(lcConfig) << "mkdir err" << folder;
                warn(tr("Can't create profile"), tr("No permission."));
                break;
            case profileops::CreateProfileError::Scripts:
                qCCritical(lcConfig) << "copy profile: " << e.text();
                warn(e.text(), tr("Copy profile error"));
                break;
            case profileops::CreateProfileError::Config:
                qCCritical(lcConfig) << "make config.xml: " << e.text();
                warn(e.text(), tr("Making config.xml error"));
                break;
            }
            return;
        } catch (const TextException &e) {
            // The finished folder did not take its name (or the name was taken meanwhile).
            qCCritical(lcConfig) << "make profile: " << e.text();
            warn(tr("Can't create profile"), e.text());
            return;
        }
    } else if (nameEditMode == 2) {
        try {
            profileops::copyProfile(copySourceName, name);
        } catch (const TextException &e) {
            // The operator reads the cause; the chain of operations is for the log.
            qCCritical(lcConfig).noquote() << signature + QStringLiteral("->") + e.text();
            warn(tr("Can't copy profile"), e.operatorText());
        }
    } else if (nameEditMode == 3) {
        try {
            // The typed name replaces the one stored in the archive.
            profileops::importProfile(importArchivePath, name);
            // Its result isn't needed: kept or deleted, the list is reread below.
            confirmImportedScripts(name);
        } catch (const TextException &e) {
            qCCritical(lcConfig).noquote() << signature + QStringLiteral("->") + e.text();
            warn(tr("Can't import profile"), e.operatorText());
        }
    }
    readProfiles();
    edName->hide();
}

void ProfilesDialog::btnDeleteClicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (!selected.isEmpty())
        deleteProfile(selected.first()->row());
}

// Only an explicit Yes deletes. A stored default of this name stays in the settings, but
// defaultProfile() ignores it once the profile is no longer listed.
void ProfilesDialog::deleteProfile(int row)
{
    QTableWidgetItem *item = tableWidget->item(row, 0);
    if (!item)
        return;
    const QString name = item->text();
    if (ask(tr("Delete profile"), tr("Do you want delete profile \"%1\"?").arg(name)) != QMessageBox::Yes)
        return;
    try {
        profileops::deleteProfile(name);
    } catch (const TextException &e) {
        qCCritical(lcConfig) << Q_FUNC_INFO << "->" << e.text();
        warn(tr("Error"), tr("Can't delete profile folder"));
    }
    // Reread after a failure too, so the table follows the disk and not the attempt.
    readProfiles();
}

void ProfilesDialog::makeConfigXML(QString path)
{
    profileops::makeConfigXML(path);
}

void ProfilesDialog::btnExportClicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text();
    const QString file = saveFileName(tr("Export profile"), kFilter);
    // A cancelled picker gives an empty name and is reported like a failed export.
    if (file.isEmpty()) {
        warningMessage(tr("Profile export failed"));
        return;
    }
    try {
        // Declining leaves the existing file untouched and ends without a message.
        if (QFileInfo::exists(file)
            && ask(tr("Export profile"),
                   tr("File \"%1\" exists. Do you want overwrite it?").arg(QFileInfo(file).fileName()))
                       != QMessageBox::Yes)
            return;
        profileops::exportProfile(name, file);
        readProfiles();
        infoMessage(tr("Profile export success."));
    } catch (const TextException &e) {
        // The full error text goes to the log, the shorter operator text to the user.
        qCWarning(lcConfig).noquote() << e.text() + QStringLiteral(": profile export failed");
        warningMessage(tr("Profile export failed. %1").arg(e.operatorText()));
    }
}

// Takes one of two ways. If the archive's own name is valid and free, the import runs at once;
// otherwise the name field opens in mode 3 and edNameEditingFinished_SLOT() completes the import.
void ProfilesDialog::btnImportClicked_SLOT()
{
    const QString file = openFileName(tr("Import profile"), kFilter);
    if (file.isEmpty()) {
        warningMessage(tr("Profile import failed"));
        return;
    }
    try {
        const QString name = profileops::archiveProfileName(file);
        // A stored name that is no plain folder name is never used: a new one is asked for, as
        // on a clash.
        const bool usable = profileops::followsNameRule(name);
        // If "Mill" is taken, the field proposes "Mill_copy"; an unusable stored name leads to
        // "imported_copy".
        if (!usable || QFileInfo::exists(QDir(profilesDir()).filePath(name))) {
            // Kept in a member because the import continues in another slot, after this one has
            // returned.
            importArchivePath = file;
            openNameEdit((usable ? name : QStringLiteral("imported")) + QStringLiteral("_copy"), 3);
            return;
        }
        profileops::importProfile(file, QString());
        // Looks in the folder of the archive's own name, which was found free above, so a refusal
        // deletes only what was just imported.
        confirmImportedScripts(name);
        // Comes after the question, so a refused profile doesn't appear in the list.
        readProfiles();
    } catch (const TextException &e) {
        qCWarning(lcConfig).noquote() << e.text() + QStringLiteral(": profile import failed");
        warningMessage(tr("Profile import failed. %1").arg(e.operatorText()));
    }
}
