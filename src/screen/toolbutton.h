#pragma once

#include "screen/buttonwidgetcore.h"
#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/widgetbase.h"

#include <QFont>
#include <QIcon>
#include <QJsonObject>
#include <QToolButton>
#include <memory>

// The screen's tool button: a text (typed, or a bound value through the display format), an
// icon and a tool-button style; its press, release and click run a script or fire a machine
// action. The LED, progress and open-file buttons derive from it.
class ToolButton : public QToolButton, public WidgetBase, public FormatAdd<QToolButton>
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);
    ~ToolButton() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setTextId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setClickedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc, int paramNr);
    void setPressedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc, int paramNr);
    void setReleasedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                           int paramNr);
    void setClickedSsosb(bool ssosb);
    void setPressedSsosb(bool ssosb);
    void setReleasedSsosb(bool ssosb);

    const InputBinding &textInput() const { return *m_textInput; }
    const ButtonOutputBinding &clickedOutput() const { return m_core.clicked; }
    const ButtonOutputBinding &pressedOutput() const { return m_core.pressed; }
    const ButtonOutputBinding &releasedOutput() const { return m_core.released; }

Q_SIGNALS:
    void pressed_SIG();
    void clicked_SIG();
    void released_SIG();

public Q_SLOTS:
    void setText(const QString &data, bool toJson = true);
    void setDisplayFormat(const QString &data, bool toJson = true);
    void setFont(const QFont &data, bool toJson = true);
    void setIcon(const QIcon &data, bool toJson = true);
    void setIconWidth(int data, bool toJson = true);
    void setIconHeight(int data, bool toJson = true);
    void setToolButtonStyle(Qt::ToolButtonStyle data, bool toJson = true);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);

protected:
    // Binds the "text" input again from its record and shows its source's current value (the
    // derived buttons' load replaces the binding the base's load made).
    void loadTextInput() { m_textInput->loadFromStore(); }

    // Every press and release that reaches the button fires its events, before the toolkit's
    // own handling: clicked follows every release, wherever it happens.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<InputBinding> m_textInput;
    ButtonWidgetCore m_core;
};
