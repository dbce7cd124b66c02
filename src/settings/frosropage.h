#pragma once

#include "settings/enginestatewidgets.h"

class IOSignalCfgWidget;

// The inputs of the feed-rate and spindle-rate override controls: for each an analog input that
// sets the value (a potentiometer) and a digital input that switches it on. Editable only in
// E-stop.
class FroSroCfgWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit FroSroCfgWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
};
