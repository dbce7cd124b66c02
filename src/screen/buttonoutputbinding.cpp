/*
 * Keeps one button event's output in step with its record in the widget's store and builds the
 * request that a firing sends. The record is shared by two writers: the stop-button flag has its
 * own setter, and the rest is written in one go after binding. Both read the outputs, change their
 * keys and put the whole object back.
 */
#include "screen/buttonoutputbinding.h"

#include "config/datapaths.h"
#include "screen/screenlog.h"

#include <QDir>

QString ButtonOutputBinding::eventName() const
{
    switch (m_event) {
    case Pressed:
        return QStringLiteral("pressed");
    case Released:
        return QStringLiteral("released");
    // Leaves the switch for the final return, so a value outside the enum also yields a name.
    case Clicked:
        break;
    }
    return QStringLiteral("clicked");
}

void ButtonOutputBinding::setSsosb(bool ssosb)
{
    m_ssosb = ssosb;
    QJsonObject outputs = m_widget->getJsonValue(bindingkeys::outputs).toObject();
    // A missing record reads as an empty object, so the first write creates it; the keys that
    // writeRecord owns are carried over.
    QJsonObject rec = outputs.value(eventName()).toObject();
    rec.insert(bindingkeys::ssosb, ssosb);
    outputs.insert(eventName(), rec);
    m_widget->setJsonValue(bindingkeys::outputs, outputs);
}

bool ButtonOutputBinding::acceptScript(const ScriptNameAndLocation &script) const
{
    if (WidgetBase::isPlainScriptName(script.scriptName))
        return true;
    // The caller keeps its freshly reset script, so the refused name does not reach the record.
    qCWarning(lcScreen) << "widget" << m_widget->getId() << eventName()
                        << "output left unbound: its script is no plain file name:" << script.scriptName;
    return false;
}

void ButtonOutputBinding::fireScript(EngineUiAdapter *adapter) const
{
    Q_EMIT adapter->engine_runGuiPythonAction_SLOT(scriptRequest());
}

GuiEventScript ButtonOutputBinding::scriptRequest() const
{
    // The event's key names the event kind and the widget, read now (a renamed widget's next
    // request carries its new id); the script is a file of the profile's or the screen's
    // scripts folder.
    GuiEventScript ges;
    // Released on a widget with id "B1" gives "2:B1".
    ges.eventKey = QStringLiteral("%1:%2").arg(int(m_event)).arg(m_widget->getId());
    const QString file = m_script.scriptName + QStringLiteral(".py");
    ges.scriptPath = m_script.location == Profile ? file : QDir(currentScreenScriptsDir()).filePath(file);
    ges.stoppedByStopBtn = m_ssosb;
    return ges;
}

void ButtonOutputBinding::writeRecord()
{
    QJsonObject outputs = m_widget->getJsonValue(bindingkeys::outputs).toObject();
    QJsonObject rec = outputs.value(eventName()).toObject();
    rec.insert(bindingkeys::id, m_id);
    rec.insert(bindingkeys::scriptName, m_script.scriptName);
    rec.insert(bindingkeys::scriptLocation,
               m_script.location == Profile ? QStringLiteral("profile") : QStringLiteral("screen"));
    rec.insert(bindingkeys::pinDesc, m_pinDesc.toString());
    rec.insert(bindingkeys::paramNr, m_paramNr);
    outputs.insert(eventName(), rec);
    m_widget->setJsonValue(bindingkeys::outputs, outputs);
}
