/*
 * Builds the dialogs that choose a pin, a signal or a parameter number. The base lays out the
 * buttons, and each subclass fills its chooser from the target and places it with insertWidget.
 * Choices go straight through the caller's pointer and Cancel does not restore the old value, so
 * the target must outlive the dialog and the caller must heed the result.
 */
#include "screeneditor/selectiondialogs.h"

#include "engine/engine.h"
#include "machine/iosignalmanager.h"
#include "screen/widgetfactory.h"
#include "settings/iopinselector.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

InOutSelectionDialog::InOutSelectionDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Selection dialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Closed by Escape or its title bar as well as by its buttons: freed in every case.
    setAttribute(Qt::WA_DeleteOnClose);
    mainLayout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, so without this Return
    // could press Cancel.
    cancel->setAutoDefault(false);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("apply"));
    apply->setAutoDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    mainLayout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InOutSelectionDialog::insertWidget(QWidget *chooser)
{
    // Index 0 puts the chooser above the button row, which the constructor has already added.
    mainLayout->insertWidget(0, chooser);
}

namespace {

// The engine the screen's widgets work with; a dialog never starts one (nor its controller link).
Engine *runningEngine()
{
    return WidgetFactory::existingEngine();
}

} // namespace

IOPinSelectionDialog::IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent) : InOutSelectionDialog(parent)
{
    setWindowTitle(tr("IO pin selection"));
    pins = new IOPinCfgWidget(this);
    Engine *engine = runningEngine();
    pins->loadPorts(engine ? engine->getDeviceDelegat() : nullptr);
    // Set before the connection is made, so that showing the present pin cannot write to the
    // target.
    pins->setIOPin(*target);
    connect(pins, &IOPinCfgWidget::pinDescChanged_SIG, this, [target](IOPinDescriptor pin) { *target = pin; });
    insertWidget(pins);
}

IOSignalSelectionDialog::IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent)
    : InOutSelectionDialog(parent)
{
    setWindowTitle(tr("IO signal selection"));
    // The default descriptor takes index 0, so the list is never empty and combo and list indexes
    // agree: index 2 is the second real signal.
    list.append(IOSignalDescriptor());
    Engine *engine = runningEngine();
    if (engine && engine->getIoSignalManager())
        list.append(engine->getIoSignalManager()->getAllIOSignalDescriptors());
    combo = new QComboBox(this);
    for (const IOSignalDescriptor &s : list)
        combo->addItem(s.toUserString());
    {
        const QSignalBlocker block(combo);
        const int at = list.indexOf(*target);
        // A target that is not listed is shown as entry 0, but stays unchanged until another entry
        // is picked.
        combo->setCurrentIndex(at >= 0 ? at : 0);
    }
    // The list is this dialog's own: the target gets a copy of the chosen element.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, target](int index) {
        if (index >= 0 && index < list.size())
            *target = list.at(index);
    });
    insertWidget(combo);
}

ParamNrSelectionDialog::ParamNrSelectionDialog(int *t, QWidget *parent) : InOutSelectionDialog(parent), target(t)
{
    setWindowTitle(tr("Param selection"));
    edit = new QLineEdit(this);
    {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(*target));
    }
    connect(edit, &QLineEdit::editingFinished, this, &ParamNrSelectionDialog::takeText);
    insertWidget(edit);
}

// "150" gives 150; "25000" and "-3" are numbers outside the range and give -1; "abc" is no number
// and leaves the target alone. The field is then rewritten from the target.
void ParamNrSelectionDialog::takeText()
{
    bool ok = false;
    const int nr = edit->text().toInt(&ok, 10);
    // 20000 is offered; the parameter store refuses numbers it does not hold.
    if (ok)
        *target = (nr >= 0 && nr <= 20000) ? nr : -1;
    const QSignalBlocker block(edit);
    edit->setText(QString::number(*target));
}

void ParamNrSelectionDialog::accept()
{
    // Takes text that editingFinished has not delivered yet. If it has, the field already shows
    // the target and nothing changes.
    takeText();
    InOutSelectionDialog::accept();
}
