#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class MultiMessageBox;

// The operator's messages and questions of the main window. Information, warning and error texts
// go into one message collector window (MultiMessageBox), created on the first message and
// forgotten when the operator closes it; questions and the connection-error prompt are modal
// boxes because their callers wait for the answer. A new collector opens at the top of the main
// window, across its middle, no wider than its messages need. While the settings window is open,
// messages are not shown (the operator is editing the configuration and would be flooded); they
// still go to the log. After the program's close, too, messages only go to the log: a collector opened
// then would be a window without a parent that keeps the closed program alive.
//
// The main window owns one instance and forwards its own message slots to it; the engine's
// info_SIG and warning_SIG can be connected to info_SLOT and warning_SLOT directly.
class OperatorMessages : public QObject
{
    Q_OBJECT
public:
    // 'window' is the main window: parent of the connection-error prompt.
    explicit OperatorMessages(QWidget *window, QObject *parent = nullptr);
    ~OperatorMessages() override;

    // The open settings window (null when it closes). While one is set, messages are dropped.
    void setConfigWindow(QWidget *configWindow);
    bool isConfigWindowOpen() const { return !m_configWindow.isNull(); }

    // The program is closing: from now on messages are not shown, only logged.
    void setClosing() { m_closing = true; }

    // The current collector, null while none exists.
    MultiMessageBox *messageCollector() const;
    // Creates, wires and shows a collector when none exists; an existing one is left as it is.
    MultiMessageBox *ensureMessageCollector();

public Q_SLOTS:
    void infoMB(QString title, QString text);
    void warningMB(QString title, QString text);
    // An error entry carries the information icon, as information does.
    void errorMB(QString title, QString text);
    // A warning shown also while the settings window is open: the answer to a command the
    // operator gave from there (after the program's close it still goes to the log only).
    void warningOverSettings(QString title, QString text);
    // Modal Yes/No question, No the default button unless 'defaultYes'. True only on Yes:
    // No, Escape and the window's close control all answer No.
    bool questionMB(QString title, QString text, bool defaultYes = false);
    // Modal warning with OK alone, for what the operator must read before the program goes on.
    void noticeMB(QString title, QString text);
    // Modal error prompt with Retry (default) and Abort on the main window. Escape and the close
    // control give Abort; callers retry only on Retry.
    QMessageBox::StandardButton connectionErrorMsgBox(QString txt);
    // Modal warning with Retry (default) and Close, for a failure the operator may try again at
    // once. True only on Retry: Close, Escape and the window's close control all answer Close.
    bool retryMB(QString title, QString text);

    void info_SLOT(QString info);
    void warning_SLOT(QString info);
    void configWindowClosed_SLOT();

    // The window a modal box is made for: the main window, or the window of its family the
    // operator has in front of it (the active one, else an open stay-on-top window such as the
    // settings window). A box made for it stands in front of it: a box made for the main window
    // alone could open behind a stay-on-top window that it then blocks.
    QWidget *frontWindow() const;

private:
    enum class Kind { Info, Warning, Error };
    void add(Kind kind, const QString &title, const QString &text, bool overSettings = false);
    // A new collector, wired, not shown yet.
    MultiMessageBox *makeCollector();
    // Shows a collector not shown yet, placed over the window it belongs to.
    void showCollector(MultiMessageBox *collector);
    // Where the collector opens: the main window's contents below its menus (hidden, the place it
    // comes back to), else the window in front, else the screen.
    QRect collectorPlace() const;
    void collectorFinished();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_configWindow;
    QPointer<MultiMessageBox> m_collector;
    bool m_closing = false;
};
