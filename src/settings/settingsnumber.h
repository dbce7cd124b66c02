#pragma once

#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// The one reading of the numbers typed into settings fields. It reads the same whatever the
// program's or the system's locale: "." as decimal point, an optional sign and exponent, no group
// separators, blanks around the number ignored. Anything else, and NaN and infinity however they
// are spelt, is refused.
std::optional<double> parseSettingsNumber(const QString &text);
// As parseSettingsNumber, for a value kept in single precision: also refused when it does not
// fit a float.
std::optional<float> parseSettingsFloat(const QString &text);
// A decimal integer (optional sign, blanks around it ignored) that fits an int.
std::optional<int> parseSettingsInteger(const QString &text);

// Ties a line edit to the operator's edits. When editing ends (Return or focus loss) and the
// operator changed the text since it was last shown, apply runs with the text; when it refuses
// the text (returns false), revert shows the current value again. An end of editing without a
// change of the text does nothing, so a rounded display is never sent back. Showing a value
// with setText marks the field unchanged again. In a part of a page that takes edits only in some
// engine states (editgate), an end of editing in another state sends nothing and warns; the text
// stays as typed and changed.
void bindOperatorEdit(QLineEdit *edit, std::function<bool(const QString &)> apply, std::function<void()> revert);

// Shows a stored value in a field the operator may edit, without emitting its signals; the field
// counts as unchanged afterwards. Text the operator typed there and has not confirmed stays while
// the value it was typed over is shown again unchanged (a reconnection announces every value
// again); a changed value replaces it and says it was not taken (typededits::showStored).
void showFieldText(QLineEdit *edit, const QString &text);
// Shows the text whatever the field holds: a refused edit dropped for the stored value.
void resetFieldText(QLineEdit *edit, const QString &text);
