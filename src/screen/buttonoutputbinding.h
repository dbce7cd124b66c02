#pragma once

#include "machine/descriptor.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QString>

// The output of one button event (pressed, released or clicked): the record under "outputs" →
// event in the widget's store and the one connection from the button's own event signal to the
// UI adapter. Id 10 runs a script (one plain file name of the profile's or the screen's scripts
// folder); the argument-less actions of the adapter fire their request; any other id is stored
// and does nothing. Buttons never write pins or parameters: the record's pin and parameter
// number stay unset.
class ButtonOutputBinding
{
public:
    enum Event { Pressed = 1, Released = 2, Clicked = 3 };

    ButtonOutputBinding(WidgetBase *widget, Event event) : m_widget(widget), m_event(event) { }
    ButtonOutputBinding(const ButtonOutputBinding &) = delete;
    ButtonOutputBinding &operator=(const ButtonOutputBinding &) = delete;

    // Binds the event, emitted by `sender` as `signal`, to the output id. With `init` false the
    // script of id 10 is asked for in a file dialog; with `init` true the passed one is taken
    // unless it is not one plain file name (then the event stays unbound, logged).
    template<class Sender>
    void setOutput(Sender *sender, void (Sender::*signal)(), int id, bool init, const ScriptNameAndLocation &script)
    {
        if (m_connection)
            QObject::disconnect(m_connection);
        m_connection = QMetaObject::Connection();
        EngineUiAdapter *adapter = InputBinding::adapter();
        m_id = id;
        m_script = ScriptNameAndLocation();
        if (id == kScriptId && EngineUiAdapter::getScriptSlot(id)) {
            const ScriptNameAndLocation chosen = init ? script : m_widget->chooseScript();
            if (acceptScript(chosen)) {
                m_script = chosen;
                if (adapter)
                    m_connection = QObject::connect(sender, signal, adapter, [this, adapter] { fireScript(adapter); });
            }
        } else if (EngineUiAdapter::TriggerSlot trigger = EngineUiAdapter::getTriggerSlot(id)) {
            if (adapter)
                m_connection = QObject::connect(sender, signal, adapter, trigger);
        }
        writeRecord();
    }

    // The load step of the widget's fromJson for this event: the stop-button flag, then the
    // binding from the record in `outputs`.
    template<class Sender>
    void load(Sender *sender, void (Sender::*signal)(), const QJsonObject &outputs)
    {
        const QJsonObject rec = outputs.value(eventName()).toObject();
        ScriptNameAndLocation script;
        script.scriptName = rec.value(bindingkeys::scriptName).toString();
        script.location
                = rec.value(bindingkeys::scriptLocation).toString() == QLatin1String("profile") ? Profile : Screen;
        setSsosb(rec.value(bindingkeys::ssosb).toBool(false));
        setOutput(sender, signal, jsonNumberToInt(rec.value(bindingkeys::id).toDouble(0), INT_MIN, INT_MAX, 0), true,
                  script);
    }

    // Stores the stop-button flag and writes it into the event's record.
    void setSsosb(bool ssosb);

    int getId() const { return m_id; }
    const ScriptNameAndLocation &getScript() const { return m_script; }
    bool getSsosb() const { return m_ssosb; }
    bool isConnected() const { return static_cast<bool>(m_connection); }
    Event event() const { return m_event; }
    QString eventName() const;

    // The request a firing of the script output sends now.
    GuiEventScript scriptRequest() const;

    static constexpr int kScriptId = 10;

private:
    bool acceptScript(const ScriptNameAndLocation &script) const;
    void fireScript(EngineUiAdapter *adapter) const;
    void writeRecord();

    WidgetBase *const m_widget;
    const Event m_event;
    int m_id = 0;
    IOPinDescriptor m_pinDesc;
    int m_paramNr = -1;
    QMetaObject::Connection m_connection;
    ScriptNameAndLocation m_script;
    bool m_ssosb = false;
};
