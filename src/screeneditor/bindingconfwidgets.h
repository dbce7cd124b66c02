#pragma once

#include "screeneditor/tablewidgetsfactory.h"

#include <QComboBox>

// The editor's chooser of an input property's binding: "(none)" and the ids offered for the
// property's value types. Picking another entry records the widget for undo, clears the
// record's targets and binds the property anew, so the binding asks for its signal, pin or
// parameter where the id needs one.
class InputConfWidget : public QComboBox
{
    Q_OBJECT
public:
    InputConfWidget(const QString &key, DelegatePtr d, InputIdSetter set, const BindingChoices &choices,
                    QWidget *parent);

private:
    void picked(int index);
    void showCurrent();

    QString key;
    DelegatePtr delegate;
    InputIdSetter setter;
};

// The same for a widget event's output binding.
class OutputConfWidget : public QComboBox
{
    Q_OBJECT
public:
    OutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set, const BindingChoices &choices,
                     QWidget *parent);

private:
    void picked(int index);
    void showCurrent();

    QString event;
    DelegatePtr delegate;
    OutputIdSetter setter;
};
