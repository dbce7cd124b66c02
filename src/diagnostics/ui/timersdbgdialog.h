#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// A small modeless debug dialog whose Reset button resets the timers of registry copy 0 (the
// interactive tools' copy): each timer then holds its last lap. Counters and copy 1 are not
// touched. Closing the dialog deletes it. Its texts follow a change of language.
class TimersDbgDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TimersDbgDialog(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *saveButton() const { return m_save; }

public Q_SLOTS:
    void resetBCliscked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();

    QTableWidget *m_table = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_save = nullptr;
};
