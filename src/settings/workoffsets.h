#pragma once

#include "base/vectors.h"

#include <QList>
#include <QWidget>

class Engine;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The work coordinate systems: the active system's offsets with "apply" and the zero buttons,
// and a table of the nine bases G54 to G59.3 with their names. Everything lives in the parameter
// store; the window shows what the store announces. Edits are taken only in E-stop or Idle (a
// warning otherwise). Values of an angular axis are shown in degrees. An offset typed into the six
// edits and not applied stays over an announcement of the value it was typed over (a reconnection
// announces them all again); one the store changes under it is shown, the typed one said not
// taken. Its texts follow a change of language.
class OffsetsConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OffsetsConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~OffsetsConfigWidget() override;

    QTableWidget *table() const { return m_table; }

protected:
    void changeEvent(QEvent *event) override;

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
    void retranslate();

    Engine *m_engine;
    QLineEdit *m_edits[6];
    QGroupBox *m_group;
    QPushButton *m_zeroAll;
    QPushButton *m_zero[6];
    QLabel *m_axisLabels[6];
    QPushButton *m_apply;
    QLabel *m_actual;
    // The active base last announced (0 before any).
    int m_base = 0;
    QTableWidget *m_table;
    QList<QTableWidgetItem *> m_items;
};
