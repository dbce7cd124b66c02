#pragma once

#include <QDateTime>
#include <QDialog>

#include <QList>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

// The widgets of the backup window, named as the form names them.
struct BackupDialogForm
{
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *makeB = nullptr;
    QTableWidget *tableWidget = nullptr;
    QLabel *dateL = nullptr;
    QPushButton *loadB = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// "Backup manager": makes a backup of the current profile or replaces the profile with a
// chosen backup. Results go out as engine information texts, failures as engine warnings. Its
// texts follow a change of language.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BackupDialog(QWidget *parent = nullptr);
    ~BackupDialog() override;

    const BackupDialogForm &form() const { return m_ui; }
    void refreshTable();

    // Asked before a restore replaces the profile; false keeps the profile (unset: allowed).
    std::function<bool()> restorePermitted;

public Q_SLOTS:
    void makeBClicked_SLOT();
    void loadBClicked_SLOT();
    void cellClicked_SLOT(int row, int column);

protected:
    void changeEvent(QEvent *event) override;

private:
    BackupDialogForm m_ui;
    QList<QTableWidgetItem *> m_items;
    QList<QDateTime> m_dates;
    QDateTime m_selected;
};
