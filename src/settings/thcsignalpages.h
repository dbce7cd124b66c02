#pragma once

#include "settings/thcpagebase.h"

// The torch-height inputs: up and down, the digital torch-on input and the arc voltage, with the
// torch-voltage potentiometer inside; and the voltage window in which the arc counts as on.

// The potentiometer's two inputs (its analog regulator and digital enable) and its scaling, the
// torch voltages at its two end positions. Usable in the analog THC modes only.
class ThcConfigPotentiometerWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigPotentiometerWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigPotentiometerWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

class ThcConfigSignalsWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigSignalsWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigSignalsWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

// Usable only while the torch is detected by its arc voltage.
class ThcConfigTorchOnVoltageWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigTorchOnVoltageWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigTorchOnVoltageWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
