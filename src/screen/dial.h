#pragma once

#include "screen/sliderbase.h"

#include <QDial>

// The rotary knob of operator screens. Its integer value can follow a machine value, IO pin, IO
// signal or parameter ("value"), and every turn the operator makes can be sent to a machine
// setting, an IO pin or a parameter ("valueChanged"). It never takes the keyboard focus, so only
// the mouse turns it.
class Dial : public QDial, public WidgetBase
{
    Q_OBJECT
    // The dial's wrapping and value as properties pass through the dial's own rules, whoever sets
    // them (a style sheet's qproperty-wrapping or qproperty-value among them); the store is left
    // as it is.
    Q_PROPERTY(bool wrapping READ wrapping WRITE showWrapping)
    Q_PROPERTY(int value READ value WRITE showValue USER true)
public:
    explicit Dial(QWidget *parent = nullptr);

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

    // Wrapping as asked for. The dial wraps only while its range is not empty: the turn past an
    // end is taken modulo the range, which an empty range makes a division by zero.
    bool wrappingAsked() const { return m_wrapping; }
    void showWrapping(bool wrapping);
    void showValue(int value) { m_bindings.showValue(value); }

public Q_SLOTS:
    void setWrapping(const bool &data, bool toJson);
    void setWrapping(const bool &data) { setWrapping(data, true); }
    void setNotchesVisible(const bool &data, bool toJson);
    void setNotchesVisible(const bool &data) { setNotchesVisible(data, true); }
    void setNotchTarget(const double &data, bool toJson);
    void setNotchTarget(const double &data) { setNotchTarget(data, true); }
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

private:
    SliderValueBindings m_bindings;
    bool m_wrapping = false;
};
