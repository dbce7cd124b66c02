// The property-table rows of the active G-codes label, made with the screen editor's row makers.
#include "screen/currentgcodeswidget.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QLabel>

namespace {
// Each name serves twice, as the row's title and as the name given to the row maker, so one
// constant keeps the two equal.
const QString kFont = QStringLiteral("font");
const QString kHAlign = QStringLiteral("horizontal alignment");
const QString kVAlign = QStringLiteral("vertical alignment");
} // namespace

// The base class's rows come first, then the class label and the three property rows.
QList<EditorRow> CurrentGcodesWidget::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("CurrentGcodesWidget"), parent));
    const auto store = getDelegate();
    // The callback passes value and flag to the setter unchanged. It holds a bare this, so it may
    // run only while the label lives.
    appendEditorRow(rows, kFont,
                    f.makeFontSelectionWidget(
                            kFont, store, [this](const QFont &v, bool j) { setFont(v, j); }, parent));
    appendEditorRow(rows, kHAlign,
                    f.makeComboBoxToHoralignmentWidget(
                            kHAlign, store, [this](Qt::Alignment v, bool j) { setHorizontalAlignment(v, j); }, parent));
    appendEditorRow(rows, kVAlign,
                    f.makeComboBoxToVeralignmentWidget(
                            kVAlign, store, [this](Qt::Alignment v, bool j) { setVerticalAlignment(v, j); }, parent));
    return rows;
}
