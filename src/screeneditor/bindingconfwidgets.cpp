#include "screeneditor/bindingconfwidgets.h"

namespace {

void fillChoices(QComboBox *combo, const BindingChoices &choices, int current)
{
    combo->addItem(QStringLiteral("(none)"), 0);
    for (const auto &c : choices)
        combo->addItem(c.first, c.second);
    const int idx = combo->findData(current);
    combo->setCurrentIndex(idx >= 0 ? idx : 0);
}

} // namespace

int InOutConfWidget::currentId() const
{
    return currentData().toInt();
}

void InOutConfWidget::markDifferentValues()
{
    const QSignalBlocker block(this);
    addItem(TableWidgetsFactory::differentValuesText());
    setCurrentIndex(count() - 1);
}

void InOutConfWidget::chooseId(int id)
{
    const int idx = findData(id);
    if (idx < 0)
        return;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(idx);
    }
    choose(id);
}

void InOutConfWidget::connectChoice()
{
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const int last = count() - 1;
        if (itemText(last) == TableWidgetsFactory::differentValuesText() && !itemData(last).isValid()) {
            if (index == last)
                return; // the marker stands for no id
            const QSignalBlocker block(this);
            removeItem(last);
        }
        const int id = itemData(index).toInt();
        choose(id);
        Q_EMIT idChosen(id);
    });
}

InputConfWidget::InputConfWidget(const QString &k, DelegatePtr d, InputIdSetter set, const BindingChoices &choices,
                                 QWidget *parent)
    : InOutConfWidget(parent), key(k), delegate(std::move(d)), setter(std::move(set))
{
    fillChoices(this, choices, delegate->getInputId(key));
    showCurrent();
    connectChoice();
}

void InputConfWidget::showCurrent()
{
    setToolTip(QStringLiteral("id %1, signal %2, pin %3, parameter %4")
                       .arg(delegate->getInputId(key))
                       .arg(delegate->getInputSigDesc(key), delegate->getInputPinDesc(key))
                       .arg(delegate->getInputParamNr(key)));
}

void InputConfWidget::choose(int id)
{
    if (id == delegate->getInputId(key))
        return;
    TableWidgetsFactory::recordUndoFrom(this, delegate);
    delegate->resetInputTargets(key);
    if (setter)
        setter(id, false, IOSignalDescriptor(), IOPinDescriptor(), -1);
    delegate->updateParent();
    showCurrent();
}

OutputConfWidget::OutputConfWidget(const QString &e, DelegatePtr d, OutputIdSetter set, const BindingChoices &choices,
                                   QWidget *parent)
    : InOutConfWidget(parent), event(e), delegate(std::move(d)), setter(std::move(set))
{
    fillChoices(this, choices, delegate->getOutputId(event));
    showCurrent();
    connectChoice();
}

void OutputConfWidget::showCurrent()
{
    const ScriptNameAndLocation s = delegate->getOutputScript(event);
    setToolTip(QStringLiteral("id %1, script %2 (%3), pin %4, parameter %5, stop with stop button %6")
                       .arg(delegate->getOutputId(event))
                       .arg(s.scriptName, s.location == Profile ? QStringLiteral("profile") : QStringLiteral("screen"),
                            delegate->getOutputPinDesc(event))
                       .arg(delegate->getOutputParamNr(event))
                       .arg(delegate->getOutputSsosb(event) ? QStringLiteral("yes") : QStringLiteral("no")));
}

void OutputConfWidget::choose(int id)
{
    if (id == delegate->getOutputId(event))
        return;
    TableWidgetsFactory::recordUndoFrom(this, delegate);
    delegate->resetOutputTargets(event);
    if (setter)
        setter(id, false, ScriptNameAndLocation(), IOPinDescriptor(), -1);
    delegate->updateParent();
    showCurrent();
}
