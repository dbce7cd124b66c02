#pragma once

#include "screen/boxlayout.h"

class QFormLayout;

// The screen layout of label and field rows on a Qt form layout. A child's position path is
// [role, row] (role 0 the label cell, 1 the field cell).
class FormBoxLayout : public PolyBoxLayout
{
    Q_OBJECT
public:
    explicit FormBoxLayout(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    void insertWidget(QWidget *w) override;
    QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) override;
    QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) override;
    QWidget *takeWidget(QWidget *w) override;
    QVector<int> getWidgetPosition(QWidget *w) override;
    void insertWidgetAtPosition(const QVector<int> &path, QWidget *w) override;
    QMap<QString, QVector<int>> getWidgetsPositions() override;
    void deleteWidgetAtPosition(const QVector<int> &path) override;
    void deleteWidget(QWidget *w) override;

    QVector<QWidget *> takeAllWidgets() override;
    void addWidgets(const QVector<QWidget *> &placed) override;
    BoxLayoutEnum layoutType() const override { return FormLayoutKind; }
    bool hasVisibleWidgets() const override;
    int columnCount() const override { return 2; }
    int rowCount() const override;
    bool isRowHidden(int row) const override;
    bool isEmpty() const override;
    int rowTop(int row, int fallback) const override;
    int rowBottom(int row, int fallback) const override;
    void locateDrop(QPoint p) override;
    void buildColumnSeparators() override;
    void compactLayout() override;

    int horizontalSpacing() const override;
    void setHorizontalSpacing(int value, bool writeJson) override;
    int verticalSpacing() const override;
    void setVerticalSpacing(int value, bool writeJson) override;

    bool fillsExistingRow() const { return fillsRow; }
    void setFillsExistingRow(bool fills) { fillsRow = fills; }
    QFormLayout *qtLayout() const { return formLayout; }
    QWidget *cellWidget(int row, int role) const;

private:
    void registerWidget(QWidget *w);
    void setCell(int row, int role, QWidget *w);

    QFormLayout *formLayout = nullptr;
    bool fillsRow = false;
};
