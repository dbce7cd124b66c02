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

// The pin and the signal are typed in their text form; a text that does not parse keeps the
// last one that did.
class IOPinSelectionDialog : public InOutSelectionDialog
{
    Q_OBJECT
public:
    IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent);
    QLineEdit *editor() const { return edit; }

private:
    QLineEdit *edit = nullptr;
};

class IOSignalSelectionDialog : public InOutSelectionDialog
{
    Q_OBJECT
public:
    IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent);
    QLineEdit *editor() const { return edit; }

private:
    QLineEdit *edit = nullptr;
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
