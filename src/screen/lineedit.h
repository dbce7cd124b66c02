#pragma once

#include "machine/iopinval.h"
#include "params/param.h"
#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetbase.h"

#include <QFont>
#include <QLineEdit>
#include <memory>

// The one-line text field of operator screens. It shows a fixed text or a machine value through
// its display format ("text" input), and on Return sends what the operator typed, converted to
// the bound output's type, or triggers the bound action ("returnPressed" output). Text the
// operator types is never stored.
class LineEdit : public QLineEdit, public WidgetBase, public FormatAdd<QLineEdit>
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    void setReturnPressedId(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                            int paramNr);
    void setReturnPressedSsosb(bool ssosb);

    const InputBinding &textInputBinding() const { return *m_textInput; }
    const ValueOutputBinding &returnPressedBinding() const { return m_returnPressed; }

public Q_SLOTS:
    void setText(const QString &data, bool toJson);
    void setText(const QString &data) { setText(data, true); }
    void setDisplayFormat(const QString &data, bool toJson);
    void setDisplayFormat(const QString &data) { setDisplayFormat(data, true); }
    void setFont(const QFont &data, bool toJson);
    void setFont(const QFont &data) { setFont(data, true); }
    void setHorizontalAlignment(const Qt::Alignment &data, bool toJson);
    void setHorizontalAlignment(const Qt::Alignment &data) { setHorizontalAlignment(data, true); }
    void setVerticalAlignment(const Qt::Alignment &data, bool toJson);
    void setVerticalAlignment(const Qt::Alignment &data) { setVerticalAlignment(data, true); }
    void setReadOnly(const bool &data, bool toJson);
    void setReadOnly(const bool &data) { setReadOnly(data, true); }
    void setTextInput(const QString &data);
    void setTextInput(const int &data);
    void setTextInput(const float &data);
    void setTextInput(const double &data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);

private:
    void show(const QString &text);
    // Sends the typed text to the bound output; shows the target's value instead when the text
    // is no number of the output's type.
    void sendTyped();
    // Shows the output target's current value (any failure leaves the text as it is).
    void refresh();

    std::unique_ptr<InputBinding> m_textInput;
    ValueOutputBinding m_returnPressed;
};
