#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QDialog>

class QLineEdit;

// Small modal pickers of binding targets. Each writes its selection into the caller's target
// as it changes; "Apply" accepts, "Cancel" rejects, and the dialog deletes itself once closed.
class SelectionDialogBase : public QDialog
{
    Q_OBJECT
public:
    QLineEdit *editor() const { return edit; }

protected:
    SelectionDialogBase(const QString &title, const QString &text, QWidget *parent);

    QLineEdit *edit = nullptr;
};

class IOPinSelectionDialog : public SelectionDialogBase
{
    Q_OBJECT
public:
    IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent);
};

class IOSignalSelectionDialog : public SelectionDialogBase
{
    Q_OBJECT
public:
    IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent);
};

class ParamNrSelectionDialog : public SelectionDialogBase
{
    Q_OBJECT
public:
    ParamNrSelectionDialog(int *target, QWidget *parent);
};
