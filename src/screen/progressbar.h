#pragma once

#include "machine/iopinval.h"
#include "params/param.h"
#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/widgetbase.h"

#include <QProgressBar>
#include <memory>

// The screen progress bar: a number shown as a filled bar with an optional text (the bar's own
// format text, with %p, %v and %m). Its "value" can follow a machine value, parameter, IO pin or
// IO signal; it has no output. Its display-format part is empty: the bar's own format text is
// the display format.
class ProgressBar : public QProgressBar, public WidgetBase, public FormatAdd<QProgressBar>
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr);
    const InputBinding &valueInputBinding() const { return *m_valueInput; }

public Q_SLOTS:
    void setTextVisible(const bool &data, bool toJson);
    void setTextVisible(const bool &data) { setTextVisible(data, true); }
    void setOrientation(const Qt::Orientation &data, bool toJson);
    void setOrientation(const Qt::Orientation &data) { setOrientation(data, true); }
    void setInvertedAppearance(const bool &data, bool toJson);
    void setInvertedAppearance(const bool &data) { setInvertedAppearance(data, true); }
    void setDisplayFormat(const QString &data, bool toJson);
    void setDisplayFormat(const QString &data) { setDisplayFormat(data, true); }
    void setValue(const double &data, bool toJson);
    void setValue(const double &data) { setValue(data, true); }
    void setMinimum(const int &data, bool toJson);
    void setMinimum(const int &data) { setMinimum(data, true); }
    void setMaximum(const int &data, bool toJson);
    void setMaximum(const int &data) { setMaximum(data, true); }
    void setValueInput(const double &data);
    void setValueInput(const int &data);
    void setValueInput(const float &data);
    void setValueInput(const IOPinDescVal &data);
    void setValueInput(const IOSigDescVal &data);
    void setValueInput(const Param &data);

private:
    void showValue(double v);

    std::unique_ptr<InputBinding> m_valueInput;
};
