#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "screen/widgetbase.h"

#include <QList>
#include <QMetaObject>
#include <QString>

// What an output id of the value, text and state widgets drives, by the UI adapter's requests.
enum class OutputTarget {
    None,    // 0, the run-script id and every id without a request these widgets send
    Trigger, // an action without a value
    Int,
    Float,
    Double,
    Bool,
    IoPin, // the IO pin write
    Param, // the machine parameter write
};

// The kind of request behind an output id.
OutputTarget outputTargetOf(int id);

// The output binding of one widget event (the dial's and slider's "valueChanged", the check box's
// "stateChanged", the line edit's "returnPressed"): its binding state, its record under "outputs"
// in the widget's store, and the connections of the widget's event to the sending code. The
// widget makes the connections itself (its event and what it sends differ by class); this keeps
// them, so each rebinding drops the previous ones. These widgets run no scripts: the record
// always holds an empty script name in the profile folder.
class ValueOutputBinding
{
public:
    ValueOutputBinding(WidgetBase *widget, QString event);
    ValueOutputBinding(const ValueOutputBinding &) = delete;
    ValueOutputBinding &operator=(const ValueOutputBinding &) = delete;

    // First step of a binding: drops the previous connections and takes the id. For the IO pin and
    // parameter writes the target is taken from the arguments (`init` true) or chosen in its
    // dialog, preset from the record (`init` false); other ids keep the stored pin and number.
    OutputTarget rebind(int id, bool init, const IOPinDescriptor &pinDesc, int paramNr);
    // Keeps a connection of the event, dropped by the next rebind.
    void addConnection(const QMetaObject::Connection &c) { m_connections.append(c); }
    // Last step: writes the record's binding fields, the record's other fields kept.
    void writeRecord();

    void setSsosb(bool ssosb);

    // The binding step of a widget's fromJson: the stop flag, then the binding by `setId` (the
    // widget's own binding operation) with the record's id, pin and parameter number.
    template<class SetId>
    void loadFromStore(SetId &&setId)
    {
        const QJsonObject rec = record();
        ScriptNameAndLocation script;
        script.scriptName = rec.value(bindingkeys::scriptName).toString();
        script.location = rec.value(bindingkeys::scriptLocation).toString() == QLatin1String("profile")
                                  ? ScriptLocation::Profile
                                  : ScriptLocation::Screen;
        setSsosb(rec.value(bindingkeys::ssosb).toBool(false));
        setId(rec.value(bindingkeys::id).toInt(0), true, script,
              pinFromText(rec.value(bindingkeys::pinDesc).toString()), rec.value(bindingkeys::paramNr).toInt(-1));
    }

    // Requests to the UI adapter, each for the bound id. The sends of a kind other than the
    // bound one do nothing.
    void trigger() const;
    void sendInt(int v) const;
    void sendFloat(float v) const;
    void sendDouble(double v) const;
    void sendBool(bool v) const;
    // A number to the bound pin in the pin's own form: an analog pin takes it as its level, a
    // digital pin as its state (truncated toward zero; a number that is no finite number sends
    // nothing).
    void sendPinNumber(double v) const;
    void sendParam(double v) const;

    int getId() const { return m_id; }
    OutputTarget target() const { return m_target; }
    const IOPinDescriptor &getPinDesc() const { return m_pinDesc; }
    int getParamNr() const { return m_paramNr; }
    bool getSsosb() const { return m_ssosb; }
    bool isConnected() const;

    static IOPinDescriptor pinFromText(const QString &text);

private:
    QJsonObject record() const;

    WidgetBase *const m_widget;
    const QString m_event;
    int m_id = 0;
    OutputTarget m_target = OutputTarget::None;
    IOPinDescriptor m_pinDesc;
    int m_paramNr = -1;
    QList<QMetaObject::Connection> m_connections;
    bool m_ssosb = false;
};

// The number an IO pin value stands for: an analog pin's level, a digital pin's state (0 or 1,
// never its word read as a float).
double pinNumber(const IOPinDescVal &v);
// The number an IO signal value stands for. A signal does not say whether it is digital: the
// words 0 and 1 are its off and on state (a float whose bits are those of the integer 1 is a
// denormal no analog input produces), any other word an analog level.
double signalNumber(const IOSigDescVal &v);

// The integer a control takes for a number it is handed: truncated toward zero and limited to the
// int range; a number that is no finite number (NaN) leaves `current`.
int controlIntOf(double v, int current);
