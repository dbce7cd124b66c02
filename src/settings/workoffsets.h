#pragma once

#include "base/vectors.h"

#include <QList>
#include <QWidget>

class Engine;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

// The work coordinate systems: the active system's offsets with "apply" and the zero buttons,
// and a table of the nine bases G54 to G59.3 with their names. Everything lives in the parameter
// store; the window shows what the store announces. Edits are taken only in E-stop or Idle (a
// warning otherwise). Values of an angular axis are shown in degrees.
class OffsetsConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OffsetsConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~OffsetsConfigWidget() override;

    QTableWidget *table() const { return m_table; }

private Q_SLOTS:
    void workOffsetChanged_SLOT(const Vector6 &offset);
    void offsetBaseChanged_SLOT(int base, const Vector6 &offset);
    void offsetNameChanged_SLOT(int base, const QString &name);
    void offsetBaseNrChanged_SLOT(int base);
    void vertHeaderClicked_SLOT(int index);
    void cellChanged_SLOT(int row, int column);
    void profileChanged_SLOT();
    void zeroAxisButtonClicked_SLOT(int axis);
    void zeroAllAxesButtonClicked_SLOT();
    void workOffsetApplyButtonClicked_SLOT();

private:
    bool editAllowed();
    // The six edits read as numbers; all six show the stored offsets again when one is not.
    bool checkEdits();
    void setupTable();
    void showAll();
    void fitColumns();

    Engine *m_engine;
    QLineEdit *m_edits[6];
    QLabel *m_actual;
    QTableWidget *m_table;
    QList<QTableWidgetItem *> m_items;
};
