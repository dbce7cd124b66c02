/*
 * Shows the folders under the screens directory as a one-column list and lets the user load or
 * save a screen, or create, copy and delete one. The mode picks the main action: 1 emits a save
 * request with the chosen name, any other value emits a load request. The table's text is the
 * folder name itself, so each action takes its target from the selected row. Create and copy run
 * in two steps: a button shows the name field and records the purpose, and the end of editing does
 * the disk work. After a change on disk the list is read again.
 */
#include "screen/screensdialog.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/passwordsmanager.h"
#include "config/textexception.h"
#include "engine/engine.h"
#include "screen/screenlog.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds the widgets, then the default callbacks, then fills the list and connects the slots.
// Widgets belong to their Qt parents, so nothing here is deleted by hand.
ScreensDialog::ScreensDialog(int m, QWidget *parent, Engine *e) : QDialog(parent), engine(e), mode(m)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ScreensDialog"));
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
    auto button = [layoutWidget, verticalLayout](const char *name, const QString &text) {
        auto *b = new QPushButton(text, layoutWidget);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so without this Enter in the name field
        // would also click one of them.
        b->setAutoDefault(false);
        verticalLayout->addWidget(b);
        return b;
    };
    btnOper = button("btnOper", QStringLiteral("..."));
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    btnCreateNew = button("btnCreateNew", QString());
    btnCopy = button("btnCopy", QString());
    auto *line = new QFrame(layoutWidget);
    line->setObjectName(QStringLiteral("line_2"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    btnDelete = button("btnDelete", QString());
    verticalLayout2->addWidget(splitter, 1);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    verticalLayout2->addWidget(edName);

    warn = [this](const QString &title, const QString &text) {
        QMessageBox::warning(this, title, text);
    };
    ask = [this](const QString &title, const QString &text) {
        return static_cast<int>(
                QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton));
    };
    // With no engine, no passwords manager or no editor password set, the answer is yes without a
    // prompt. Cancelling the prompt leaves ok false, which refuses before the text is verified.
    passwordCheck = [this]() {
        PasswordsManager *pm = engine ? engine->getPasswordsManager() : nullptr;
        if (!pm || !pm->hasPassword(PASSWORD_GUI_EDITOR))
            return true;
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Password"), tr("Screen editor password:"),
                                                   QLineEdit::Password, QString(), &ok);
        return ok && pm->verifyPassword(PASSWORD_GUI_EDITOR, text);
    };
    currentScreen = [this]() {
        return engine ? engine->getScreenName() : currentScreenName();
    };
    // A load request goes straight on to the engine's own signal; without an engine it reaches
    // only whoever else connects to it.
    if (engine)
        connect(this, &ScreensDialog::setScreenRequest_SIG, engine, &Engine::setScreen_SIG);

    readScreens();
    connect(btnCreateNew, &QPushButton::clicked, this, &ScreensDialog::btnCreateNewClicked_SLOT, Qt::UniqueConnection);
    connect(btnOper, &QPushButton::clicked, this, &ScreensDialog::btnOperCicked_SLOT, Qt::UniqueConnection);
    connect(btnDelete, &QPushButton::clicked, this, &ScreensDialog::btnDeleteClicked_SLOT, Qt::UniqueConnection);
    connect(btnCopy, &QPushButton::clicked, this, &ScreensDialog::btnCopyClicked_SLOT, Qt::UniqueConnection);
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, &ScreensDialog::cellDoubleClicked_SLOT,
            Qt::UniqueConnection);
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &ScreensDialog::itemSelectionChanged_SLOT,
            Qt::UniqueConnection);
    connect(edName, &QLineEdit::editingFinished, this, &ScreensDialog::edNameEditingFinished_SLOT,
            Qt::UniqueConnection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cell texts are used as folder names, so they must not be edited in place; a double click is
    // also left free to act as the main button.
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edName->hide();
    // Comes after readScreens, which makes the header item to be translated, and ends by setting
    // the buttons' first enabled states.
    retranslate();
}

void ScreensDialog::retranslate()
{
    setWindowTitle(mode == 1 ? tr("Screen saving") : tr("Screen selection"));
    if (mode != 1)
        btnOper->setText(tr("Load"));
    btnCreateNew->setText(tr("Create New"));
    btnCopy->setText(tr("Copy"));
    btnDelete->setText(tr("Delete"));
    edName->setPlaceholderText(tr("Enter screen name..."));
    // The header item is missing when readScreens returned early because the folder could not be
    // made.
    if (QTableWidgetItem *header = tableWidget->horizontalHeaderItem(0))
        header->setText(tr("Screen name"));
    // The saving mode's button names the screen chosen.
    itemSelectionChanged_SLOT();
}

void ScreensDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

ScreensDialog::~ScreensDialog()
{
    qCDebug(lcScreen) << "~~ScreensDialog";
}

// Rebuilds the table from the subfolders on disk, sorted by name without regard to case, and puts
// the name field away. If the folder can't be made, the table stays as it was.
void ScreensDialog::readScreens()
{
    const QString folder = screensDir();
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        qCWarning(lcScreen) << "Can't create screens directory!";
        return;
    }
    tableWidget->clear();
    tableWidget->setColumnCount(1);
    // clear() drops the header items as well as the cells, so the label is set again on each
    // reading.
    tableWidget->setHorizontalHeaderLabels({tr("Screen name")});
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    tableWidget->setRowCount(names.size());
    for (int i = 0; i < names.size(); ++i)
        tableWidget->setItem(i, 0, new QTableWidgetItem(names.at(i)));
    edName->clear();
    edName->hide();
}

// With one column and single selection the list holds no item or one. In saving mode a selected
// "main" gives "Save as main", and no selection gives "Save as ..." with the button disabled.
void ScreensDialog::itemSelectionChanged_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    const bool one = selected.size() == 1;
    const QString name = one ? selected.first()->text() : QStringLiteral("...");
    if (mode == 1)
        btnOper->setText(tr("Save as %1").arg(name));
    btnDelete->setEnabled(one);
    btnOper->setEnabled(one);
    btnCopy->setEnabled(one);
    btnCreateNew->setEnabled(true);
}

void ScreensDialog::btnOperCicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text();
    if (mode == 1)
        Q_EMIT saveAsScreen_SIG(name);
    else
        Q_EMIT setScreenRequest_SIG(name);
    close();
}

void ScreensDialog::cellDoubleClicked_SLOT(int, int)
{
    btnOperCicked_SLOT();
}

// Saving mode and an empty callback pass without a question. No grant is remembered, so each
// create, copy or delete asks again.
bool ScreensDialog::passwordGranted()
{
    // Changing the screens folder asks for the screen editor's password, as editing does.
    return mode == 1 || !passwordCheck || passwordCheck();
}

void ScreensDialog::btnCreateNewClicked_SLOT()
{
    if (!passwordGranted())
        return;
    edName->clear();
    edName->show();
    edName->setFocus(Qt::OtherFocusReason);
    namePurpose = 1;
}

void ScreensDialog::btnCopyClicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    // The selection is tested first, so the password is not asked for when there is nothing to
    // copy.
    if (selected.isEmpty() || !passwordGranted())
        return;
    // Kept apart from the selection, which may change while the name is typed. For "main" the
    // field suggests "main_copy".
    copySource = selected.first()->text();
    edName->setText(copySource + QStringLiteral("_copy"));
    edName->show();
    edName->setFocus(Qt::OtherFocusReason);
    namePurpose = 2;
}

// Second step of create and copy, run on Enter or when the field loses focus. An empty name
// cancels quietly.
void ScreensDialog::edNameEditingFinished_SLOT()
{
    const QString name = edName->text().trimmed();
    // Clearing the focus or hiding the field would emit editingFinished again and re-enter this
    // slot; the block lasts until the function returns.
    const QSignalBlocker block(edName);
    edName->clearFocus();
    edName->clear();
    edName->hide();
    if (name.isEmpty())
        return;
    static const QRegularExpression rule(QStringLiteral("^[_a-zA-Z0-9-]+$"));
    if (!rule.match(name).hasMatch()) {
        qCDebug(lcScreen) << "Reg exp err";
        warn(tr("Can't create screen"), tr("Wrong screen name.\r\n Allowed signs: 0-9, a-z, A-Z, -, _"));
        return;
    }
    const QString folder = screenDir(name);
    if (QFileInfo::exists(folder)) {
        qCDebug(lcScreen) << "Screen exists";
        warn(namePurpose == 2 ? tr("Can't copy screen") : tr("Can't create screen"),
             tr("Screen \"%1\" exists.").arg(name));
        return;
    }
    if (namePurpose == 1) {
        // mkdir makes the last level only and relies on readScreens having made the parent folder.
        if (!QDir().mkdir(folder)) {
            qCCritical(lcScreen) << "mkdir err" << folder;
            warn(tr("Can't create screen"), tr("No permission."));
            return;
        }
    } else if (namePurpose == 2) {
        try {
            // Listed only once whole: a copy that fails leaves no half of a screen behind.
            FilesManager::copyDirWhole(screenDir(copySource), folder);
        } catch (const TextException &e) {
            // The operator reads the cause; the chain of operations is for the log.
            qCCritical(lcScreen).noquote() << QString::fromLatin1(Q_FUNC_INFO) + QStringLiteral("->") + e.text();
            warn(tr("Can't copy screen"), e.operatorText());
        }
    }
    readScreens();
    edName->hide();
}

void ScreensDialog::btnDeleteClicked_SLOT()
{
    const QList<QTableWidgetItem *> selected = tableWidget->selectedItems();
    if (!selected.isEmpty())
        deleteScreen(selected.first()->row());
}

// The screen in use is refused before the password or the confirmation is asked for.
void ScreensDialog::deleteScreen(int row)
{
    QTableWidgetItem *item = tableWidget->item(row, 0);
    if (!item)
        return;
    const QString name = item->text();
    if (name == currentScreen()) {
        warn(QString(), tr("This screen is used."));
        return;
    }
    if (!passwordGranted())
        return;
    // Any answer but Yes, closing the box included, keeps the screen.
    if (ask(tr("Delete screen"), tr("Do you want delete screen \"%1\"?").arg(name)) != QMessageBox::Yes)
        return;
    try {
        // The folder's own removal never follows links out of it (FilesManager).
        FilesManager::remove(screenDir(name));
    } catch (const TextException &e) {
        qCCritical(lcScreen).noquote() << QString::fromLatin1(Q_FUNC_INFO) + QStringLiteral("->") + e.text();
        warn(tr("Delete screen error"), e.operatorText());
    }
    // Runs after a failure too, so the list shows what is really left on disk.
    readScreens();
}
