// The property-table rows of the screen's analog and digital IO controls: the screen editor's
// row makers put together per control, so they live with the makers, above the controls.
#include "screen/analogiocontrol.h"
#include "screen/digitaliocontrol.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {

// Value types offered for the caption's input, one list for both controls. QString is among them,
// while the analog control's own value input leaves it out.
const QStringList kIoTextValueTypes
        = {QStringLiteral("QString"), QStringLiteral("int"),          QStringLiteral("float"),
           QStringLiteral("double"),  QStringLiteral("IOPinDescVal"), QStringLiteral("IOSigDescVal"),
           QStringLiteral("Param")};

// The rows both controls share: caption text and display format, clickable, colour, and the
// caption's input.
template<class C>
void appendTextRow(C *c, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    // The template calls getDelegate and setText on the concrete control, so no common base has to
    // declare the setter. The lambda copies the pointer, not the control, so the control must
    // still exist whenever the editor calls back; the same holds for the other helpers here.
    WidgetBase::appendEditorRow(rows, QStringLiteral("text"),
                                f.makeLineEditWidget(
                                        QStringLiteral("text"), c->getDelegate(),
                                        [c](const QString &v, bool j) { c->setText(v, j); }, parent));
}

// Kept apart from the text row because the controls order them differently: the analog one puts
// the format straight after the text, the digital one puts its state between them.
template<class C>
void appendFormatRow(C *c, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    WidgetBase::appendEditorRow(rows, QStringLiteral("display format"),
                                f.makeLineEditWidget(
                                        QStringLiteral("display format"), c->getDelegate(),
                                        [c](const QString &v, bool j) { c->setDisplayFormat(v, j); }, parent));
}

// These two rows share a helper because they are neighbours, in this order, in both controls.
template<class C>
void appendClickableAndColorRows(C *c, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    WidgetBase::appendEditorRow(rows, QStringLiteral("clickable"),
                                f.makeCheckBoxWidget(
                                        QStringLiteral("clickable"), c->getDelegate(),
                                        [c](bool v, bool j) { c->setClickable(v, j); }, parent));
    WidgetBase::appendEditorRow(rows, QStringLiteral("color"),
                                f.makeColorSelectionWidget(
                                        QStringLiteral("color"), c->getDelegate(),
                                        [c](const QColor &v, bool j) { c->setColor(v, j); }, parent));
}

// The title carries the prefix "Input: " while the maker receives plain "text", the same name the
// caption row uses. The prefix keeps the two titles distinct in one table.
template<class C>
void appendTextInputRow(C *c, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    WidgetBase::appendEditorRow(rows, QStringLiteral("Input: text"),
                                f.makeInputConfWidget(
                                        QStringLiteral("text"), c->getDelegate(),
                                        [c](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                            // All five arguments go on in the order received; the
                                            // control's setter, not this row, decides what they
                                            // mean.
                                            c->setTextId(id, init, s, p, nr);
                                        },
                                        kIoTextValueTypes, parent));
}

} // namespace

// The list is built in display order: base rows, then class label, text, display format, value,
// clickable, color, maximum, and last the two inputs and the output. A new row appears where its
// append call stands, so calls here must not be reordered casually.
QList<EditorRow> AnalogIOControl::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("AnalogIOControl"), parent));
    appendTextRow(this, rows, f, parent);
    appendFormatRow(this, rows, f, parent);
    // The value is edited as a double, whereas the maximum further down goes through an integer
    // spin box, so only whole numbers can be entered there.
    appendEditorRow(
            rows, QStringLiteral("value"),
            f.makeDoubleSpinBoxWidget(
                    QStringLiteral("value"), getDelegate(), [this](double v, bool j) { setValue(v, j); }, parent));
    appendClickableAndColorRows(this, rows, f, parent);
    appendEditorRow(
            rows, QStringLiteral("maximum"),
            f.makeSpinBoxWidget(
                    QStringLiteral("maximum"), getDelegate(), [this](int v, bool j) { setMaximum(v, j); }, parent));
    appendTextInputRow(this, rows, f, parent);
    // The title differs from the "value" row by its prefix, but both hand the maker the name
    // "value". The type list here is numeric types plus the descriptor and parameter entries,
    // without QString.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            QStringLiteral("value"), getDelegate(),
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setValueId(id, init, s, p, nr);
                            },
                            {QStringLiteral("double"), QStringLiteral("int"), QStringLiteral("float"),
                             QStringLiteral("IOPinDescVal"), QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // An output setter takes a ScriptNameAndLocation where an input setter takes an
    // IOSignalDescriptor, so the two makers and their lambdas cannot be swapped. The type list is
    // the value input's without IOSigDescVal.
    appendEditorRow(rows, QStringLiteral("Output: valueChanged"),
                    f.makeOutputConfWidget(
                            QStringLiteral("valueChanged"), getDelegate(),
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setValueChangedOutput(id, init, s, p, nr);
                            },
                            {QStringLiteral("double"), QStringLiteral("int"), QStringLiteral("float"),
                             QStringLiteral("IOPinDescVal"), QStringLiteral("Param")},
                            parent));
    return rows;
}

// Follows the analog control's pattern with the shared helpers, but the state row comes between
// text and display format, and there is no maximum.
QList<EditorRow> DigitalIOControl::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("DigitalIOControl"), parent));
    appendTextRow(this, rows, f, parent);
    // A check box fits here because the state setter takes a bool; the flag beside it is passed
    // through untouched.
    appendEditorRow(
            rows, QStringLiteral("state"),
            f.makeCheckBoxWidget(
                    QStringLiteral("state"), getDelegate(), [this](bool v, bool j) { setState(v, j); }, parent));
    appendFormatRow(this, rows, f, parent);
    appendClickableAndColorRows(this, rows, f, parent);
    appendTextInputRow(this, rows, f, parent);
    // Accepts bool and QString besides the types the analog value input lists, eight in all.
    appendEditorRow(rows, QStringLiteral("Input: state"),
                    f.makeInputConfWidget(
                            QStringLiteral("state"), getDelegate(),
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setStateId(id, init, s, p, nr);
                            },
                            {QStringLiteral("bool"), QStringLiteral("QString"), QStringLiteral("int"),
                             QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("IOPinDescVal"),
                             QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // Six of the input's eight types are offered: QString and IOSigDescVal are left out. When a
    // type is added to one list, check the other, since they are written out separately.
    appendEditorRow(rows, QStringLiteral("Output: stateChanged"),
                    f.makeOutputConfWidget(
                            QStringLiteral("stateChanged"), getDelegate(),
                            [this](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                setStateChangedOutput(id, init, s, p, nr);
                            },
                            {QStringLiteral("bool"), QStringLiteral("int"), QStringLiteral("float"),
                             QStringLiteral("double"), QStringLiteral("IOPinDescVal"), QStringLiteral("Param")},
                            parent));
    return rows;
}
