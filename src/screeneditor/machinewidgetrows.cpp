// The property-table rows of the machine-bound widgets whose rows are not made beside their
// class: the screen editor's row makers put together per widget class, above the widgets.
#include "screen/currentgcodeswidget.h"
#include "screen/horizontalslider.h"
#include "screen/openfilebutton.h"
#include "screen/toolbuttonwithled.h"
#include "screen/toolbuttonwithprogress.h"
#include "screen/verticalslider.h"
#include "screen/widgetkeys.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {

using widgetkeys::kFont;
using widgetkeys::kHAlign;
using widgetkeys::kVAlign;
// Each string serves twice: as the row's name in the table and as the key handed to its editor
// maker. TableWidget::setWidgets matches the rows of several selected widgets by that name, so a
// text changed here parts the row from its namesakes in other classes.
const QString kLedVisible = QStringLiteral("LED visible");
using widgetkeys::kLedState;
const QString kLedInterval = QStringLiteral("LED interval");
// The same text as kProgressColor, so with an LED button and a progress button selected together,
// setWidgets pairs their color rows into one entry.
const QString kLedColor = QStringLiteral("color");
const QString kProgressValue = QStringLiteral("value");
const QString kProgressMinimum = QStringLiteral("minimum");
const QString kProgressMaximum = QStringLiteral("maximum");
const QString kProgressColor = QStringLiteral("color");

} // namespace

// Appends its own rows to the base's. The editors reach this widget through lambdas that hold the
// this pointer, so they must not be used once the widget is deleted.
QList<EditorRow> CurrentGcodesWidget::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    // The call has to name the base class: unqualified, it would be this method again and would
    // never end.
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    // A row named "classLabel" is a heading and not a property. TableWidget::setWidget spreads it
    // over both columns, so it has to be appended before the rows it heads.
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("CurrentGcodesWidget"), parent));
    const auto store = getDelegate();
    appendEditorRow(rows, kFont,
                    f.makeFontSelectionWidget(
                            kFont, store, [this](const QFont &v, bool j) { setFont(v, j); }, parent));
    // Both axes use the type Qt::Alignment, so the compiler would not notice if the setters of
    // this row and the next were swapped.
    appendEditorRow(rows, kHAlign,
                    f.makeComboBoxToHoralignmentWidget(
                            kHAlign, store, [this](Qt::Alignment v, bool j) { setHorizontalAlignment(v, j); }, parent));
    appendEditorRow(rows, kVAlign,
                    f.makeComboBoxToVeralignmentWidget(
                            kVAlign, store, [this](Qt::Alignment v, bool j) { setVerticalAlignment(v, j); }, parent));
    return rows;
}

// Adds a heading but no property rows: what can be edited comes from Slider, and those rows stand
// above this label.
QList<EditorRow> HorizontalSlider::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = Slider::getEditorRows(factory, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("HorizontalSlider"), parent));
    return rows;
}

// The list ends in a heading with nothing beneath it, after ToolButton's own heading and rows.
QList<EditorRow> OpenFileButton::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("OpenFileButton"), parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}

// The list carries two headings from these classes: ToolButton's with the shared button rows, then
// this one with the LED rows.
QList<EditorRow> ToolButtonWithLed::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ToolButtonWithLed"), parent));
    const auto store = getDelegate();
    appendEditorRow(rows, kLedVisible,
                    f.makeCheckBoxWidget(
                            kLedVisible, store, [this](bool v, bool j) { setLedVisible(v, j); }, parent));
    // Sets the state by hand; the "Input: LED state" row further down binds the same key to a
    // source.
    appendEditorRow(rows, kLedState,
                    f.makeCheckBoxWidget(
                            kLedState, store, [this](bool v, bool j) { setLedState(v, j); }, parent));
    appendEditorRow(rows, kLedInterval,
                    f.makeSpinBoxWidget(
                            kLedInterval, store, [this](int v, bool j) { setLedInterval(v, j); }, parent));
    appendEditorRow(rows, kLedColor,
                    f.makeColorSelectionWidget(
                            kLedColor, store, [this](const QColor &v, bool j) { setColor(v, j); }, parent));
    // Name and key differ on purpose of matching: setWidgets takes the first row of a given name,
    // so a second "LED state" row would be paired with the check box above. The key kLedState
    // still ties the binding to the same property.
    appendEditorRow(rows, QStringLiteral("Input: LED state"),
                    f.makeInputConfWidget(
                            kLedState, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setLedStateId(id, init, s, p, nr);
                            },
                            {QStringLiteral("bool"), QStringLiteral("QString"), QStringLiteral("int"),
                             QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("IOPinDescVal"),
                             QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // The interval setter takes an int, and int is the one type listed here, where the LED state
    // lists eight.
    appendEditorRow(rows, QStringLiteral("Input: LED interval"),
                    f.makeInputConfWidget(
                            kLedInterval, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setLedIntervalId(id, init, s, p, nr);
                            },
                            {QStringLiteral("int")}, parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}

// Of the four properties added here, the value alone also gets a binding row; the limits and the
// color are set by hand.
QList<EditorRow> ToolButtonWithProgress::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ToolButtonWithProgress"), parent));
    const auto store = getDelegate();
    // The value is a double while both limits are ints, hence the different makers. With several
    // widgets selected, mergeWidgets joins a "value" row only if its editors are all of one kind.
    appendEditorRow(rows, kProgressValue,
                    f.makeDoubleSpinBoxWidget(
                            kProgressValue, store, [this](double v, bool j) { setValue(v, j); }, parent));
    appendEditorRow(rows, kProgressMinimum,
                    f.makeSpinBoxWidget(
                            kProgressMinimum, store, [this](int v, bool j) { setMinimum(v, j); }, parent));
    appendEditorRow(rows, kProgressMaximum,
                    f.makeSpinBoxWidget(
                            kProgressMaximum, store, [this](int v, bool j) { setMaximum(v, j); }, parent));
    appendEditorRow(rows, kProgressColor,
                    f.makeColorSelectionWidget(
                            kProgressColor, store, [this](const QColor &v, bool j) { setColor(v, j); }, parent));
    // Six types are listed; bool and QString, which the LED state also lists, are not among them.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            kProgressValue, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setValueId(id, init, s, p, nr);
                            },
                            {QStringLiteral("double"), QStringLiteral("int"), QStringLiteral("float"),
                             QStringLiteral("IOPinDescVal"), QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}

// Differs from HorizontalSlider in the heading text alone. As setWidgets skips headings, a
// horizontal and a vertical slider selected together can still share their Slider rows.
QList<EditorRow> VerticalSlider::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = Slider::getEditorRows(factory, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("VerticalSlider"), parent));
    return rows;
}
