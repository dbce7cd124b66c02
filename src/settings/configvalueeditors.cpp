/*
 * Ties a check box and a line edit to a setting. init shows the getter's value first and connects
 * the edit signal afterwards, so the first display is not sent back to the setter.
 */
#include "settings/configvalueeditors.h"

#include "settings/settingsnumber.h"

BoolConfigCheckbox::BoolConfigCheckbox(QWidget *parent) : QCheckBox(parent) { }

void BoolConfigCheckbox::init()
{
    if (m_getter)
        setValue(m_getter());
    connect(this, &QCheckBox::stateChanged, this, [this](int state) {
        if (m_setter)
            m_setter(state > 0);
    });
}

void BoolConfigCheckbox::setValue(bool value)
{
    const bool wasBlocked = blockSignals(true);
    setChecked(value);
    // Restores the state found instead of false, so a caller that had blocked the signals itself
    // still has them blocked.
    blockSignals(wasBlocked);
}

DoubleConfigLineEdit::DoubleConfigLineEdit(QWidget *parent) : QLineEdit(parent) { }

QString DoubleConfigLineEdit::format(double value)
{
    // 1234.5678 becomes 1234.57, and 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6);
}

void DoubleConfigLineEdit::init()
{
    refresh();
    bindOperatorEdit(
            this,
            [this](const QString &text) {
                const std::optional<double> v = parseSettingsNumber(text);
                if (!v || !m_setter)
                    return false;
                m_setter(*v);
                return true;
            },
            [this] { refresh(); });
}

void DoubleConfigLineEdit::setValue(double value)
{
    showFieldText(this, format(value));
}

void DoubleConfigLineEdit::refresh()
{
    if (m_getter)
        setValue(m_getter());
}
