#pragma once

#include "machine/iopinval.h"
#include "screen/toolbutton.h"

#include <QColor>
#include <QTimer>
#include <memory>

// The screen tool button with a signal lamp: a band along the bottom edge, shown or hidden, lit
// or dark, blinking at an interval of 50 ms or more, in a colour of the operator's choice. The
// lamp's state can follow a machine value, IO pin, IO signal or parameter, and its interval a
// whole-number machine value, while the button keeps its own action. While the lamp is hidden,
// state and interval changes are only stored.
class ToolButtonWithLed : public ToolButton
{
    Q_OBJECT
public:
    static constexpr int kMinBlinkInterval = 50;

    explicit ToolButtonWithLed(QWidget *parent = nullptr);
    ~ToolButtonWithLed() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    bool getLedState() const { return m_lit; }
    int getLedInterval() const { return m_interval; }
    bool isLedVisible() const { return m_visible; }
    QColor getColor() const { return m_color; }
    bool isBlinking() const { return m_blinkTimer.isActive(); }

    void setLedStateId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                       IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setLedIntervalId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                          IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    const InputBinding &ledStateInput() const { return *m_stateInput; }
    const InputBinding &ledIntervalInput() const { return *m_intervalInput; }

public Q_SLOTS:
    // Makes the lamp follow the IO signal (through the binding of "LED state", not stored).
    void setupIOSignalLed(const IOSignalDescriptor *signal);
    void setLedVisible(bool visible, bool toJson = true);
    void setLedState(bool lit, bool toJson = true);
    void setLedInterval(int interval, bool toJson = true);
    void setColor(const QColor &color, bool toJson = true);
    void setText(const QString &text, bool toJson = true);
    void setLedStateInput(bool data);
    void setLedStateInput(const QString &data);
    void setLedStateInput(int data);
    void setLedStateInput(float data);
    void setLedStateInput(double data);
    void setLedStateInput(const IOPinDescVal &data);
    void setLedStateInput(const IOSigDescVal &data);
    void setLedStateInput(const Param &data);
    void setLedIntervalInput(int data);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);
    void blinkTimer_SLOT();
    // Notifications about the followed IO signal: released (dark), bound to a pin, a pin's value.
    void ioSignalReset_SLOT(const IOSignalDescriptor &signal);
    void ioSignalChanged_SLOT(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lit from an input: ends blinking (only while the lamp is shown).
    void showInput(bool lit);
    void applyInterval(int interval);

    bool m_lit = false;
    bool m_visible = false;
    QTimer m_blinkTimer;
    int m_interval = 0;
    QColor m_color{0, 255, 0};
    std::unique_ptr<InputBinding> m_stateInput;
    std::unique_ptr<InputBinding> m_intervalInput;
    // The IO signal that setupIOSignalLed made the lamp follow, and the pin it is bound to.
    std::unique_ptr<IOSignalDescriptor> m_followed;
    IOPinDescriptor m_followedPin;
    bool m_followedInverted = false;
};
