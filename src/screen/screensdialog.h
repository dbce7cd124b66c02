#pragma once

#include <QDialog>
#include <functional>

class Engine;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Lists the screens of the screens folder and lets the operator choose one (selection mode: the
// engine switches to it; saving mode, 1: saveAsScreen_SIG hands the name to the editor), and
// create, copy or delete screen folders. Its texts follow a change of language.
class ScreensDialog : public QDialog
{
    Q_OBJECT
public:
    ScreensDialog(int mode, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ScreensDialog() override;

    QTableWidget *table() const { return tableWidget; }
    QLineEdit *nameEdit() const { return edName; }
    QPushButton *operButton() const { return btnOper; }
    QPushButton *createButton() const { return btnCreateNew; }
    QPushButton *copyButton() const { return btnCopy; }
    QPushButton *deleteButton() const { return btnDelete; }

    // The operator's answers; replaced by tests. ask returns QMessageBox::StandardButton.
    std::function<void(const QString &title, const QString &text)> warn;
    std::function<int(const QString &title, const QString &text)> ask;
    // Asks for the screen-editor password; true when the operation may go on.
    std::function<bool()> passwordCheck;
    // The current screen's name (the engine's unless replaced).
    std::function<QString()> currentScreen;

Q_SIGNALS:
    void saveAsScreen_SIG(QString name);
    void setScreenRequest_SIG(QString name);

public Q_SLOTS:
    void btnCreateNewClicked_SLOT();
    void btnDeleteClicked_SLOT();
    void btnOperCicked_SLOT();
    void btnCopyClicked_SLOT();
    void edNameEditingFinished_SLOT();
    void cellDoubleClicked_SLOT(int row, int column);
    void itemSelectionChanged_SLOT();
    void deleteScreen(int row);

protected:
    void changeEvent(QEvent *event) override;

private:
    void readScreens();
    // The window's texts in the language in force.
    void retranslate();
    bool passwordGranted();

    Engine *engine = nullptr;
    int namePurpose = 0;
    QString copySource;
    int mode = 0;
    QTableWidget *tableWidget = nullptr;
    QLineEdit *edName = nullptr;
    QPushButton *btnOper = nullptr;
    QPushButton *btnCreateNew = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnDelete = nullptr;
};
