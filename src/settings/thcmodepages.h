#pragma once

#include "settings/thcpagebase.h"

class DoubleConfigLineEdit;
class QComboBox;
class QLabel;

// The torch-height mode and the torch-on mode. The torch-on choice follows the THC mode: none
// (Off) without an automatic mode, and no arc-voltage detection in the Digital mode. A choice is
// sent as a request; the boxes show what the objects announce.
class ThcConfigModeWidget : public ThcConfigurationWidget
{
    Q_OBJECT
public:
    explicit ThcConfigModeWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigModeWidget() override;

public Q_SLOTS:
    void thcModeChanged(ThcMode mode);
    void thcTorchOnModeChanged(ThcTorchOnMode mode);
    void thcModeComboBoxIndexChangedChanged(int index);
    void thcTorchOnModeComboBoxIndexChangedChanged(int index);

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

// The anti-dive velocity (percent of the commanded feed; 0 switches anti-dive off) and delay.
// Disabled in the THC modes Off and Manual.
class ThcConfigAntiDiveWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigAntiDiveWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigAntiDiveWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
