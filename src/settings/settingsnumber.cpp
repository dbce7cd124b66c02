#include "settings/settingsnumber.h"

#include "base/ui/typededits.h"
#include "settings/enginestatewidgets.h"

#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <limits>

std::optional<double> parseSettingsNumber(const QString &text)
{
    bool ok = false;
    // The C locale's reading, so that a comma is never a decimal point; its group separator is
    // refused as well.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> parseSettingsFloat(const QString &text)
{
    const std::optional<double> v = parseSettingsNumber(text);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*v);
}

std::optional<int> parseSettingsInteger(const QString &text)
{
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const int v = c.toInt(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

void bindOperatorEdit(QLineEdit *edit, std::function<bool(const QString &)> apply, std::function<void()> revert)
{
    QObject::connect(edit, &QLineEdit::editingFinished, edit,
                     [edit, apply = std::move(apply), revert = std::move(revert)] {
                         if (!edit->isModified())
                             return;
                         // The end of editing also comes when the focus leaves the field, as when
                         // the state notice disables its page: the edit is taken only if the
                         // engine's state allows it now. A refused text stays, still marked changed.
                         if (!editgate::allows(edit))
                             return;
                         edit->setModified(false);
                         if (!apply || !apply(edit->text())) {
                             if (revert)
                                 revert();
                         }
                     });
}

void showFieldText(QLineEdit *edit, const QString &text)
{
    typededits::showStored(edit, text);
}

void resetFieldText(QLineEdit *edit, const QString &text)
{
    typededits::show(edit, text);
}
