#pragma once

#include "screeneditor/tablewidgetsfactory.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

// The editor of one binding row: the list of what the property can follow or the event can do,
// below it a button that names the current target and asks for another one, for scripts a button
// that opens the script and a box that says whether the stop button stops it. The row keeps no
// state of the binding: every refresh reads the widget's record again.
class InOutConfWidget : public QFrame
{
    Q_OBJECT
public:
    InOutConfWidget(const QString &name, DelegatePtr d, QWidget *parent);

    QComboBox *comboBox() const { return combo; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *editButton() const { return edit; }
    QCheckBox *stopCheckBox() const { return stop; }

    int currentId() const;
    int currentIndex() const;
    QString currentText() const;
    // A choice by id as the operator's own (a merged row hands the shown row's choice on this way).
    void chooseId(int id);
    void markDifferentValues();
    void updateButtonText();
    void setButtonText(const QString &text, bool highlighted);

Q_SIGNALS:
    // The list's current entry changed and the row has shown the entry's controls.
    void currentIndexChanged(int index);
    // A choice of the operator's, after this row committed it.
    void idChosen(int id);
    // Asks the editor window to open a script in the script editor.
    void showScriptEditor_SIG(QString path);
    void stopOnStopButtonClicked_SIG(bool checked);

protected:
    void fill(const BindingChoices &choices, int current);
    // Binds the property anew to `id` (the operator picked it from the list).
    virtual void choose(int id) = 0;
    // Asks the operator again for the current entry's target; true when a setter exists.
    virtual bool chooseTarget(int id) = 0;
    virtual QString getPinDesc() const;
    virtual QString getSigDesc() const;
    virtual ScriptNameAndLocation getScript() const;
    virtual int getParamNr() const;
    virtual bool getSsosb() const;
    // The current entry's target as a comparable text, or empty when the entry needs none.
    QString targetText() const;

    QString name;
    DelegatePtr delegate;

private:
    void selectionChanged(int index);
    void buttonClicked();
    void editButtonClicked();

    QVBoxLayout *layout_ = nullptr;
    QComboBox *combo = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *edit = nullptr;
    QCheckBox *stop = nullptr;
};

// The binding of an input property. Picking another entry records the widget for undo, clears the
// record's targets and binds the property anew, so the binding asks for its signal, pin or
// parameter where the id needs one.
class InputConfWidget : public InOutConfWidget
{
    Q_OBJECT
public:
    InputConfWidget(const QString &key, DelegatePtr d, InputIdSetter set, const BindingChoices &choices,
                    QWidget *parent);

protected:
    void choose(int id) override;
    bool chooseTarget(int id) override;
    QString getPinDesc() const override;
    QString getSigDesc() const override;
    int getParamNr() const override;

private:
    InputIdSetter setter;
};

// The same for a widget event's output binding, with the script's stop-button flag.
class OutputConfWidget : public InOutConfWidget
{
    Q_OBJECT
public:
    OutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set, std::function<void(bool)> ssosbSet,
                     const BindingChoices &choices, QWidget *parent);

protected:
    void choose(int id) override;
    bool chooseTarget(int id) override;
    QString getPinDesc() const override;
    ScriptNameAndLocation getScript() const override;
    int getParamNr() const override;
    bool getSsosb() const override;

private:
    OutputIdSetter setter;
    std::function<void(bool)> ssosbSetter;
};
