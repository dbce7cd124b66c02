#pragma once

#include <QDialog>
#include <QPointer>

class Engine;
class QPushButton;
class QTextEdit;

// "Debug Console": shows, as plain text and exactly as received, the console text the engine
// publishes, and clears it on request. It deletes itself when closed; the next one starts empty.
class DebugConsoleWindow : public QDialog
{
    Q_OBJECT
public:
    // Without an engine the program-wide one is used.
    explicit DebugConsoleWindow(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~DebugConsoleWindow() override;

    QTextEdit *console() const { return m_console; }
    QPushButton *clearButton() const { return m_clear; }

public Q_SLOTS:
    void showInConsole_SLOT(QString text);
    void btnClearConsoleClicked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPointer<Engine> m_engine;
    QTextEdit *m_console = nullptr;
    QPushButton *m_clear = nullptr;
};
