#pragma once

#include <QDialog>

class EditableLineGraphWidget;
class Engine;
class QPushButton;

// The laser power line editor in a window of its own: Ok sends the line through the nodes to
// the engine (offset, gain), Default puts the editor back to 0 V at white and 10 V at black
// without sending anything, Cancel closes with the engine's line unchanged. Closed in any way,
// the dialog deletes itself.
class CurveDialog : public QDialog
{
    Q_OBJECT
public:
    // engine: the one that keeps the line; the program's engine when null.
    explicit CurveDialog(QWidget *parent = nullptr, Engine *engine = nullptr);

    EditableLineGraphWidget *curve() const { return m_curve; }
    QPushButton *defaultButton() const { return m_defaultB; }
    QPushButton *okButton() const { return m_okB; }
    QPushButton *cancelButton() const { return m_cancelB; }

public Q_SLOTS:
    void okClicked_SLOT();
    void defaultClicked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Engine *m_engine = nullptr;
    EditableLineGraphWidget *m_curve = nullptr;
    QPushButton *m_defaultB = nullptr;
    QPushButton *m_okB = nullptr;
    QPushButton *m_cancelB = nullptr;
};
