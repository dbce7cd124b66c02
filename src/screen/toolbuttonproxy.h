#pragma once

#include "screen/toolbutton.h"

// The step between the tool button and the progress tool button; adds nothing of its own.
class ToolButtonProxy : public ToolButton
{
    Q_OBJECT
public:
    using ToolButton::ToolButton;
};
