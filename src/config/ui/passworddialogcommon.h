#pragma once

class QDialog;
class QLabel;

namespace passworddialogs {

// Puts the padlock picture, scaled for the dialog's pixel ratio, into the label and gives the
// label its drop shadow.
void setupPadlock(QDialog *dialog, QLabel *label);

// Shows a red error text or a green success text in the dialog's message label.
void showError(QLabel *label, const QString &text);
void showSuccess(QLabel *label, const QString &text);

} // namespace passworddialogs
