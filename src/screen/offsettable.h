#pragma once

#include "base/vectors.h"
#include "machine/axistypes.h"
#include "screen/widgetbase.h"

#include <QList>
#include <QTableWidget>

class Engine;
class Params;
class QTableWidgetItem;

// The screen widget that shows the nine work offsets G54 to G59.3 of the parameter store, one row
// each (the name, then X, Y, Z, A, B, C in display units: angular axes in degrees, wrapped by their
// display mode), lets the operator edit names and values and picks the active offset by a click
// on a row header. Edits and picks are taken only in E-stop and Idle; a refused edit shows the
// store's values again at once, so the table never shows an offset that is not in force. The
// table does not mark the offset in force: the store announces it.
class OffsetTable : public QTableWidget, public WidgetBase
{
    Q_OBJECT
public:
    static constexpr int kRows = 9;
    static constexpr int kColumns = 7;

    // Works on the program's engine unless given another (tests).
    explicit OffsetTable(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~OffsetTable() override;

    void initJson() override;
    void makeUniqueId() override;

    // The display text of value v of axis i.
    static QString displayText(int axis, double v);

public Q_SLOTS:
    void offsetBaseChanged_SLOT(int n, Vector6 offset);
    void cellChanged_SLOT(int row, int column);
    void vertHeaderClicked_SLOT(int row);
    void profileChanged_SLOT();
    void offsetNameChanged_SLOT(int n, QString name);
    void axisTypeChanged_SLOT(int axis, AxisType type);
    void axisDispRotAxisChanged_SLOT(int axis, DispRotAxisType mode);

private:
    void setupHeaders();
    void updateAllOffsets();
    void deleteItems();
    void writeRow(int n, const Vector6 &offset);
    void restoreRow(int n);
    Params *params() const;
    bool refuseWhenBusy();

    Engine *m_engine = nullptr;
    QList<QTableWidgetItem *> m_items;
};
