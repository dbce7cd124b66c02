#pragma once

#include <QDialog>
#include <QVector>

class Engine;
class Params;
class QLabel;
class QPushButton;
class QTableWidget;

// "Tools Table": the tool table of the engine's parameter store, one row per tool 1..255 below a
// row 0 that stands for "no tool". Each tool shows its X, Y and length offsets, its diameter and
// the four wears; the X, Y and Z columns are shown in degrees on angular axes. A click in the
// first column selects the tool offset number H (row 0: none), a click in the second the tool in
// the spindle. Apply checks every numeric cell and writes the cells the operator changed.
//
// The table is read once, when the dialog is built. Writes (Apply and the two selector columns)
// are made only while the machine is in E-stop or Idle; otherwise nothing is written and the
// dialog says why. A value the store refuses is shown again as the store holds it.
class ToolsTableDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column {
        ColToolNrOffset = 0,
        ColSpindleTool,
        ColTool,
        ColX,
        ColY,
        ColZ,
        ColDiameter,
        ColXWear,
        ColYWear,
        ColZWear,
        ColDiameterWear,
        ColError,
        ColumnCount
    };
    static constexpr int ToolCount = 255;

    // 'engine' null: the program's engine.
    explicit ToolsTableDialog(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ToolsTableDialog() override;

    QTableWidget *table() const { return m_table; }
    QPushButton *applyButton() const { return m_applyB; }
    QPushButton *closeButton() const { return m_closeB; }
    // Says why the last write was refused; empty after a write that was allowed.
    QLabel *stateLabel() const { return m_stateL; }

    // The error column's text for a refused wear.
    static QString wearRangeText(double maxWear);

public Q_SLOTS:
    void cellClicked_SLOT(int row, int column);
    void applyBClicked_SLOT();
    void btnCloseClicked_SLOT();

private:
    Params *params() const;
    // True in E-stop or Idle; otherwise shows the refusal.
    bool writesAllowed();
    void fill();
    // The numeric cell as the store now holds it.
    QString storedText(int tool, int column) const;
    void reloadCell(int tool, int column);
    // Writes one numeric cell's value; the store's answer.
    bool writeCell(int tool, int column, double value);
    QString &loadedText(int tool, int column);

    Engine *m_engine = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_applyB = nullptr;
    QPushButton *m_closeB = nullptr;
    QLabel *m_stateL = nullptr;
    // The text each numeric cell was last filled with or written from, per tool and column: a
    // cell whose text differs was changed by the operator.
    QVector<QString> m_loaded;
};
