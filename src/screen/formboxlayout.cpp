#include "screen/formboxlayout.h"

#include "screen/screenlog.h"
#include "screen/widgetfactory.h"

#include <QFormLayout>
#include <QJsonArray>

namespace {
QFormLayout::ItemRole qtRole(int role)
{
    return role == 1 ? QFormLayout::FieldRole : QFormLayout::LabelRole;
}
} // namespace

FormBoxLayout::FormBoxLayout(QWidget *parent) : PolyBoxLayout(parent)
{
    formLayout = new QFormLayout;
    setLayout(formLayout);
    formLayout->setContentsMargins(0, 0, 0, 0);
    setJsonValue(QStringLiteral("type string"), QStringLiteral("Form Layout"));
    takeIdWithPrefix(QStringLiteral("FormBoxLayout_"));
}

void FormBoxLayout::initJson()
{
    PolyBoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Form Layout"));
}

QWidget *FormBoxLayout::cellWidget(int row, int role) const
{
    if (row < 0 || row >= formLayout->rowCount() || role < 0 || role > 1)
        return nullptr;
    QLayoutItem *item = formLayout->itemAt(row, qtRole(role));
    return item ? item->widget() : nullptr;
}

void FormBoxLayout::setCell(int row, int role, QWidget *w)
{
    while (formLayout->rowCount() <= row)
        formLayout->addRow(static_cast<QWidget *>(nullptr), static_cast<QWidget *>(nullptr));
    formLayout->setWidget(row, qtRole(role), w);
}

void FormBoxLayout::fromJson(const QJsonObject &json)
{
    PolyBoxLayout::fromJsonBase(json);
    const QJsonValue children = json.value(QStringLiteral("children"));
    if (children.isArray()) {
        const WidgetFactory factory;
        for (const QJsonValue &v : children.toArray()) {
            const QJsonObject obj = v.toObject();
            const qint64 row = obj.value(QStringLiteral("row")).toVariant().toLongLong();
            const qint64 role = obj.value(QStringLiteral("role")).toVariant().toLongLong();
            // Only the two cells of a row are known here; a spanning role or a row beyond the
            // bound (files from other machines) is skipped.
            if (!layoutIndexInRange(row) || role < 0 || role > 1) {
                qCWarning(lcScreen) << "Form child outside the form skipped:"
                                    << obj.value(QStringLiteral("id")).toString() << row << role;
                continue;
            }
            QWidget *w = factory.createWidget(obj.value(QStringLiteral("typeStr")).toString(), this, obj);
            insertionRow = static_cast<int>(row);
            insertionColumn = static_cast<int>(role);
            fillsRow = true;
            insertWidget(w);
            // The stored cell wins over where the insertion put it, whatever the file's order.
            if (!cellWidget(static_cast<int>(row), static_cast<int>(role))) {
                formLayout->removeWidget(w);
                setCell(static_cast<int>(row), static_cast<int>(role), w);
                w->show();
            }
        }
    }
    compactLayout();
}

QJsonObject FormBoxLayout::toJson()
{
    QJsonObject json = toJsonBase();
    QJsonArray children;
    for (int i = 0; i < formLayout->count(); ++i) {
        QLayoutItem *item = formLayout->itemAt(i);
        auto *wb = dynamic_cast<WidgetBase *>(item ? item->widget() : nullptr);
        if (!wb)
            continue;
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        formLayout->getItemPosition(i, &row, &role);
        QJsonObject c = wb->toJson();
        c.insert(QStringLiteral("row"), row);
        c.insert(QStringLiteral("role"), static_cast<int>(role));
        children.append(c);
    }
    json.insert(QStringLiteral("children"), children);
    return json;
}

void FormBoxLayout::insertWidget(QWidget *w)
{
    insertWidgets({w});
}

void FormBoxLayout::registerWidget(QWidget *w)
{
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    const int idx = formLayout->indexOf(w);
    if (idx >= 0)
        formLayout->getItemPosition(idx, &row, &role);
    int n = 0;
    for (int r = 0; r < formLayout->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            if (r > row || (r == row && c >= static_cast<int>(role)))
                break;
            QWidget *x = cellWidget(r, c);
            if (x && x != w)
                ++n;
        }
    }
    insertTreeItem(w, n);
    adoptWidget(w);
}

QVector<QWidget *> FormBoxLayout::insertWidgets(QVector<QWidget *> widgets)
{
    if (insertionColumn < 0)
        insertionColumn = 0;
    if (insertionRow < 0)
        insertionRow = 0;
    insertionColumn = qMin(insertionColumn, 1);
    if (widgets.isEmpty())
        return widgets;
    if (!hasVisibleWidgets()) {
        for (QWidget *w : widgets) {
            formLayout->insertRow(insertionRow, static_cast<QWidget *>(nullptr), static_cast<QWidget *>(nullptr));
            formLayout->setWidget(insertionRow, qtRole(insertionColumn), w);
            registerWidget(w);
        }
        return widgets;
    }
    QWidget *placed = widgets.first();
    if (widgets.size() > 1) {
        placed = WidgetFactory().createWidget(QStringLiteral("AutoFrame"), this, QJsonObject());
        containers::setLayoutKind(placed, VerticalLayoutKind);
        if (LayoutOrganizer *inner = containers::innerLayout(placed)) {
            for (QWidget *w : widgets)
                inner->insertWidget(w);
        } else {
            // Without a frame to wrap them, each widget gets a new row of its own.
            delete placed;
            for (QWidget *w : widgets) {
                formLayout->insertRow(insertionRow, static_cast<QWidget *>(nullptr), static_cast<QWidget *>(nullptr));
                formLayout->setWidget(insertionRow, qtRole(insertionColumn), w);
                registerWidget(w);
                ++insertionRow;
            }
            return widgets;
        }
    }
    if (!fillsRow || insertionRow >= formLayout->rowCount()) {
        formLayout->insertRow(insertionRow, static_cast<QWidget *>(nullptr), static_cast<QWidget *>(nullptr));
        formLayout->setWidget(insertionRow, qtRole(insertionColumn), placed);
    } else if (!cellWidget(insertionRow, insertionColumn)) {
        formLayout->setWidget(insertionRow, qtRole(insertionColumn), placed);
    } else {
        const QVector<QWidget *> result = appendWidgets({placed});
        return result;
    }
    registerWidget(placed);
    return {placed};
}

QVector<QWidget *> FormBoxLayout::appendWidgets(QVector<QWidget *> widgets)
{
    fillsRow = false;
    insertionColumn = 0;
    insertionRow = rowCount();
    return insertWidgets(widgets);
}

QWidget *FormBoxLayout::takeWidget(QWidget *w)
{
    BoxLayout::takeWidget(w);
    formLayout->removeWidget(w);
    compactLayout();
    update();
    return w;
}

QVector<int> FormBoxLayout::getWidgetPosition(QWidget *w)
{
    const int idx = formLayout->indexOf(w);
    if (idx < 0)
        return {};
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    formLayout->getItemPosition(idx, &row, &role);
    return {static_cast<int>(role), row};
}

void FormBoxLayout::insertWidgetAtPosition(const QVector<int> &path, QWidget *w)
{
    if (path.size() != 2)
        return;
    insertionColumn = path.at(0);
    insertionRow = path.at(1);
    insertWidget(w);
}

QMap<QString, QVector<int>> FormBoxLayout::getWidgetsPositions()
{
    QMap<QString, QVector<int>> out;
    for (int i = 0; i < formLayout->count(); ++i) {
        QLayoutItem *item = formLayout->itemAt(i);
        auto *wb = dynamic_cast<WidgetBase *>(item ? item->widget() : nullptr);
        if (!wb)
            continue;
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        formLayout->getItemPosition(i, &row, &role);
        out.insert(wb->getId(), {static_cast<int>(role), row});
    }
    return out;
}

void FormBoxLayout::deleteWidgetAtPosition(const QVector<int> &path)
{
    if (path.size() < 2)
        return;
    if (QWidget *w = cellWidget(path.at(1), path.at(0)))
        deleteWidget(w);
}

void FormBoxLayout::deleteWidget(QWidget *w)
{
    LayoutOrganizer::unselectWidget(w);
    formLayout->removeWidget(w);
    removeTreeItem(w);
    delete w;
    compactLayout();
    update();
}

QVector<QWidget *> FormBoxLayout::takeAllWidgets()
{
    QVector<QWidget *> out;
    while (formLayout->count() > 0) {
        QLayoutItem *item = formLayout->takeAt(0);
        if (item->widget())
            out << item->widget();
        delete item;
    }
    while (formLayout->rowCount() > 0)
        formLayout->removeRow(0);
    const auto taken = treeParentItem()->takeChildren();
    Q_UNUSED(taken)
    return out;
}

bool FormBoxLayout::hasVisibleWidgets() const
{
    return !formLayout->isEmpty();
}

int FormBoxLayout::rowCount() const
{
    return formLayout->rowCount();
}

bool FormBoxLayout::isRowHidden(int row) const
{
    if (row < 0 || row >= formLayout->rowCount())
        return true;
    for (int c = 0; c < 2; ++c) {
        QWidget *w = cellWidget(row, c);
        if (w && !w->isHidden())
            return false;
    }
    return true;
}

bool FormBoxLayout::isEmpty() const
{
    return formLayout->count() == 0;
}

int FormBoxLayout::rowTop(int row, int fallback) const
{
    int v = fallback;
    for (int c = 0; c < 2; ++c)
        if (QWidget *w = cellWidget(row, c))
            v = qMax(v, w->geometry().top());
    return v;
}

int FormBoxLayout::rowBottom(int row, int fallback) const
{
    int v = fallback;
    for (int c = 0; c < 2; ++c)
        if (QWidget *w = cellWidget(row, c))
            v = qMax(v, w->geometry().bottom());
    return v;
}

void FormBoxLayout::buildColumnSeparators()
{
    int l = 0;
    int f = width();
    for (int r = 0; r < formLayout->rowCount(); ++r) {
        if (isRowHidden(r))
            continue;
        if (QWidget *w = cellWidget(r, 0))
            l = qMax(l, w->geometry().right());
        if (QWidget *w = cellWidget(r, 1))
            f = qMin(f, w->geometry().left());
    }
    const int x = (l + f) / 2;
    addColumnSeparator(QLine(x, 0, x, height()));
}

void FormBoxLayout::locateDrop(QPoint p)
{
    const QRect s = columnSeparators.isEmpty() ? QRect(width() / 2, 0, 1, height()) : columnSeparators.first();
    insertionColumn = p.x() >= s.right() ? 1 : 0;
    insertionRow = 0;
    const int left = insertionColumn == 0 ? 0 : s.right();
    const int right = insertionColumn == 0 ? s.left() : width();
    int top = borderWidth;
    int bottom = height() - borderWidth;
    if (rowZones.isEmpty()) {
        fillsRow = false;
        dropMark = QRect(QPoint(left, top), QPoint(right, bottom));
        return;
    }
    bool separator = true;
    int sepIndex = 0;
    for (int i = 0;; ++i) {
        insertionRow = i;
        if (i >= rowZones.size() - 1) {
            sepIndex = i;
            break;
        }
        const QRect &z = rowZones.at(i);
        if ((p.y() >= z.top() || i == 0) && p.y() <= z.bottom()) {
            sepIndex = i;
            break;
        }
        if (p.y() < rowZones.at(i + 1).top()) {
            int hidden = 0;
            for (int r = 0; r <= i; ++r)
                if (isRowHidden(r))
                    ++hidden;
            QWidget *w = cellWidget(i + hidden, insertionColumn);
            if (!w || w->isHidden()) {
                separator = false;
                sepIndex = i;
            } else {
                insertionRow = i + 1;
                sepIndex = i + 1;
            }
            break;
        }
    }
    if (separator) {
        const QRect sep = rowSeparators.value(qMin(sepIndex, rowSeparators.size() - 1));
        top = sep.top();
        bottom = sep.bottom();
        fillsRow = false;
    } else {
        top = rowSeparators.value(sepIndex).bottom();
        bottom = rowSeparators.value(qMin(sepIndex + 1, rowSeparators.size() - 1)).top();
        fillsRow = true;
    }
    dropMark = QRect(QPoint(left, top), QPoint(right, bottom));
}

void FormBoxLayout::addWidgets(const QVector<QWidget *> &placed)
{
    appendWidgets(placed);
    // A container hands its widgets over when its layout kind changes. The form is then compacted
    // as reading it from a screen file compacts it, which gives it a read form's margins: the
    // changed container looks the same once the screen is saved and read again, and so does the
    // redo of the change, which builds the form from its description.
    compactLayout();
}

void FormBoxLayout::compactLayout()
{
    QVector<QPair<QWidget *, QWidget *>> rows;
    for (int r = 0; r < formLayout->rowCount(); ++r) {
        QWidget *label = cellWidget(r, 0);
        QWidget *field = cellWidget(r, 1);
        if (label || field)
            rows << qMakePair(label, field);
    }
    const int hs = formLayout->horizontalSpacing();
    const int vs = formLayout->verticalSpacing();
    for (const auto &row : rows) {
        if (row.first)
            formLayout->removeWidget(row.first);
        if (row.second)
            formLayout->removeWidget(row.second);
    }
    delete formLayout;
    formLayout = new QFormLayout(this);
    formLayout->setHorizontalSpacing(hs);
    formLayout->setVerticalSpacing(vs);
    for (int r = 0; r < rows.size(); ++r) {
        formLayout->addRow(static_cast<QWidget *>(nullptr), static_cast<QWidget *>(nullptr));
        if (rows.at(r).first) {
            formLayout->setWidget(r, QFormLayout::LabelRole, rows.at(r).first);
            rows.at(r).first->show();
        }
        if (rows.at(r).second) {
            formLayout->setWidget(r, QFormLayout::FieldRole, rows.at(r).second);
            rows.at(r).second->show();
        }
    }
}

int FormBoxLayout::horizontalSpacing() const
{
    return formLayout->horizontalSpacing();
}

void FormBoxLayout::setHorizontalSpacing(int value, bool writeJson)
{
    formLayout->setHorizontalSpacing(value);
    if (writeJson)
        setJsonValue(QStringLiteral("horizontal spacing"), value);
}

int FormBoxLayout::verticalSpacing() const
{
    return formLayout->verticalSpacing();
}

void FormBoxLayout::setVerticalSpacing(int value, bool writeJson)
{
    formLayout->setVerticalSpacing(value);
    if (writeJson)
        setJsonValue(QStringLiteral("vertical spacing"), value);
}
