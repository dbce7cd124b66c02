#pragma once

#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/iowidgetproxy.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetbase.h"

#include <QColor>
#include <QJsonObject>
#include <memory>

// The screen's analog IO control: a value on a ring gauge with a caption beneath it. The value
// can follow a machine value, IO signal, IO pin or parameter; the caption shows any bindable
// value through the display format; a click on the ring (while clickable) sets the value from
// the clicked angle and sends it to the "valueChanged" output: a machine setter, an IO pin or a
// parameter. Only clicks reach the output: bound values, the property table and scripts move
// the gauge with the control's signals blocked.
class AnalogIOControl : public AnalogIOWidgetProxy, public WidgetBase, public FormatAdd<AnalogIOControl>
{
    Q_OBJECT
public:
    explicit AnalogIOControl(QWidget *parent = nullptr);
    ~AnalogIOControl() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setTextId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setValueId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                    IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setValueChangedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                               int paramNr);
    void setValueChangedSsosb(bool ssosb);

    const InputBinding &textInput() const { return *m_textInput; }
    const InputBinding &valueInput() const { return *m_valueInput; }
    const ValueOutputBinding &valueChangedOutput() const { return m_output; }

public Q_SLOTS:
    void setText(const QString &data, bool toJson = true);
    void setDisplayFormat(const QString &data, bool toJson = true);
    void setValue(double data, bool toJson = true);
    void setClickable(bool data, bool toJson = true);
    void setColor(const QColor &data, bool toJson = true);
    void setMaximum(int data, bool toJson = true);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);
    void setValueInput(double data);
    void setValueInput(int data);
    void setValueInput(float data);
    void setValueInput(const IOPinDescVal &data);
    void setValueInput(const IOSigDescVal &data);
    void setValueInput(const Param &data);

private:
    void showCaption(const QString &text);
    void showValue(float v);
    void sendValue();

    std::unique_ptr<InputBinding> m_textInput;
    std::unique_ptr<InputBinding> m_valueInput;
    ValueOutputBinding m_output;
};
