/*
 * Lists the stored backups in a one-column table and lets the operator make a new one or restore a
 * chosen one. refreshTable reads the dates from BackupManager and fills the table and m_dates
 * together; a cell click stores the matching date in m_selected and enables the load button, which
 * restores that date. Both operations ask first and run synchronously in their slot. A restore
 * ends by asking the engine sink for a profile change and scheduling the window's deletion.
 */
#include "config/ui/backupdialog.h"

#include "config/backupmanager.h"
#include "config/configlog.h"
#include "config/enginesink.h"
#include "config/textexception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Without an AM/PM marker hh counts from 00 to 23, so an afternoon time reads 14:07:09 and not
// 02:07:09.
const QString kShownFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Blocks the calling slot in a nested event loop until the operator answers. Escape in a Yes/No
// box counts as No, so callers go on only when the result equals Yes.
QMessageBox::StandardButton askOnTop(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void BackupDialogForm::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("BackupDialog"));
    dialog->resize(358, 491);
    horizontalLayout = new QHBoxLayout(dialog);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    makeB = new QPushButton(dialog);
    makeB->setObjectName(QStringLiteral("makeB"));
    verticalLayout->addWidget(makeB);

    tableWidget = new QTableWidget(dialog);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setColumnCount(1);
    tableWidget->verticalHeader()->setVisible(false);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    verticalLayout->addWidget(tableWidget);

    dateL = new QLabel(dialog);
    dateL->setObjectName(QStringLiteral("dateL"));
    verticalLayout->addWidget(dateL);

    loadB = new QPushButton(dialog);
    loadB->setObjectName(QStringLiteral("loadB"));
    verticalLayout->addWidget(loadB);

    horizontalLayout->addLayout(verticalLayout);
    retranslateUi(dialog);
}

void BackupDialogForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("BackupDialog", "Backup manager"));
    makeB->setText(QCoreApplication::translate("BackupDialog", "Make backup"));
    dateL->setText(QCoreApplication::translate("BackupDialog", "Date: ..."));
    loadB->setText(QCoreApplication::translate("BackupDialog", "Load backup"));
}

BackupDialog::BackupDialog(QWidget *parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    m_ui.loadB->setEnabled(false);
    // Follows the connection state at opening only; it is not updated later.
    EngineSink *sink = engineSink();
    m_ui.makeB->setEnabled(sink && sink->isConnected());
    refreshTable();
    connect(m_ui.makeB, &QPushButton::clicked, this, &BackupDialog::makeBClicked_SLOT);
    connect(m_ui.loadB, &QPushButton::clicked, this, &BackupDialog::loadBClicked_SLOT);
    connect(m_ui.tableWidget, &QTableWidget::cellClicked, this, &BackupDialog::cellClicked_SLOT);
}

BackupDialog::~BackupDialog() = default;

void BackupDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // This puts the placeholder text back into dateL, so a chosen date has to be written again
        // afterwards. The column header is set by refreshTable and not by the form, hence its own
        // translation below.
        m_ui.retranslateUi(this);
        if (m_selected.isValid())
            m_ui.dateL->setText(tr("Date: ") + m_selected.toString(kShownFormat));
        if (QTableWidgetItem *header = m_ui.tableWidget->horizontalHeaderItem(0))
            header->setText(tr("Date"));
    }
    QDialog::changeEvent(event);
}

void BackupDialog::refreshTable()
{
    // Deletes the cell items but keeps the header and the row count; setRowCount below fits the
    // table to the new list.
    m_ui.tableWidget->clearContents();
    m_items.clear(); // the table deleted its items above
    m_ui.tableWidget->setColumnCount(1);
    m_ui.tableWidget->setHorizontalHeaderLabels(QStringList{tr("Date")});
    // Row n of the table shows entry n of m_dates. cellClicked_SLOT relies on that match, so the
    // rows must keep this order; sorting the table alone would select the wrong backup.
    m_dates = BackupManager::getBackupDates();
    m_ui.tableWidget->setRowCount(m_dates.size());
    for (int row = 0; row < m_dates.size(); ++row) {
        auto *item = new QTableWidgetItem(m_dates.at(row).toString(kShownFormat));
        // Leaving out Qt::ItemIsEditable stops a double click from changing the text, which
        // cellClicked_SLOT copies into the label.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_ui.tableWidget->setItem(row, 0, item);
        m_items.append(item);
    }
}

void BackupDialog::cellClicked_SLOT(int row, int column)
{
    QTableWidgetItem *item = m_ui.tableWidget->item(row, column);
    if (!item || row < 0 || row >= m_dates.size())
        return;
    m_ui.dateL->setText(tr("Date: ") + item->text());
    // Takes the stored QDateTime and does not parse the cell text, which shows whole seconds and
    // would lose any milliseconds the date holds.
    m_selected = m_dates.at(row);
    m_ui.loadB->setEnabled(true);
}

void BackupDialog::makeBClicked_SLOT()
{
    if (askOnTop(this, QMessageBox::Question, tr("Backup Manager"), tr("Make backup?"),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    m_ui.makeB->setEnabled(false);
    try {
        BackupManager::makeBackup();
        sinkInfo(tr("Backup ready"));
        refreshTable();
    } catch (const TextException &e) {
        // The operator reads the cause; the chain of operations is for the log.
        qCWarning(lcConfig).noquote() << e.text();
        sinkWarning(e.operatorText());
    }
    // Reached after success and after a caught TextException alike, so the operator can try again.
    m_ui.makeB->setEnabled(true);
}

void BackupDialog::loadBClicked_SLOT()
{
    // Only E-stop: the profile change that follows a restore is accepted only there.
    EngineSink *sink = engineSink();
    if (!sink || !sink->isInEStop()) {
        askOnTop(this, QMessageBox::Warning, tr("Warning"), tr("Device not in estop or idle state."), QMessageBox::Ok,
                 QMessageBox::Ok);
        return;
    }
    // The load button stays disabled until a cell click stores a date, so a click on it finds
    // m_selected set.
    const QString question = tr("Replace the current profile with a backup from: ") + m_selected.toString(kShownFormat)
                             + QStringLiteral(" ?");
    if (askOnTop(this, QMessageBox::Question, tr("Backup Manager"), question, QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Asked after the operator's own Yes and before anything is touched; a refusal leaves the
    // profile and this window as they are.
    if (restorePermitted && !restorePermitted())
        return;

    m_ui.loadB->setEnabled(false);
    try {
        BackupManager::loadBackup(m_selected);
        sink->info(tr("Backup loaded. Previous profile saved in backups. Choose profile one more time."));
    } catch (const TextException &e) {
        qCWarning(lcConfig).noquote() << e.text();
        sink->warning(e.operatorText());
    }
    refreshTable();
    m_ui.loadB->setEnabled(true);
    sink->requestProfileChange(true);
    sink->setDefaultDeviceMac(QString());
    // The earlier returns keep the window open; only a run that gets this far removes it. Deletion
    // waits for the event loop, as the slot still runs inside the clicked signal of loadB.
    deleteLater();
}
