#pragma once

#include "link/thcconfigdata.h"
#include "params/paramview.h"

#include <cstdint>

// Direction in which the THC axis currently moves (at rest within a small threshold: None).
enum class MovementDirection : int32_t {
    None = 0,
    Negative = 1,
    Positive = 2,
};

// Typed views of the torch-height parameters that carry an enumeration. Reading takes the value
// to the nearest integer (half up); a value outside the enumeration reads as its zero member,
// except for the state, where anything but 0 reads as On (the parameter holds 1 for On).
class ThcModeParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit ThcModeParam(int nr);
    ThcMode getValue() const;
    bool setValue(ThcMode mode);
    static ThcMode fromDouble(double value);
    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;
Q_SIGNALS:
    void valueChanged_SIG(ThcMode value);
};

class ThcStateParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit ThcStateParam(int nr);
    ThcState getValue() const;
    bool setValue(ThcState state);
    static ThcState fromDouble(double value);
    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;
Q_SIGNALS:
    void valueChanged_SIG(ThcState value);
};

class ThcTorchOnModeParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit ThcTorchOnModeParam(int nr);
    ThcTorchOnMode getValue() const;
    bool setValue(ThcTorchOnMode mode);
    static ThcTorchOnMode fromDouble(double value);
    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;
Q_SIGNALS:
    void valueChanged_SIG(ThcTorchOnMode value);
};

// Read-only for the parameter store; its owner writes it through setValue.
class MovementDirectionParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit MovementDirectionParam(int nr);
    MovementDirection getValue() const;
    bool setValue(MovementDirection direction);
    static MovementDirection fromDouble(double value);
    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;
Q_SIGNALS:
    void valueChanged_SIG(MovementDirection value);
};
