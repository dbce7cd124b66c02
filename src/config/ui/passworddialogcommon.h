#pragma once

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QString;
class QVBoxLayout;

namespace passworddialogs {

// Puts the padlock picture, scaled for the dialog's pixel ratio, into the label and gives the
// label its drop shadow.
void setupPadlock(QDialog *dialog, QLabel *label);

// Shows a red error text or a green success text in the dialog's message label.
void showError(QLabel *label, const QString &text);
void showSuccess(QLabel *label, const QString &text);

// Adds the top of a password dialog to its layout: the prompt label (larger, centred), the
// message label and the padlock label, which takes the spare height.
void addHeaderLabels(QDialog *dialog, QVBoxLayout *layout, QLabel *&info, QLabel *&error, QLabel *&padlock);

// Adds the bottom row of a password dialog: Cancel, which never takes Enter, then Ok.
void addButtonRow(QDialog *dialog, QVBoxLayout *layout, QHBoxLayout *&row, QPushButton *&cancel, QPushButton *&ok);

} // namespace passworddialogs
