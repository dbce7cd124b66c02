#pragma once

#include "base/paramstypes.h"
#include "settings/thcpagebase.h"

// The numeric torch-height settings. Each editor shows one setting, sends the operator's edit as
// the owner's request and shows what the owner announces; limits are the owners' business. The
// length units follow the controller's native units.

// Smart-analog amplification (THC mode Smart analog only) and voltage dead band (the analog
// modes).
class ThcConfigMoveDynamicsWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigMoveDynamicsWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigMoveDynamicsWidget() override;

public Q_SLOTS:
    void nativeUnitsChanged_SLOT(UnitType units);

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

// Correction velocity and deviation limits (every mode but Off), torch voltage threshold and
// reverse direction (the analog modes).
class ThcConfigParametersWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigParametersWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigParametersWidget() override;

public Q_SLOTS:
    void nativeUnitsChanged_SLOT(UnitType units);

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

// The arc-voltage division factor, shown as the divisor of "1 / factor" (the analog modes).
class ThcConfigPlasmaWidget : public ThcModeSensibleWidget
{
    Q_OBJECT
public:
    explicit ThcConfigPlasmaWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigPlasmaWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
