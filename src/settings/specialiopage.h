#pragma once

#include "settings/enginestatewidgets.h"

// The IO signals of no axis, spindle or handwheel: the E-stop input, the power supply's fault
// input and high-voltage output, the four trajectory-synchronised outputs and the laser's analog
// output. Editable only in E-stop.
class SpecialIOConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit SpecialIOConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
};
