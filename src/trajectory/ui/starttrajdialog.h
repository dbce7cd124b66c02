#pragma once

#include "segments/startpointinfo.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class Engine;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class StartTrajWidget;

// One modal parameter whose value at a chosen program line differs from the present one: a
// check box (the row takes part in the before-start G-code while checked), a caption and an
// editor for the value, and the G-code line that sets it. An edit outside the parameter's
// accepted values is taken back. The widgets have no parent until someone places them; the row
// deletes them.
class OneParamUpdateWidgets : public QObject
{
    Q_OBJECT
public:
    OneParamUpdateWidgets(int paramNr, double value, QObject *parent = nullptr);
    ~OneParamUpdateWidgets() override;

    int getParamNr() const { return m_paramNr; }
    double getValue() const { return m_value; }
    bool isInteger() const { return m_isInteger; }
    std::shared_ptr<QCheckBox> getCheckBox() const { return m_checkBox; }
    std::shared_ptr<QLabel> getLabel() const { return m_label; }
    std::shared_ptr<QWidget> getEditor() const { return m_editor; }
    QLineEdit *lineEdit() const;
    QString getGcode() const { return m_gcode; }
    void updateGcode();

    // Whether the parameter accepts the value (whole-number codes: the truncated value).
    static bool accepts(int paramNr, double value);

Q_SIGNALS:
    // The row's G-code line or its check box changed.
    void change_SIG();

private:
    void editingFinished();

    bool m_isInteger = false;
    int m_paramNr = 0;
    double m_value = 0.0;
    std::shared_ptr<QCheckBox> m_checkBox;
    std::shared_ptr<QLabel> m_label;
    std::shared_ptr<QWidget> m_editor;
    QString m_gcode;
};

// "Start trajectory configuration": opened when the operator runs the program from a chosen line
// with the main window's run button. It holds the start-from-line settings form, one row per
// modal parameter whose value at the chosen line differs from the present one, and the G-code
// those rows make, which the engine runs before the program starts at the line (access mode
// only). "Update view" redraws the tool path with it, "Start trajectory" starts the run.
class StartTrajDialog : public QDialog
{
    Q_OBJECT
public:
    // 'engine' null: the program's engine.
    explicit StartTrajDialog(bool exactAvailable, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~StartTrajDialog() override;

    // The before-start G-code lines: the editor's lines while it is shown (access mode), none
    // in exact mode.
    QStringList beforeStartLines() const;

    StartTrajWidget *startTrajWidget() const { return m_startTrajWidget; }
    QList<std::shared_ptr<OneParamUpdateWidgets>> rows() const { return m_rows; }
    QPlainTextEdit *gcodeEdit() const { return m_gcodeTE; }
    QCheckBox *showPrevViewBox() const { return m_showPrevViewCB; }
    QPushButton *startButton() const { return m_startB; }
    QPushButton *updateButton() const { return m_updateB; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    QWidget *paramsArea() const;

public Q_SLOTS:
    void startClicked_SLOT();
    void updateClicked_SLOT();
    void cancelClicked_SLOT();
    void paramChange_SLOT();
    void STMModeChanged_SLOT(StartTrajMode mode);
    void STMShowPrevViewChanged_SLOT(bool shown, bool update);
    void STMShowPrevViewChanged_SLOT(bool shown);
    void showPrevViewClicked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildParamRows();
    void showAccessParts(bool show);
    // Start is offered unless access mode would start without the line's modal state.
    bool startOffered() const;
    void offerStart();

    Engine *m_engine = nullptr;
    StartTrajWidget *m_startTrajWidget = nullptr;
    QLabel *m_paramsL = nullptr;
    QScrollArea *m_paramsSA = nullptr;
    QWidget *m_paramsContents = nullptr;
    QLabel *m_gcodeL = nullptr;
    QPlainTextEdit *m_gcodeTE = nullptr;
    QCheckBox *m_showPrevViewCB = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_updateB = nullptr;
    QPushButton *m_startB = nullptr;
    QList<std::shared_ptr<OneParamUpdateWidgets>> m_rows;
    QGridLayout *m_grid = nullptr;
    // The modal state at the line could not be worked out (the engine's pre-run did not run or
    // failed): the parameters area says so, and no start in access mode is offered.
    bool m_preRunFailed = false;
    QLabel *m_preRunFailedL = nullptr;
};
