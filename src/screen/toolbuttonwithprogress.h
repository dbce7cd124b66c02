#pragma once

#include "screen/toolbuttonproxy.h"

#include <QColor>
#include <memory>

// The screen tool button with a progress band along its bottom edge: where a value stands between
// a minimum and a maximum, filled from the left in a colour of the operator's choice. The value
// can follow a machine value, IO pin, IO signal or parameter while the button keeps its action.
// Bounds that would cross are corrected against each other; the store keeps the numbers asked
// for. A new button stores its value and range, so that a saved and reloaded one keeps them.
class ToolButtonWithProgress : public ToolButtonProxy
{
    Q_OBJECT
public:
    explicit ToolButtonWithProgress(QWidget *parent = nullptr);
    ~ToolButtonWithProgress() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    // The value truncated toward zero (scripts read it).
    int getValue() const;
    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    QColor getColor() const { return m_color; }
    // Width in pixels of the filled part for the present value, range and width.
    int fillWidth() const;

    void setValueId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                    IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    const InputBinding &valueInput() const { return *m_valueInput; }

public Q_SLOTS:
    void setValue(double data, bool toJson = true);
    void setMinimum(int data, bool toJson = true);
    void setMaximum(int data, bool toJson = true);
    void setColor(const QColor &data, bool toJson = true);
    void setText(const QString &data, bool toJson = true);
    void setValueInput(double data);
    void setValueInput(int data);
    void setValueInput(float data);
    void setValueInput(const IOPinDescVal &data);
    void setValueInput(const IOSigDescVal &data);
    void setValueInput(const Param &data);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showValue(double v);

    double m_value = 0;
    double m_maximum = 100;
    double m_minimum = 0;
    std::unique_ptr<InputBinding> m_valueInput;
    QColor m_color{0, 255, 0};
};
