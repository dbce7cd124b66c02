/*
 * Stores its own type name after the frame's setup has run.
 */
#include "screen/autoframe.h"

AutoFrame::AutoFrame(QWidget *parent) : Frame(parent) { }

void AutoFrame::initJson()
{
    Frame::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("AutoFrame"));
}
