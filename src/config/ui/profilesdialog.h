#pragma once

#include "base/boundedfile.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>

class Engine;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTableWidget;

// The window in which the operator chooses the machine profile before the main window starts,
// and creates, copies, imports, exports and deletes profiles.
//
// The main window connects setProfile_SIG (hand the name to the engine) and mainWindowStart_SIG
// (start with that profile); the dialog emits them in that order, after showing the main window.
class ProfilesDialog : public QDialog
{
    Q_OBJECT
public:
    ProfilesDialog(QWidget *mainWindow, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ProfilesDialog() override;

    void readProfiles();
    QString defaultProfile() const;
    void startProfile(const QString &name);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QTableWidget *table() const { return tableWidget; }
    // Names the listed profiles whose configuration file cannot be read, with the reason; hidden
    // while there is none.
    QLabel *problemsLabel() const { return labProblems; }
    QLineEdit *nameEdit() const { return edName; }
    QCheckBox *defaultBox() const { return cbDefault; }
    QPushButton *button(const QString &objectName) const;
    int getNameEditMode() const { return nameEditMode; }

    // The operator's answers; replaced by tests. ask returns QMessageBox::StandardButton.
    std::function<void(const QString &title, const QString &text)> warn;
    std::function<int(const QString &title, const QString &text)> ask;
    std::function<QString(const QString &caption, const QString &filter)> saveFileName;
    std::function<QString(const QString &caption, const QString &filter)> openFileName;
    // Messages for the operator that the main window shows (the engine's warning and info).
    std::function<void(const QString &text)> warningMessage;
    std::function<void(const QString &text)> infoMessage;

    static const char *defaultProfileKey;

Q_SIGNALS:
    void mainWindowStart_SIG();
    // The dialog's close ends the program (no profile was started since it was shown), just
    // before the engine's stop: the main window closes the program's other windows.
    void programEnds_SIG();
    void setProfile_SIG(QString name);

public Q_SLOTS:
    void btnCreateNewClicked_SLOT();
    void btnDeleteClicked_SLOT();
    void btnStartCicked_SLOT();
    void btnCopyClicked_SLOT();
    void edNameEditingFinished_SLOT();
    void cellDoubleClicked_SLOT(int row, int column);
    void itemSelectionChanged_SLOT();
    void deleteProfile(int row);
    void makeConfigXML(QString path);
    void btnImportClicked_SLOT();
    void btnExportClicked_SLOT();
    void show();
    void open() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of the dialog's own controls, in the language in force.
    void retranslate();
    // Marks the rows whose configuration file cannot be read and names them below the list.
    void showFileStates();
    QString fileStateText(boundedfile::Status state) const;
    void openNameEdit(const QString &text, int mode);
    // Lists an imported profile's scripts and asks to keep it; false removes it again.
    bool confirmImportedScripts(const QString &name);

    QPointer<QWidget> mainWindow;
    Engine *engine = nullptr;
    QSettings *settings = nullptr;
    int nameEditMode = 0;
    QString copySourceName;
    QString importArchivePath;
    // Whether each row's configuration file can be read, as the list was last read.
    QVector<boundedfile::Status> m_fileStates;
    static bool firstShow;

    QTableWidget *tableWidget = nullptr;
    QLineEdit *edName = nullptr;
    QCheckBox *cbDefault = nullptr;
    QLabel *labProblems = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnCreateNew = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnDelete = nullptr;
};
