#pragma once

#include "screeneditor/tablewidgetsfactory.h"

#include <QComboBox>

// What the input and output binding choosers share: the bound id shown as the current entry, a
// choice made by id (a merged row hands the shown chooser's choice on this way), and the
// "(different values)" entry of a row over several widgets, gone with the next choice.
class InOutConfWidget : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    int currentId() const;
    void chooseId(int id);
    void markDifferentValues();

Q_SIGNALS:
    // A choice of the operator's, after this chooser committed it.
    void idChosen(int id);
    // Asks the editor window to open a script in the script editor.
    void showScriptEditor_SIG(QString path);

protected:
    void connectChoice();
    virtual void choose(int id) = 0;
};

// The editor's chooser of an input property's binding: "(none)" and the ids offered for the
// property's value types. Picking another entry records the widget for undo, clears the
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

private:
    void showCurrent();

    QString key;
    DelegatePtr delegate;
    InputIdSetter setter;
};

// The same for a widget event's output binding.
class OutputConfWidget : public InOutConfWidget
{
    Q_OBJECT
public:
    OutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set, const BindingChoices &choices,
                     QWidget *parent);

protected:
    void choose(int id) override;

private:
    void showCurrent();

    QString event;
    DelegatePtr delegate;
    OutputIdSetter setter;
};
