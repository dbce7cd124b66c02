#pragma once

#include "screen/displayformat.h"
#include "screen/inputbinding.h"

#include <QString>
#include <type_traits>

class QProgressBar;

// The display-format state of a text-showing screen widget of Qt class T. The progress bar
// (N = 1) hands its format to QProgressBar::setFormat and keeps nothing here.
template<class T, int N>
class FormatCondAdd;

template<class T>
class FormatCondAdd<T, 0>
{
public:
    virtual ~FormatCondAdd() = default;

protected:
    DisplayFormat m_displayFormat;
    QString m_printed; // the text of the last print
};

template<class T>
class FormatCondAdd<T, 1>
{ };

// The display-format mixin of every text-showing screen widget (a base after the Qt class and
// WidgetBase): the widget's "display format" and the text a bound value shows through it
// (displayformat.h says which formats print and how).
template<class T>
class FormatAdd : public FormatCondAdd<T, std::is_same<T, QProgressBar>::value ? 1 : 0>
{
public:
    // Records a new display format; what is shown now stays until the next value.
    void parseDisplayFormat(const QString &format) { this->m_displayFormat.parse(format); }
    QString getDisplayFormat() const { return this->m_displayFormat.text(); }
    const DisplayFormat &displayFormat() const { return this->m_displayFormat; }

    // The text printed through the format, or an empty text when it does not print.
    QString format(const QString &text)
    {
        QString out;
        return this->m_displayFormat.print(text, &out) ? out : QString();
    }

    // Prints the value; the length in UTF-8 bytes of the printed text, or -1 when the value does
    // not print (printedText() then keeps the previous print).
    int printValue(int value) { return record(this->m_displayFormat.print(value, &this->m_printed)); }
    int printValue(float value) { return printValue(static_cast<double>(value)); }
    int printValue(double value) { return record(this->m_displayFormat.print(value, &this->m_printed)); }
    const QString &printedText() const { return this->m_printed; }

private:
    int record(bool printed) const { return printed ? this->m_printed.toUtf8().size() : -1; }
};

// What a widget's text input shows for each value type: its setTextInput overloads.
template<class W>
InputTargets textInputTargets(W *w)
{
    InputTargets t;
    t.string = [w](const QString &v) {
        w->setTextInput(v);
    };
    t.integer = [w](int v) {
        w->setTextInput(v);
    };
    t.real = [w](float v) {
        w->setTextInput(v);
    };
    t.dbl = [w](double v) {
        w->setTextInput(v);
    };
    t.pin = [w](const IOPinDescVal &v) {
        w->setTextInput(v);
    };
    t.signal = [w](const IOSigDescVal &v) {
        w->setTextInput(v);
    };
    t.param = [w](const Param &v) {
        w->setTextInput(v);
    };
    return t;
}
