#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "params/param.h"
#include "screen/inputbinding.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QSlider>
#include <memory>

#include <QAbstractSlider>

// The value a slider or dial shows for v: v itself within the range; outside it, a wrapping dial
// turns past the end as the dial itself does (computed without Qt's int arithmetic, which
// overflows for values far from the range), any other control holds at the nearer end.
int valueWithinRange(const QAbstractSlider *control, int v);

// A range end or step that reached the control by another way than the screen's setters (a style
// sheet's qproperty-minimum, say) is put back within the bound of the screen's ranges. For the
// control's sliderChange of its range or its steps: true when it changed them, which then passed
// through sliderChange once more within the bound.
bool keepRangeWithinBound(QAbstractSlider *control);
bool keepStepsWithinBound(QAbstractSlider *control);

// The bindings the dial and the sliders share: the "value" input shown on the control and the
// "valueChanged" output, which sends the control's value whenever the operator changes it. Every
// change the program makes runs with the control's signals blocked, so only the operator's
// changes reach the output.
class SliderValueBindings
{
public:
    SliderValueBindings(QAbstractSlider *control, WidgetBase *widget);

    // The control's value for a number handed to it: truncated toward zero and limited by the
    // control (a NaN leaves the value as it is).
    void showValue(double v);
    void showValue(int v);

    void setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    void setValueChangedId(int id, bool init, const IOPinDescriptor &pinDesc, int paramNr);
    void setValueChangedSsosb(bool ssosb) { output.setSsosb(ssosb); }

    // Common integer and bool keys of the QAbstractSlider, applied and written back as read.
    void applyIntKey(const QJsonObject &json, const QString &key, void (QAbstractSlider::*set)(int));
    void applyBoolKey(const QJsonObject &json, const QString &key, void (QAbstractSlider::*set)(bool));
    // "value" as read (a double, 0 when missing) into the store, truncated into the control.
    void applyValueKey(const QJsonObject &json);

    // The steps of a fromJson after the control's own keys: input, its current value, output.
    template<class SetOutputId>
    void loadBindings(const QJsonObject &json, SetOutputId &&setOutputId)
    {
        widget->setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
        widget->setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
        input->loadFromStore();
        output.loadFromStore(std::forward<SetOutputId>(setOutputId));
    }

    QAbstractSlider *const control;
    WidgetBase *const widget;
    std::unique_ptr<InputBinding> input;
    ValueOutputBinding output;
};

// The screen slider: a QSlider whose value, range, steps and inversion are screen properties, with
// the "value" input and "valueChanged" output of the dial. The horizontal and vertical sliders
// derive from it; it is not made on its own.
class Slider : public QSlider, public WidgetBase
{
    Q_OBJECT
public:
    Slider(Qt::Orientation orientation, QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    void setValueChangedId(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                           int paramNr);
    void setValueChangedSsosb(bool ssosb);

    const InputBinding &valueInputBinding() const { return *m_bindings.input; }
    const ValueOutputBinding &valueChangedBinding() const { return m_bindings.output; }

public Q_SLOTS:
    void setValue(const double &data, bool toJson);
    void setValue(const double &data) { setValue(data, true); }
    void setMinimum(const int &data, bool toJson);
    void setMinimum(const int &data) { setMinimum(data, true); }
    void setMaximum(const int &data, bool toJson);
    void setMaximum(const int &data) { setMaximum(data, true); }
    void setSingleStep(const int &data, bool toJson);
    void setSingleStep(const int &data) { setSingleStep(data, true); }
    void setPageStep(const int &data, bool toJson);
    void setPageStep(const int &data) { setPageStep(data, true); }
    void setInvertedAppearance(const bool &data, bool toJson);
    void setInvertedAppearance(const bool &data) { setInvertedAppearance(data, true); }
    void setInvertedControls(const bool &data, bool toJson);
    void setInvertedControls(const bool &data) { setInvertedControls(data, true); }
    void setValueInput(const double &data);
    void setValueInput(const int &data);
    void setValueInput(const float &data);
    void setValueInput(const IOPinDescVal &data);
    void setValueInput(const IOSigDescVal &data);
    void setValueInput(const Param &data);

protected:
    void sliderChange(SliderChange change) override;

    // The oriented sliders' load, after this class's: "value" applied again within the stored
    // range, then the "value" input bound again from its record with its source's current value.
    void loadValueAgain(const QJsonObject &json)
    {
        m_bindings.applyValueKey(json);
        m_bindings.input->loadFromStore();
    }

private:
    SliderValueBindings m_bindings;
};
