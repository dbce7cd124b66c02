// The property-table rows of the layout container, the frame and the tab page: the screen
// editor's row makers put together per class, so they live with the makers, above the widgets.
#include "screen/frame.h"
#include "screen/layoutcontainer.h"
#include "screen/tabwidgetframe.h"
#include "screen/widgetkeys.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {
using widgetkeys::kLayoutType;
using widgetkeys::kLineWidth;
using widgetkeys::kMidLineWidth;
using widgetkeys::kShadow;
using widgetkeys::kShape;
using widgetkeys::kTitle;
} // namespace

// Collects the rows in three steps: the container's own base rows, then those of its layout, then
// the class label and the layout type. The layout's rows are in the same list, so one table edits
// both objects.
QList<EditorRow> LayoutContainer::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    // The cast gives null when there is no layout or when the layout is no WidgetBase; the
    // container then shows its own rows alone.
    if (auto *layout = dynamic_cast<WidgetBase *>(getLayout())) {
        QList<EditorRow> layoutRows = layout->getEditorRows(factory, parent);
        // The layout's first row keeps its key but gets a new label, which tells the layout's
        // section from the container's own base rows. The old widget is deleted before its pointer
        // is overwritten, as it would otherwise stay behind without a row.
        if (!layoutRows.isEmpty() && layoutRows.first().second) {
            delete layoutRows.first().second;
            layoutRows.first().second = new QLabel(QStringLiteral("WidgetBase - Layout"), parent);
        }
        rows.append(layoutRows);
    }
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("LayoutContainer"), parent)});
    rows.append({kLayoutType, factory.makeComboBoxToLayouttypeWidget(
                                      kLayoutType, getDelegate(),
                                      [this](int kind, bool toJson) { setLayoutType(kind, toJson); }, parent)});
    return rows;
}

// Extends the container's rows, so a frame also shows its layout's rows and the layout type.
QList<EditorRow> Frame::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = LayoutContainer::getEditorRows(factory, parent);
    const auto dg = getDelegate();
    WidgetBase::appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("Frame"), parent));
    // The cast takes the number as the enum's own value, not as a place in the list:
    // QFrame::Sunken is 48, for example. The shape row below relies on the same.
    WidgetBase::appendEditorRow(
            rows, kShadow,
            factory.makeComboBoxToFrameshadowWidget(
                    kShadow, dg, [this](int v, bool j) { setShadow(static_cast<QFrame::Shadow>(v), j); }, parent));
    WidgetBase::appendEditorRow(
            rows, kShape,
            factory.makeComboBoxToFrameshapeWidget(
                    kShape, dg, [this](int v, bool j) { setShape(static_cast<QFrame::Shape>(v), j); }, parent));
    WidgetBase::appendEditorRow(rows, kLineWidth,
                                factory.makeSpinBoxWidget(
                                        kLineWidth, dg, [this](int v, bool j) { setLineWidth(v, j); }, parent));
    WidgetBase::appendEditorRow(rows, kMidLineWidth,
                                factory.makeSpinBoxWidget(
                                        kMidLineWidth, dg, [this](int v, bool j) { setMidLineWidth(v, j); }, parent));
    return rows;
}

// A tab page is a frame with a title, so one row is added and no class label of its own.
QList<EditorRow> TabWidgetFrame::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = Frame::getEditorRows(factory, parent);
    WidgetBase::appendEditorRow(
            rows, kTitle,
            factory.makeLineEditWidget(
                    kTitle, getDelegate(), [this](const QString &v, bool j) { setTitle(v, j); }, parent));
    return rows;
}
