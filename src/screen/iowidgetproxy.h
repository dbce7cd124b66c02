#pragma once

#include "diagnostics/ui/analogiowidget.h"
#include "diagnostics/ui/iowidget.h"

// The steps between the clickable IO pin widgets and the screen's IO controls: built with the
// clickable flag off (and so, for the analog one, without the "Set to %d V" menu), they add
// nothing but their own link in the class chain. The control sets the flag by its "clickable".
class AnalogIOWidgetProxy : public AnalogIOWidgetClickable
{
    Q_OBJECT
public:
    explicit AnalogIOWidgetProxy(QWidget *parent = nullptr) : AnalogIOWidgetClickable(false, parent) { }
};

class DigitalIOWidgetProxy : public DigitalIOWidgetClickable
{
    Q_OBJECT
public:
    explicit DigitalIOWidgetProxy(QWidget *parent = nullptr) : DigitalIOWidgetClickable(false, parent) { }
};
