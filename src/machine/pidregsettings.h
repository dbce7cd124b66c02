#pragma once

#include <QMetaType>
#include <cstdint>

// PID settings of a servo drive channel, in the order the controller takes them.
struct PIDRegSettings
{
    float Kp = 0.0f;
    float Ki = 0.0f;
    float Kd = 0.0f;
    float Kff0 = 0.0f;
    float Kff1 = 0.0f;
    float outLimit = 1.0f;
    int32_t alarmTh = 1;
};

// The feedback kind the controller reports per drive channel; the program only stores it.
enum FeedbackType : int32_t {};

Q_DECLARE_METATYPE(PIDRegSettings)
Q_DECLARE_METATYPE(FeedbackType)
