// The widget base's common property-table rows and its binding-target choosers: they are made
// with the screen editor's row makers and pickers, so they live with them, above the widgets.
#include "screen/widgetbase.h"
#include "screen/widgetkeys.h"
#include "screeneditor/selectiondialogs.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {
using widgetkeys::kBlockKeyEvents;
using widgetkeys::kBottomMargin;
using widgetkeys::kCss;
using widgetkeys::kGroup;
using widgetkeys::kHPolicy;
using widgetkeys::kId;
using widgetkeys::kLeftMargin;
using widgetkeys::kMinHeight;
using widgetkeys::kMinWidth;
using widgetkeys::kRightMargin;
using widgetkeys::kTopMargin;
using widgetkeys::kVPolicy;
} // namespace

// Makes the rows that the derived classes start from: their getEditorRows call this one first and
// append to the list it returns. The setters capture this, so the editors depend on the widget
// staying alive.
QList<EditorRow> WidgetBase::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows;
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("WidgetBase"), parent)});
    const auto dg = delegate;
    rows.append({kId, f.makeLineEditToNameWidget(
                              kId, dg, [this](const QString &v, bool j) { setId(v, j); }, parent)});
    rows.append({kGroup, f.makeLineEditToNameWidget(
                                 kGroup, dg, [this](const QString &v, bool j) { setGroup(v, j); }, parent)});
    rows.append({kCss, f.makePlainTextEditWidget(
                               kCss, dg, [this](const QString &v, bool j) { setCss(v, j); }, parent)});
    // The row's caption is a literal, while the editor works on the property key kBlockKeyEvents;
    // changing one does not change the other.
    rows.append({QStringLiteral("block key events"),
                 f.makeCheckBoxWidget(
                         kBlockKeyEvents, dg, [this](bool v, bool j) { setBlockKeyEvents(v, j); }, parent)});
    // QSizePolicy::Policy values are not consecutive (Preferred is 5, Expanding is 7), so an
    // entry's position cannot serve as the policy. The setter receives the policy itself.
    rows.append({kHPolicy, f.makeComboBoxToSizepolicyWidget(
                                   kHPolicy, dg,
                                   [this](QSizePolicy::Policy v, bool j) { setHorizontalSizePolicy(v, j); }, parent)});
    rows.append({kVPolicy, f.makeComboBoxToSizepolicyWidget(
                                   kVPolicy, dg, [this](QSizePolicy::Policy v, bool j) { setVerticalSizePolicy(v, j); },
                                   parent)});
    // Six whole-number properties share one kind of editor, so they are listed as key and setter
    // pairs. The order here is the order of their rows; a further number needs just another pair.
    const QList<QPair<QString, std::function<void(int, bool)>>> numbers = {
            {kMinWidth,
             [this](int v, bool j) {
                 setMinimumWidth(v, j);
             }},
            {kMinHeight,
             [this](int v, bool j) {
                 setMinimumHeight(v, j);
             }},
            {kLeftMargin,
             [this](int v, bool j) {
                 setLeftMargin(v, j);
             }},
            {kRightMargin,
             [this](int v, bool j) {
                 setRightMargin(v, j);
             }},
            {kTopMargin,
             [this](int v, bool j) {
                 setTopMargin(v, j);
             }},
            {kBottomMargin,
             [this](int v, bool j) {
                 setBottomMargin(v, j);
             }},
    };
    // The setter is copied into the maker's by-value parameter, so the editor does not depend on
    // this local table after the return.
    for (const auto &n : numbers)
        rows.append({n.first, f.makeLineEditToIntWidget(n.first, dg, n.second, parent)});
    return rows;
}

// Kind 0 starts from the stored input pin, kind 1 from the output pin; another kind starts from a
// default descriptor and never touches the delegate.
IOPinDescriptor WidgetBase::choosePinDesc(int kind, const QString &name)
{
    IOPinDescriptor pin;
    if (kind == 0 || kind == 1) {
        const QString text = kind == 0 ? delegate->getInputPinDesc(name) : delegate->getOutputPinDesc(name);
        try {
            // Stored text that cannot be parsed makes the constructor throw; the chooser then
            // opens on a default descriptor and the exception goes no further.
            pin = IOPinDescriptor(text);
        } catch (...) {
            pin = IOPinDescriptor();
        }
    }
    // A cancelled chooser leaves the binding's target as it was.
    const IOPinDescriptor start = pin;
    // The dialog gets the address of a local variable. That works because exec() returns only once
    // the dialog is closed, while pin is still in scope.
    auto *dlg = new IOPinSelectionDialog(&pin, nullptr);
    dlg->setModal(true);
    dlg->show();
    if (dlg->exec() == QDialog::Accepted)
        return pin;
    return start;
}

IOSignalDescriptor WidgetBase::chooseSigDesc(const QString &name)
{
    IOSignalDescriptor sig(delegate->getInputSigDesc(name));
    // Copied before the dialog receives a pointer to sig, so that a cancelled choice returns the
    // stored signal whatever the dialog wrote.
    const IOSignalDescriptor start = sig;
    auto *dlg = new IOSignalSelectionDialog(&sig, nullptr);
    dlg->setModal(true);
    dlg->show();
    if (dlg->exec() == QDialog::Accepted)
        return sig;
    return start;
}

// With a stored number of 3 and 5 picked in the dialog, accepting returns 5 and cancelling returns
// 3. For a kind other than 0 or 1 the start is -1, which is also what cancelling returns.
int WidgetBase::chooseParamNr(int kind, const QString &name)
{
    int nr = -1;
    if (kind == 0)
        nr = delegate->getInputParamNr(name);
    else if (kind == 1)
        nr = delegate->getOutputParamNr(name);
    const int start = nr;
    auto *dlg = new ParamNrSelectionDialog(&nr, nullptr);
    dlg->setModal(true);
    dlg->show();
    if (dlg->exec() == QDialog::Accepted)
        return nr;
    return start;
}
