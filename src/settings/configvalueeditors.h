#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <functional>

// Two controls that bind one setting through a getter (its current value) and a setter (the
// change request). The page connects the owner's change signal to setValue and calls init once;
// init connects the control's edit signal to the setter, and a second init connects it again.

class BoolConfigCheckbox : public QCheckBox
{
public:
    explicit BoolConfigCheckbox(QWidget *parent = nullptr);

    void setGetter(std::function<bool()> getter) { m_getter = std::move(getter); }
    void setSetter(std::function<void(bool)> setter) { m_setter = std::move(setter); }
    // Shows the getter's value, then sends every state change (a partially checked box counts
    // as checked) to the setter.
    void init();
    // Shows the value without emitting the box's signals and without calling the setter.
    void setValue(bool value);

private:
    std::function<bool()> m_getter;
    std::function<void(bool)> m_setter;
};

class DoubleConfigLineEdit : public QLineEdit
{
public:
    explicit DoubleConfigLineEdit(QWidget *parent = nullptr);

    void setGetter(std::function<double()> getter) { m_getter = std::move(getter); }
    void setSetter(std::function<void(double)> setter) { m_setter = std::move(setter); }
    // Shows the getter's value, then hands every number the operator types (and finishes) to
    // the setter; text that is no finite number brings the getter's value back. An end of
    // editing without a change of the text sends nothing.
    void init();
    // Shows the value (at most six significant digits) without emitting signals.
    void setValue(double value);
    // Shows the getter's value again; nothing without a getter.
    void refresh();

    static QString format(double value);

private:
    std::function<double()> m_getter;
    std::function<void(double)> m_setter;
};
