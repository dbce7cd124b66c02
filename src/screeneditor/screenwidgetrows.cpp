// The property-table rows of the screen's label and buttons. They are the screen editor's row
// makers put together per widget class, so they live with the makers, above the widgets.
#include "screen/label.h"
#include "screen/pushbutton.h"
#include "screen/toolbutton.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {

// Shared by the text bindings of the label and both buttons, so that the three list the same
// types.
const QStringList kTextValueTypes
        = {QStringLiteral("QString"), QStringLiteral("int"),          QStringLiteral("float"),
           QStringLiteral("double"),  QStringLiteral("IOPinDescVal"), QStringLiteral("IOSigDescVal"),
           QStringLiteral("Param")};

// The text, display format, font and icon rows both buttons have.
template<class B>
void appendButtonPropertyRows(B *b, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    // The calls on b are resolved at compile time, so the button classes need no common base that
    // declares these setters. Each must offer them under these names, taking a value and a bool.
    const auto d = b->getDelegate();
    // These helpers are free functions without an object to call on, so appendEditorRow is named
    // through WidgetBase and has to stay static and public.
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("text"),
            f.makeLineEditWidget(
                    QStringLiteral("text"), d, [b](const QString &v, bool j) { b->setText(v, j); }, parent));
    // The lambdas capture the pointer b and nothing else. They run when an edit comes, long after
    // this call, when a reference to rows or to another local would dangle; b itself must still
    // exist then.
    WidgetBase::appendEditorRow(rows, QStringLiteral("display format"),
                                f.makeLineEditWidget(
                                        QStringLiteral("display format"), d,
                                        [b](const QString &v, bool j) { b->setDisplayFormat(v, j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("font"),
            f.makeFontSelectionWidget(
                    QStringLiteral("font"), d, [b](const QFont &v, bool j) { b->setFont(v, j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("icon"),
            f.makeIconSelectionWidget(
                    QStringLiteral("icon"), d, [b](const QIcon &v, bool j) { b->setIcon(v, j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("icon width"),
            f.makeSpinBoxWidget(
                    QStringLiteral("icon width"), d, [b](int v, bool j) { b->setIconWidth(v, j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("icon height"),
            f.makeSpinBoxWidget(
                    QStringLiteral("icon height"), d, [b](int v, bool j) { b->setIconHeight(v, j); }, parent));
}

// The text input's row and the three event outputs' rows.
template<class B>
void appendButtonBindingRows(B *b, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
{
    // Being separate from the property rows lets ToolButton put its style row between the two
    // groups.
    const auto d = b->getDelegate();
    // The key is "text", as in the property row, but the name has a prefix.
    // TableWidget::setWidgets stops at the first row with a matching name, so two rows called
    // "text" would both be paired with the line edit.
    WidgetBase::appendEditorRow(rows, QStringLiteral("Input: text"),
                                f.makeInputConfWidget(
                                        QStringLiteral("text"), d,
                                        [b](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                            b->setTextId(id, init, s, p, nr);
                                        },
                                        kTextValueTypes, parent));
    const QStringList types = {QStringLiteral("void"), QStringLiteral("GuiEventScript")};
    using Binder = void (B::*)(int, bool, const ScriptNameAndLocation &, IOPinDescriptor, int);
    using StopBinder = void (B::*)(bool);
    // What sets one event apart from the others: its name and two member functions of B. A further
    // event needs just one more entry in the list below.
    struct Event
    {
        QString name;
        Binder bind;
        StopBinder stop;
    };
    // Member pointers must match the aliases above exactly, and default arguments do not help. A
    // parameter changed in one of these setters has to be changed in Binder or StopBinder and in
    // the lambdas too.
    const QList<Event> events = {{QStringLiteral("clicked"), &B::setClickedOutput, &B::setClickedSsosb},
                                 {QStringLiteral("pressed"), &B::setPressedOutput, &B::setPressedSsosb},
                                 {QStringLiteral("released"), &B::setReleasedOutput, &B::setReleasedSsosb}};
    for (const Event &e : events) {
        // Copied out of e because the lambdas outlive the local list of events; capturing e by
        // reference would leave them with a dangling one.
        const Binder bind = e.bind;
        const StopBinder stop = e.stop;
        // The entry "clicked" gives the row "Output: clicked" with the key "clicked". The script
        // location arrives by value and is passed on by reference, so the setter must copy
        // whatever it wants to keep.
        WidgetBase::appendEditorRow(rows, QStringLiteral("Output: ") + e.name,
                                    f.makeOutputConfWidget(
                                            e.name, d,
                                            [b, bind](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p,
                                                      int nr) { (b->*bind)(id, init, s, p, nr); },
                                            [b, stop](bool v) { (b->*stop)(v); }, types, parent));
    }
}

} // namespace

// Starts with the base rows, then the heading, the properties and last the binding. The names
// "text", "display format", "font" and "Input: text" are the same as the buttons' ones, so a label
// and a button selected together can share those rows.
QList<EditorRow> Label::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("Label"), parent));
    const auto dg = getDelegate();
    // One string for three uses: the row's name, the key of the line edit and the key of the
    // "Input: text" binding, which thereby refers to the same property.
    const QString text = QStringLiteral("text");
    appendEditorRow(rows, text,
                    f.makeLineEditWidget(
                            text, dg, [this](const QString &v, bool j) { setText(v, j); }, parent));
    appendEditorRow(rows, QStringLiteral("display format"),
                    f.makeLineEditWidget(
                            QStringLiteral("display format"), dg,
                            [this](const QString &v, bool j) { setDisplayFormat(v, j); }, parent));
    appendEditorRow(rows, QStringLiteral("font"),
                    f.makeFontSelectionWidget(
                            QStringLiteral("font"), dg, [this](const QFont &v, bool j) { setFont(v, j); }, parent));
    appendEditorRow(rows, QStringLiteral("word wrap"),
                    f.makeCheckBoxWidget(
                            QStringLiteral("word wrap"), dg, [this](bool v, bool j) { setWordWrap(v, j); }, parent));
    appendEditorRow(rows, QStringLiteral("horizontal alignment"),
                    f.makeComboBoxToHoralignmentWidget(
                            QStringLiteral("horizontal alignment"), dg,
                            [this](Qt::Alignment v, bool j) { setHorizontalAlignment(v, j); }, parent));
    appendEditorRow(rows, QStringLiteral("vertical alignment"),
                    f.makeComboBoxToVeralignmentWidget(
                            QStringLiteral("vertical alignment"), dg,
                            [this](Qt::Alignment v, bool j) { setVerticalAlignment(v, j); }, parent));
    appendEditorRow(
            rows, QStringLiteral("pixmap"),
            f.makePixmapSelectionWidget(
                    QStringLiteral("pixmap"), dg, [this](const QPixmap &v, bool j) { setPixmap(v, j); }, parent));
    // The editor delivers an int and the cast to LabelPixScaling checks nothing, so the numbers it
    // offers have to be those of the enum.
    appendEditorRow(rows, QStringLiteral("scale mode"),
                    f.makeComboBoxToLabelpixscalingWidget(
                            QStringLiteral("scale mode"), dg,
                            [this](int v, bool j) { setScaleMode(LabelPixScaling(v), j); }, parent));
    appendEditorRow(rows, QStringLiteral("Input: text"),
                    f.makeInputConfWidget(
                            text, dg,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setTextId(id, init, s, p, nr);
                            },
                            kTextValueTypes, parent));
    return rows;
}

// Here B is PushButton, taken from the type of this. Both helpers append to the same list, so the
// order of the calls is the order in the table.
QList<EditorRow> PushButton::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("PushButton"), parent));
    appendButtonPropertyRows(this, rows, f, parent);
    appendButtonBindingRows(this, rows, f, parent);
    return rows;
}

// OpenFileButton, ToolButtonWithLed and ToolButtonWithProgress start from this list as well. A row
// added here appears in them too, so its name must not be one they append themselves, such as
// "value" or "color". B is ToolButton even when the object is of a derived class.
QList<EditorRow> ToolButton::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ToolButton"), parent));
    appendButtonPropertyRows(this, rows, f, parent);
    // PushButton appends no row of this name, so setWidgets drops it when a push button and a tool
    // button are selected together, while the rows from the shared helpers still match.
    appendEditorRow(rows, QStringLiteral("tool button style"),
                    f.makeComboBoxToToolbuttonstyleWidget(
                            QStringLiteral("tool button style"), getDelegate(),
                            [this](Qt::ToolButtonStyle v, bool j) { setToolButtonStyle(v, j); }, parent));
    // Called after the style row, so that the bindings follow the last property.
    appendButtonBindingRows(this, rows, f, parent);
    return rows;
}
