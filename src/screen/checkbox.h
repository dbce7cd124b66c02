#pragma once

#include "machine/iopinval.h"
#include "params/param.h"
#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetbase.h"

#include <QCheckBox>
#include <QFont>
#include <memory>

// The two-state check box of operator screens. Its state can follow a machine value ("checkbox
// state" input), its caption a value shown through its display format ("text" input), and the
// operator's toggle can set a machine value, write an IO pin or a parameter ("stateChanged"
// output). It never takes the keyboard focus and is never partially checked.
class CheckBox : public QCheckBox, public WidgetBase, public FormatAdd<QCheckBox>
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setCheckboxStateId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    void setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    void setStateChangedId(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pinDesc,
                           int paramNr);
    void setStateChangedSsosb(bool ssosb);

    const InputBinding &stateInputBinding() const { return *m_stateInput; }
    const InputBinding &textInputBinding() const { return *m_textInput; }
    const ValueOutputBinding &stateChangedBinding() const { return m_stateChanged; }

public Q_SLOTS:
    void setText(const QString &data, bool toJson);
    void setText(const QString &data) { setText(data, true); }
    void setCheckboxState(const bool &data, bool toJson);
    void setCheckboxState(const bool &data) { setCheckboxState(data, true); }
    void setDisplayFormat(const QString &data, bool toJson);
    void setDisplayFormat(const QString &data) { setDisplayFormat(data, true); }
    void setFont(const QFont &data, bool toJson);
    void setFont(const QFont &data) { setFont(data, true); }
    void setCheckboxStateInput(const bool &data);
    void setCheckboxStateInput(const QString &data);
    void setCheckboxStateInput(const int &data);
    void setCheckboxStateInput(const float &data);
    void setCheckboxStateInput(const double &data);
    void setCheckboxStateInput(const IOPinDescVal &data);
    void setCheckboxStateInput(const IOSigDescVal &data);
    void setCheckboxStateInput(const Param &data);
    void setTextInput(const QString &data);
    void setTextInput(const int &data);
    void setTextInput(const float &data);
    void setTextInput(const double &data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);

private:
    void showState(bool checked);
    void showCaption(const QString &text);

    std::unique_ptr<InputBinding> m_stateInput;
    std::unique_ptr<InputBinding> m_textInput;
    ValueOutputBinding m_stateChanged;
};
