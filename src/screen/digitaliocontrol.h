#pragma once

#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/iowidgetproxy.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetbase.h"

#include <QColor>
#include <QJsonObject>
#include <memory>

// The screen's digital IO control: an on/off state on a lamp with its caption on it. The state
// can follow a machine value, IO signal, IO pin or parameter; the caption shows any bindable
// value through the display format; a click (while clickable) switches the state and sends it to
// the "stateChanged" output: a machine setter, an IO pin or a parameter. Only clicks reach the
// output: bound values, the property table and scripts switch the lamp with the control's
// signals blocked.
class DigitalIOControl : public DigitalIOWidgetProxy, public WidgetBase, public FormatAdd<DigitalIOControl>
{
    Q_OBJECT
public:
    explicit DigitalIOControl(QWidget *parent = nullptr);
    ~DigitalIOControl() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setTextId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setStateId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                    IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setStateChangedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                               int paramNr);
    void setStateChangedSsosb(bool ssosb);

    const InputBinding &textInput() const { return *m_textInput; }
    const InputBinding &stateInput() const { return *m_stateInput; }
    const ValueOutputBinding &stateChangedOutput() const { return m_output; }

public Q_SLOTS:
    void setText(const QString &data, bool toJson = true);
    void setState(bool data, bool toJson = true);
    void setDisplayFormat(const QString &data, bool toJson = true);
    void setClickable(bool data, bool toJson = true);
    void setColor(const QColor &data, bool toJson = true);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);
    void setStateInput(bool data);
    void setStateInput(const QString &data);
    void setStateInput(int data);
    void setStateInput(float data);
    void setStateInput(double data);
    void setStateInput(const IOPinDescVal &data);
    void setStateInput(const IOSigDescVal &data);
    void setStateInput(const Param &data);

private:
    void showCaption(const QString &text);
    void showState(bool on);
    void sendState();

    std::unique_ptr<InputBinding> m_textInput;
    std::unique_ptr<InputBinding> m_stateInput;
    ValueOutputBinding m_output;
};
