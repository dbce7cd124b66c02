#pragma once

#include "settings/enginestatewidgets.h"

#include <memory>

// The configuration window's "THC" tab: every torch-height settings page in its group, in a
// scroll area. Enabled only in E-stop; inside, each page follows the THC and torch-on modes.
class ThcConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit ThcConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ThcConfigWidget() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
