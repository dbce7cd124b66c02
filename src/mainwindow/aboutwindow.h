#pragma once

#include <QDialog>

class QLabel;

// The program's About window. At most one exists: the main window's About action raises the open
// one (getInstance) or opens a new one; closing deletes it. Its texts follow a change of language.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;

    static AboutWindow *getInstance();
    static int getInstancesCount();

    // The version label's three lines: program version, build date and time, framework version.
    static QString versionText();
    // The label style for a palette whose window colour has this HSV value (0..1).
    static QString labelStyleFor(double windowValue);

    QLabel *headerLabel() const { return m_header; }
    QLabel *versionLabel() const { return m_version; }

public Q_SLOTS:
    void btnCloseClicked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_header = nullptr;
    QLabel *m_version = nullptr;
};
