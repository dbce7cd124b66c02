#pragma once

#include "screen/frame.h"

// The frame a grid or form layout makes by itself when one of its cells holds more than one
// widget: a frame with a vertical layout, stored under its own type name so that a reloaded
// screen rebuilds the same cell. Everything else is the frame's, its ids too.
class AutoFrame : public Frame
{
    Q_OBJECT
public:
    explicit AutoFrame(QWidget *parent = nullptr);

    void initJson() override;
};
