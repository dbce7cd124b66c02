// The property-table rows of the progress bar, dial, slider, line edit and check box: the screen
// editor's row makers put together per widget class, so they live with the makers, above the
// widgets.
#include "screen/checkbox.h"
#include "screen/dial.h"
#include "screen/lineedit.h"
#include "screen/progressbar.h"
#include "screen/sliderbase.h"
#include "screen/widgetkeys.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {
using widgetkeys::kCheckboxState;
using widgetkeys::kDisplayFormat;
using widgetkeys::kFont;
using widgetkeys::kHAlign;
using widgetkeys::kInvertedAppearance;
using widgetkeys::kInvertedControls;
using widgetkeys::kMaximum;
using widgetkeys::kMinimum;
using widgetkeys::kNotchesVisible;
using widgetkeys::kNotchTarget;
using widgetkeys::kOrientation;
using widgetkeys::kPageStep;
using widgetkeys::kReadOnly;
using widgetkeys::kReturnPressed;
using widgetkeys::kSingleStep;
using widgetkeys::kStateChanged;
using widgetkeys::kText;
using widgetkeys::kTextVisible;
using widgetkeys::kVAlign;
using widgetkeys::kValue;
using widgetkeys::kValueChanged;
using widgetkeys::kWrapping;
} // namespace

// The rows come in two stages: WidgetBase::getEditorRows supplies those common to widgets, then
// this method adds the progress bar's own through appendEditorRow. A row pairs a key with an
// editor from the factory, and that editor reports back through a lambda calling one setter. The
// lambdas capture the raw this pointer, so no editor may call its setter after this widget has
// been destroyed. The value can be typed in or bound to an input; unlike Dial and Slider, there is
// no output row.
QList<EditorRow> ProgressBar::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    // The makers take the shared pointer by value, so one local copy serves all the calls below.
    const auto dg = getDelegate();
    // The base's first row uses the same "classLabel" key with the text "WidgetBase", so a change
    // to this key must be made there and in the sibling classes too. A non-null parent owns the
    // label through Qt's parent-child rule.
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ProgressBar"), parent));
    appendEditorRow(rows, kTextVisible,
                    f.makeCheckBoxWidget(
                            kTextVisible, dg, [this](bool v, bool j) { setTextVisible(v, j); }, parent));
    // The box hands over a Qt::Orientation and not an entry position, so the setter needs no
    // conversion. As in the other rows, the second argument goes through to the setter unchanged.
    appendEditorRow(rows, kOrientation,
                    f.makeComboBoxToOrientationWidget(
                            kOrientation, dg, [this](Qt::Orientation v, bool j) { setOrientation(v, j); }, parent));
    appendEditorRow(rows, kInvertedAppearance,
                    f.makeCheckBoxWidget(
                            kInvertedAppearance, dg, [this](bool v, bool j) { setInvertedAppearance(v, j); }, parent));
    appendEditorRow(rows, kDisplayFormat,
                    f.makeLineEditWidget(
                            kDisplayFormat, dg, [this](const QString &v, bool j) { setDisplayFormat(v, j); }, parent));
    // The value is edited as a double while both bounds below are ints: 12.5 can be entered as a
    // value, but a range can only start and end on whole numbers.
    appendEditorRow(rows, kValue,
                    f.makeDoubleSpinBoxWidget(
                            kValue, dg, [this](double v, bool j) { setValue(v, j); }, parent));
    // Each bound is passed on by itself, with no comparison here. Moving a range of 0 to 100 up to
    // 200 to 300 by editing the minimum first calls setMinimum(200) while the maximum is still
    // 100.
    appendEditorRow(rows, kMinimum,
                    f.makeSpinBoxWidget(
                            kMinimum, dg, [this](int v, bool j) { setMinimum(v, j); }, parent));
    appendEditorRow(rows, kMaximum,
                    f.makeSpinBoxWidget(
                            kMaximum, dg, [this](int v, bool j) { setMaximum(v, j); }, parent));
    // The row has its own caption because kValue already names the spin box row above; the maker
    // still gets kValue, since both rows concern the same property. The type names limit which
    // value ids the chooser offers, and a name the factory does not know adds nothing. "QString"
    // and "bool" are absent, so ids registered only under those types are not offered.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            kValue, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                // The id travels together with the signal, pin and parameter
                                // number in one call, so the setter receives the whole binding at
                                // once and not piece by piece.
                                setValueId(id, init, s, p, nr);
                            },
                            {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"}, parent));
    return rows;
}

// Builds on the base rows like ProgressBar, with the same condition that the dial outlives the use
// of its editors. It has the rows that Slider adds, plus wrapping and the two notch settings, and
// it works in both directions: an input binding feeds the value and an output binding handles its
// change. A row that Dial and Slider share has to be changed in both methods, as there is no
// common helper.
QList<EditorRow> Dial::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    const auto dg = getDelegate();
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("Dial"), parent));
    appendEditorRow(rows, kWrapping,
                    f.makeCheckBoxWidget(
                            kWrapping, dg, [this](bool v, bool j) { setWrapping(v, j); }, parent));
    appendEditorRow(rows, kNotchesVisible,
                    f.makeCheckBoxWidget(
                            kNotchesVisible, dg, [this](bool v, bool j) { setNotchesVisible(v, j); }, parent));
    // The notch target is a double, unlike the int step sizes below, so a fractional target such
    // as 3.7 keeps its fraction on the way to the setter.
    appendEditorRow(rows, kNotchTarget,
                    f.makeDoubleSpinBoxWidget(
                            kNotchTarget, dg, [this](double v, bool j) { setNotchTarget(v, j); }, parent));
    // Dial, Slider and ProgressBar use the same kind of editor for kValue. Keep it so:
    // TableWidgetsFactory::mergeWidgets returns null for editors of different kinds, and a
    // selection of several widgets could then not share the row.
    appendEditorRow(rows, kValue,
                    f.makeDoubleSpinBoxWidget(
                            kValue, dg, [this](double v, bool j) { setValue(v, j); }, parent));
    appendEditorRow(rows, kMinimum,
                    f.makeSpinBoxWidget(
                            kMinimum, dg, [this](int v, bool j) { setMinimum(v, j); }, parent));
    appendEditorRow(rows, kMaximum,
                    f.makeSpinBoxWidget(
                            kMaximum, dg, [this](int v, bool j) { setMaximum(v, j); }, parent));
    // Both step sizes go through int spin boxes, so a step is a whole number even though the value
    // itself may be fractional.
    appendEditorRow(rows, kSingleStep,
                    f.makeSpinBoxWidget(
                            kSingleStep, dg, [this](int v, bool j) { setSingleStep(v, j); }, parent));
    appendEditorRow(rows, kPageStep,
                    f.makeSpinBoxWidget(
                            kPageStep, dg, [this](int v, bool j) { setPageStep(v, j); }, parent));
    appendEditorRow(rows, kInvertedAppearance,
                    f.makeCheckBoxWidget(
                            kInvertedAppearance, dg, [this](bool v, bool j) { setInvertedAppearance(v, j); }, parent));
    appendEditorRow(rows, kInvertedControls,
                    f.makeCheckBoxWidget(
                            kInvertedControls, dg, [this](bool v, bool j) { setInvertedControls(v, j); }, parent));
    // Same type names as the value inputs of ProgressBar and Slider, so the three offer the same
    // ids for a value.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            kValue, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setValueId(id, init, s, p, nr);
                            },
                            {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"}, parent));
    // The maker is given the event key kValueChanged, not kValue, which keeps the output binding
    // apart from the input binding above. The setter takes a script location where the input
    // setter takes a signal, and the type list accordingly has no "IOSigDescVal". With five
    // arguments this picks the overload without a stop-button setter.
    appendEditorRow(rows, QStringLiteral("Output: valueChanged"),
                    f.makeOutputConfWidget(
                            kValueChanged, dg,
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setValueChangedId(id, init, s, p, nr);
                            },
                            {"double", "int", "float", "IOPinDescVal", "Param"}, parent));
    return rows;
}

// Follows the same two stages as Dial, without the wrapping and notch rows. There is no
// orientation row here either; of the classes in this file only ProgressBar adds one.
QList<EditorRow> Slider::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    const auto dg = getDelegate();
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("Slider"), parent));
    appendEditorRow(rows, kValue,
                    f.makeDoubleSpinBoxWidget(
                            kValue, dg, [this](double v, bool j) { setValue(v, j); }, parent));
    appendEditorRow(rows, kMinimum,
                    f.makeSpinBoxWidget(
                            kMinimum, dg, [this](int v, bool j) { setMinimum(v, j); }, parent));
    appendEditorRow(rows, kMaximum,
                    f.makeSpinBoxWidget(
                            kMaximum, dg, [this](int v, bool j) { setMaximum(v, j); }, parent));
    // Single step and page step are separate properties, and neither is checked here against the
    // other or against the range.
    appendEditorRow(rows, kSingleStep,
                    f.makeSpinBoxWidget(
                            kSingleStep, dg, [this](int v, bool j) { setSingleStep(v, j); }, parent));
    appendEditorRow(rows, kPageStep,
                    f.makeSpinBoxWidget(
                            kPageStep, dg, [this](int v, bool j) { setPageStep(v, j); }, parent));
    appendEditorRow(rows, kInvertedAppearance,
                    f.makeCheckBoxWidget(
                            kInvertedAppearance, dg, [this](bool v, bool j) { setInvertedAppearance(v, j); }, parent));
    appendEditorRow(rows, kInvertedControls,
                    f.makeCheckBoxWidget(
                            kInvertedControls, dg, [this](bool v, bool j) { setInvertedControls(v, j); }, parent));
    // Typing a value and binding one are separate rows with separate setters: the spin box above
    // ends in setValue, this chooser in setValueId.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            kValue, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setValueId(id, init, s, p, nr);
                            },
                            {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"}, parent));
    // Has to stay in step with Dial's row of the same caption, event key and type names, so that
    // both widgets offer the same targets.
    appendEditorRow(rows, QStringLiteral("Output: valueChanged"),
                    f.makeOutputConfWidget(
                            kValueChanged, dg,
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setValueChangedId(id, init, s, p, nr);
                            },
                            {"double", "int", "float", "IOPinDescVal", "Param"}, parent));
    return rows;
}

// Adds text, format, font and alignment rows to the base rows, then one input and one output
// binding. The input sets the text, while the output belongs to the return key event and not to
// each change of the text.
QList<EditorRow> LineEdit::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    const auto dg = getDelegate();
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("LineEdit"), parent));
    appendEditorRow(rows, kText,
                    f.makeLineEditWidget(
                            kText, dg, [this](const QString &v, bool j) { setText(v, j); }, parent));
    appendEditorRow(rows, kDisplayFormat,
                    f.makeLineEditWidget(
                            kDisplayFormat, dg, [this](const QString &v, bool j) { setDisplayFormat(v, j); }, parent));
    appendEditorRow(rows, kFont,
                    f.makeFontSelectionWidget(
                            kFont, dg, [this](const QFont &v, bool j) { setFont(v, j); }, parent));
    // Qt::Alignment can carry a horizontal and a vertical flag in one value. The two directions
    // have a box and a setter each, so choosing an entry in one row leaves the other direction to
    // its own setter.
    appendEditorRow(rows, kHAlign,
                    f.makeComboBoxToHoralignmentWidget(
                            kHAlign, dg, [this](Qt::Alignment v, bool j) { setHorizontalAlignment(v, j); }, parent));
    appendEditorRow(rows, kVAlign,
                    f.makeComboBoxToVeralignmentWidget(
                            kVAlign, dg, [this](Qt::Alignment v, bool j) { setVerticalAlignment(v, j); }, parent));
    appendEditorRow(rows, kReadOnly,
                    f.makeCheckBoxWidget(
                            kReadOnly, dg, [this](bool v, bool j) { setReadOnly(v, j); }, parent));
    // "QString" is offered here in addition to the numeric types of the value widgets, because the
    // target is text; "bool" is not in the list.
    appendEditorRow(rows, QStringLiteral("Input: text"),
                    f.makeInputConfWidget(
                            kText, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setTextId(id, init, s, p, nr);
                            },
                            {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"}, parent));
    // This is the only type list in the file that contains "void". "QString" is there as well,
    // which the valueChanged outputs of Dial and Slider leave out.
    appendEditorRow(rows, QStringLiteral("Output: returnPressed"),
                    f.makeOutputConfWidget(
                            kReturnPressed, dg,
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setReturnPressedId(id, init, s, p, nr);
                            },
                            {"void", "QString", "int", "float", "double", "IOPinDescVal", "Param"}, parent));
    return rows;
}

// The check box has two properties that can be bound, its state and its text, hence two input rows
// with different keys and setters. The output row reports the state only.
QList<EditorRow> CheckBox::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    const auto dg = getDelegate();
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("CheckBox"), parent));
    appendEditorRow(rows, kText,
                    f.makeLineEditWidget(
                            kText, dg, [this](const QString &v, bool j) { setText(v, j); }, parent));
    // The editor is a check box too, but it edits the stored state of this widget; ticking it
    // calls setCheckboxState on the widget being edited.
    appendEditorRow(rows, kCheckboxState,
                    f.makeCheckBoxWidget(
                            kCheckboxState, dg, [this](bool v, bool j) { setCheckboxState(v, j); }, parent));
    appendEditorRow(rows, kDisplayFormat,
                    f.makeLineEditWidget(
                            kDisplayFormat, dg, [this](const QString &v, bool j) { setDisplayFormat(v, j); }, parent));
    appendEditorRow(rows, kFont,
                    f.makeFontSelectionWidget(
                            kFont, dg, [this](const QFont &v, bool j) { setFont(v, j); }, parent));
    // The state accepts "bool" and also text and numeric ids, so the widget has to turn such
    // values into a state itself; nothing is converted here.
    appendEditorRow(rows, QStringLiteral("Input: checkbox state"),
                    f.makeInputConfWidget(
                            kCheckboxState, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setCheckboxStateId(id, init, s, p, nr);
                            },
                            {"bool", "QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"},
                            parent));
    // Uses the same key, types and kind of setter as LineEdit's text input. "bool" is left out,
    // unlike in the state input above.
    appendEditorRow(rows, QStringLiteral("Input: text"),
                    f.makeInputConfWidget(
                            kText, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setTextId(id, init, s, p, nr);
                            },
                            {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"}, parent));
    // The output list matches the state input's list except for "IOSigDescVal", which no output
    // row in this file has.
    appendEditorRow(rows, QStringLiteral("Output: stateChanged"),
                    f.makeOutputConfWidget(
                            kStateChanged, dg,
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setStateChangedId(id, init, s, p, nr);
                            },
                            {"bool", "QString", "int", "float", "double", "IOPinDescVal", "Param"}, parent));
    return rows;
}
