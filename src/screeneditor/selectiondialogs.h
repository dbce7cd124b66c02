#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QDialog>

class QLineEdit;
class QVBoxLayout;

// The small modal pickers of binding targets: a chooser above "Cancel" and "Apply". Each writes
// the operator's choice into the caller's target as it changes; the result tells the caller
// whether to take it. The dialog deletes itself once closed, however it was closed.
class InOutSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InOutSelectionDialog(QWidget *parent);

protected:
    void insertWidget(QWidget *chooser);

private:
    QVBoxLayout *mainLayout = nullptr;
};

class IOPinCfgWidget;
class QComboBox;

// The pin from the machine's IO ports and their pins; every choice is written into the target.
class IOPinSelectionDialog : public InOutSelectionDialog
{
    Q_OBJECT
public:
    IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent);
    IOPinCfgWidget *chooser() const { return pins; }

private:
    IOPinCfgWidget *pins = nullptr;
};

// One of the device model's IO signals, "None" first. The list holds the signals as values,
// read once when the dialog is built.
class IOSignalSelectionDialog : public InOutSelectionDialog
{
    Q_OBJECT
public:
    IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent);
    QComboBox *chooser() const { return combo; }
    const QList<IOSignalDescriptor> &signalList() const { return list; }

private:
    QComboBox *combo = nullptr;
    QList<IOSignalDescriptor> list;
};

class ParamNrSelectionDialog : public InOutSelectionDialog
{
    Q_OBJECT
public:
    ParamNrSelectionDialog(int *target, QWidget *parent);
    QLineEdit *editor() const { return edit; }
    // Takes what is typed, as leaving the field does, then accepts.
    void accept() override;

private:
    void takeText();

    QLineEdit *edit = nullptr;
    int *target = nullptr;
};
