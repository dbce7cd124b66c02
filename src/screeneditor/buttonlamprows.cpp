// The property-table rows of the tool buttons with a lamp and with a progress band, made with the
// screen editor's row makers, above the widgets.
#include "screen/toolbuttonwithled.h"
#include "screen/toolbuttonwithprogress.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {
// These strings are both the row's name in the table and the key handed to the row maker, so
// changing one changes both uses. kState, kInterval and kValue are also the key of the matching
// "Input:" row, and kColor is shared by the two button classes.
const QString kVisible = QStringLiteral("LED visible");
const QString kState = QStringLiteral("LED state");
const QString kInterval = QStringLiteral("LED interval");
const QString kColor = QStringLiteral("color");
const QString kValue = QStringLiteral("value");
const QString kMinimum = QStringLiteral("minimum");
const QString kMaximum = QStringLiteral("maximum");
} // namespace

// The base's rows are collected first and this class adds its own to that list. The setter lambdas
// capture this, so the row widgets must not call them once the button is gone.
QList<EditorRow> ToolButtonWithLed::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ToolButtonWithLed"), parent));
    const auto store = getDelegate();
    // The row maker calls the lambda with the new value and a second flag; the flag goes on to the
    // setter unchanged, so the setter alone decides what it means.
    appendEditorRow(rows, kVisible,
                    f.makeCheckBoxWidget(
                            kVisible, store, [this](bool v, bool j) { setLedVisible(v, j); }, parent));
    appendEditorRow(rows, kState,
                    f.makeCheckBoxWidget(
                            kState, store, [this](bool v, bool j) { setLedState(v, j); }, parent));
    appendEditorRow(rows, kInterval,
                    f.makeSpinBoxWidget(
                            kInterval, store, [this](int v, bool j) { setLedInterval(v, j); }, parent));
    appendEditorRow(rows, kColor,
                    f.makeColorSelectionWidget(
                            kColor, store, [this](const QColor &v, bool j) { setColor(v, j); }, parent));
    // This row edits the binding, not the value: it has the key and the store of the "LED state"
    // row above, but its setter takes an id with the signal, pin and parameter number that belong
    // to it. The braces list the eight sources the operator may pick.
    appendEditorRow(rows, QStringLiteral("Input: LED state"),
                    f.makeInputConfWidget(
                            kState, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setLedStateId(id, init, s, p, nr);
                            },
                            {QStringLiteral("bool"), QStringLiteral("QString"), QStringLiteral("int"),
                             QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("IOPinDescVal"),
                             QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // The interval offers a single source, int, in line with the whole numbers its spin box edits.
    // Another entry here needs setLedIntervalId to accept its id too.
    appendEditorRow(rows, QStringLiteral("Input: LED interval"),
                    f.makeInputConfWidget(
                            kInterval, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setLedIntervalId(id, init, s, p, nr);
                            },
                            {QStringLiteral("int")}, parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}

QList<EditorRow> ToolButtonWithProgress::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("ToolButtonWithProgress"), parent));
    const auto store = getDelegate();
    // The value reaches its setter as a double and the two limits below as int, so 12.5 is
    // possible for the value but not for a limit.
    appendEditorRow(rows, kValue,
                    f.makeDoubleSpinBoxWidget(
                            kValue, store, [this](double v, bool j) { setValue(v, j); }, parent));
    appendEditorRow(rows, kMinimum,
                    f.makeSpinBoxWidget(
                            kMinimum, store, [this](int v, bool j) { setMinimum(v, j); }, parent));
    appendEditorRow(rows, kMaximum,
                    f.makeSpinBoxWidget(
                            kMaximum, store, [this](int v, bool j) { setMaximum(v, j); }, parent));
    appendEditorRow(rows, kColor,
                    f.makeColorSelectionWidget(
                            kColor, store, [this](const QColor &v, bool j) { setColor(v, j); }, parent));
    // Six sources are offered here; unlike the lamp's state, the value has no bool and no QString
    // among them.
    appendEditorRow(rows, QStringLiteral("Input: value"),
                    f.makeInputConfWidget(
                            kValue, store,
                            [this](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                setValueId(id, init, s, p, nr);
                            },
                            {QStringLiteral("double"), QStringLiteral("int"), QStringLiteral("float"),
                             QStringLiteral("IOPinDescVal"), QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                            parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}
