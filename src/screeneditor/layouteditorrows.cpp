// The editor rows of the screen layouts and the splitter. They live with the screen editor's
// row makers, which the layouts' own area does not reach.
#include "screen/formboxlayout.h"
#include "screen/gridboxlayout.h"
#include "screen/groupbox.h"
#include "screen/lineboxlayout.h"
#include "screen/scrollarea.h"
#include "screen/splitter.h"
#include "screen/tabwidget.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>
#include <QSpinBox>

// Rows common to the layouts with separate horizontal and vertical spacing. The grid and form
// layouts start from this list, so a row added here shows up in both, ahead of their own.
QList<EditorRow> PolyBoxLayout::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("Layout"), parent)});
    rows.append({QStringLiteral("horizontal spacing"),
                 factory.makeLineEditToIntWidget(
                         QStringLiteral("horizontal spacing"), getDelegate(),
                         [this](int v, bool j) { setHorizontalSpacing(v, j); }, parent)});
    // The editor is a line edit whose callback delivers an int, so the setter never has to parse
    // text.
    rows.append(
            {QStringLiteral("vertical spacing"), factory.makeLineEditToIntWidget(
                                                         QStringLiteral("vertical spacing"), getDelegate(),
                                                         [this](int v, bool j) { setVerticalSpacing(v, j); }, parent)});
    return rows;
}

// Starts from the base widget's rows, not from PolyBoxLayout's, because a line has a single
// spacing. Its class label reads "Layout" too, so the label does not tell the layout kinds apart.
QList<EditorRow> LineBoxLayout::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("Layout"), parent)});
    rows.append({QStringLiteral("spacing"), factory.makeLineEditToIntWidget(
                                                    QStringLiteral("spacing"), getDelegate(),
                                                    [this](int v, bool j) { setSpacing(v, j); }, parent)});
    // Stretch is handed over as the text typed, unlike the spacing above; turning it into numbers
    // is left to setStretch.
    rows.append({QStringLiteral("stretch"), factory.makeLineEditWidget(
                                                    QStringLiteral("stretch"), getDelegate(),
                                                    [this](const QString &v, bool j) { setStretch(v, j); }, parent)});
    return rows;
}

// The class label and both spacings already come from PolyBoxLayout, so adding a label here would
// give the table two. The finished order is base rows, label, horizontal spacing, vertical
// spacing, column stretch, row stretch.
QList<EditorRow> GridBoxLayout::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = PolyBoxLayout::getEditorRows(factory, parent);
    rows.append({QStringLiteral("column stretch"),
                 factory.makeLineEditWidget(
                         QStringLiteral("column stretch"), getDelegate(),
                         [this](const QString &v, bool j) { setColumnStretchText(v, j); }, parent)});
    rows.append({QStringLiteral("row stretch"),
                 factory.makeLineEditWidget(
                         QStringLiteral("row stretch"), getDelegate(),
                         [this](const QString &v, bool j) { setRowStretchText(v, j); }, parent)});
    return rows;
}

// A form adds nothing of its own: its rows are exactly the shared spacing rows.
QList<EditorRow> FormBoxLayout::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    return PolyBoxLayout::getEditorRows(factory, parent);
}

QList<EditorRow> Splitter::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("Splitter"), parent)});
    // Title and setter pairs for the properties edited as plain numbers. std::function gives the
    // lambdas, each of a distinct type, one type that a list can hold.
    const QList<QPair<QString, std::function<void(int, bool)>>> numbers = {
            {QStringLiteral("orientation"),
             [this](int v, bool j) {
                 // The spin box shows the enum's number, so in Qt's numbering 1 means horizontal
                 // and 2 vertical. The cast only changes the type and checks nothing.
                 setOrientation(static_cast<Qt::Orientation>(v), j);
             }},
            {QStringLiteral("shadow"),
             [this](int v, bool j) {
                 // Also an enum number: QFrame's Plain, Raised and Sunken are 16, 32 and 48. The
                 // scroll area offers the same property through a combo box instead.
                 setShadow(static_cast<QFrame::Shadow>(v), j);
             }},
            {QStringLiteral("shape"),
             [this](int v, bool j) {
                 setShape(static_cast<QFrame::Shape>(v), j);
             }},
            {QStringLiteral("line width"),
             [this](int v, bool j) {
                 setLineWidth(v, j);
             }},
            {QStringLiteral("mid line width"),
             [this](int v, bool j) {
                 setMidLineWidth(v, j);
             }},
    };
    // Table order is row order. The one string is both the row's title and the maker's property
    // name, so a new numeric property needs only a new entry above.
    for (const auto &n : numbers)
        WidgetBase::appendEditorRow(rows, n.first, factory.makeSpinBoxWidget(n.first, getDelegate(), n.second, parent));
    return rows;
}

// Begins with LayoutContainer's rows, so whatever the container offers stays editable and the
// title comes last.
QList<EditorRow> GroupBox::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = LayoutContainer::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("GroupBox"), parent)});
    WidgetBase::appendEditorRow(rows, QStringLiteral("title"),
                                factory.makeLineEditWidget(
                                        QStringLiteral("title"), getDelegate(),
                                        [this](const QString &v, bool j) { setTitle(v, j); }, parent));
    return rows;
}

// Also built on LayoutContainer's rows; the scroll bar and frame properties follow the class
// label.
QList<EditorRow> ScrollArea::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = LayoutContainer::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("ScrollArea"), parent)});
    const auto dg = getDelegate();
    // This maker's callback delivers the policy enum itself, so no cast is needed, unlike the
    // shadow and shape rows.
    WidgetBase::appendEditorRow(rows, QStringLiteral("horizontal scroll bar policy"),
                                factory.makeComboBoxToScrollbarpolicyWidget(
                                        QStringLiteral("horizontal scroll bar policy"), dg,
                                        [this](Qt::ScrollBarPolicy v, bool j) { setHorizontalScrollBarPolicy(v, j); },
                                        parent));
    WidgetBase::appendEditorRow(rows, QStringLiteral("vertical scroll bar policy"),
                                factory.makeComboBoxToScrollbarpolicyWidget(
                                        QStringLiteral("vertical scroll bar policy"), dg,
                                        [this](Qt::ScrollBarPolicy v, bool j) { setVerticalScrollBarPolicy(v, j); },
                                        parent));
    // The combo box maker reports an int, so the lambda casts it to the frame enum before calling
    // the setter; the shape row does the same.
    WidgetBase::appendEditorRow(rows, QStringLiteral("shadow"),
                                factory.makeComboBoxToFrameshadowWidget(
                                        QStringLiteral("shadow"), dg,
                                        [this](int v, bool j) { setShadow(static_cast<QFrame::Shadow>(v), j); },
                                        parent));
    WidgetBase::appendEditorRow(rows, QStringLiteral("shape"),
                                factory.makeComboBoxToFrameshapeWidget(
                                        QStringLiteral("shape"), dg,
                                        [this](int v, bool j) { setShape(static_cast<QFrame::Shape>(v), j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("line width"),
            factory.makeSpinBoxWidget(
                    QStringLiteral("line width"), dg, [this](int v, bool j) { setLineWidth(v, j); }, parent));
    WidgetBase::appendEditorRow(
            rows, QStringLiteral("mid line width"),
            factory.makeSpinBoxWidget(
                    QStringLiteral("mid line width"), dg, [this](int v, bool j) { setMidLineWidth(v, j); }, parent));
    return rows;
}

// The two spin boxes are kept in local variables, unlike the editors of the other classes here,
// because they are needed again after creation: one for its minimum, both for setEditorBoxes.
QList<EditorRow> TabWidget::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    rows.append({QStringLiteral("classLabel"), new QLabel(QStringLiteral("TabBox"), parent)});
    // The cast gives access to the QSpinBox interface and yields null for any other kind of
    // widget, hence the test before the minimum is set.
    auto *quantity = qobject_cast<QSpinBox *>(factory.makeSpinBoxWidget(
            QStringLiteral("tabs quantity"), getDelegate(), [this](int v, bool j) { setTabsQuantity(v, j); }, parent));
    // At least one tab: 0 cannot be entered, and QSpinBox raises a lower value to the new minimum.
    if (quantity)
        quantity->setMinimum(1);
    rows.append({QStringLiteral("tabs quantity"), quantity});
    auto *current = qobject_cast<QSpinBox *>(factory.makeSpinBoxWidget(
            QStringLiteral("current tab"), getDelegate(), [this](int v, bool j) { setCurrentTab(v, j); }, parent));
    rows.append({QStringLiteral("current tab"), current});
    // Must come after both boxes are made. Each call of this method creates a new pair and hands
    // it to the tab widget, so the pair from the latest call is the last one it was given.
    setEditorBoxes(quantity, current);
    return rows;
}
