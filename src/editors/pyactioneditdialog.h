#pragma once

#include "config/descriptor.h"

#include <QDialog>
#include <QPointer>
#include <QSharedPointer>

class Engine;
class IOPinCfgWidget;
class IPythonAction;
class PythonActions;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// "Action Edit": edits one action of the profile's list. Every field change goes at once to a
// working copy with an act of its own; OK writes the copy into the action (keeping the on flag
// the action had when the dialog opened), Cancel leaves the action as it was.
class PyActionEditDialog : public QDialog
{
    Q_OBJECT
public:
    // Without an engine the program's engine is used.
    PyActionEditDialog(PythonActions *list, int row, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~PyActionEditDialog() override;

    IPythonAction *workingCopy() const { return m_copy.data(); }
    QSharedPointer<IPythonAction> editedAction() const { return m_action; }
    QWidget *scriptEditor() const { return m_scriptEditor; }

public Q_SLOTS:
    void onFinished_SLOT(int result);
    void actionCBChanged_SLOT(int index);
    void ioActionCBChanged_SLOT(int index);
    void paramActionCBChanged_SLOT(int index);
    void scriptCBChanged_SLOT(const QString &text);
    void ioLevelSBChanged_SLOT(double value);
    void paramLevelSBChanged_SLOT(double value);
    void paramNumberSBChanged_SLOT(int value);
    void pinDescChanged_SLOT(const IOPinDescriptor &pin);
    void timeIntervalChanged_SLOT(double value);
    void nameLEChanged_SLOT(const QString &text);
    void stoppedCBChanged_SLOT(int state);
    void profileChanged_SLOT();
    void editScript_SLOT();

private:
    void buildUi();
    // The window's texts in the language in force; the fields and choices stay as they are.
    void retranslate();
    static QStringList actionNames();
    // The kinds of change of a parameter, and of an IO pin before a pin is chosen.
    static QStringList levelChangeNames();
    // The kinds of change of a chosen pin: the first three only for a digital one.
    static QStringList pinChangeNames();
    void fillScripts(const QString &wanted);
    void setGroups(bool io, bool timer, bool param);

    Engine *m_engine = nullptr;
    QPointer<PythonActions> m_list;
    QSharedPointer<IPythonAction> m_action;
    QSharedPointer<IPythonAction> m_copy;
    // The IO change entries are a pin's (pinChangeNames) since a pin was set.
    bool m_ioChangesOfPin = false;
    bool m_onAtOpening = false;
    QPointer<QWidget> m_scriptEditor;

    QLineEdit *m_leName = nullptr;
    QComboBox *m_cbActions = nullptr;
    IOPinCfgWidget *m_widgetIO = nullptr;
    QComboBox *m_cbIOChange = nullptr;
    QDoubleSpinBox *m_sbIOLevel = nullptr;
    QDoubleSpinBox *m_sbTime = nullptr;
    QSpinBox *m_sbParamNumber = nullptr;
    QComboBox *m_cbParamChange = nullptr;
    QDoubleSpinBox *m_sbParamLevel = nullptr;
    QComboBox *m_cbScriptName = nullptr;
    QCheckBox *m_stoppedByBtn = nullptr;
};
