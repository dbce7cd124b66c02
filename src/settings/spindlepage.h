#pragma once

#include "segments/startpointinfo.h"

#include <QList>
#include <QWidget>

class DeviceDelegat;
class Engine;
class EnableWhenEstopWidget;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

// The spindle and coolant page: the spindle's and the coolant's IO signals, the spindle's maximum
// speed and its ready and alarm levels, the spindle and coolant commands run when a program starts
// and after it stops, and the ten gears with the gear in use. Values are read live from the device
// model and the engine; every operator edit goes out as a request and comes back as a
// notification. Refreshing the page sends nothing. The two tabs' contents are editable only in
// E-stop; the tab bar stays usable.
class SpindleConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SpindleConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~SpindleConfigWidget() override;

    // Decimals shown in each column of the gear table.
    static constexpr int kGearDecimals[6] = {0, 0, 4, 4, 1, 1};

public Q_SLOTS:
    void spindleMaxSpeedChanged_SLOT(double rpm);
    void spindleGearMinRPMChanged_SLOT(int gear, double value);
    void spindleGearMaxRPMChanged_SLOT(int gear, double value);
    void spindleGearRatioChanged_SLOT(int gear, double value);
    void spindleGearFeedbackRatioChanged_SLOT(int gear, double value);
    void spindleGearAccChanged_SLOT(int gear, double value);
    void spindleGearDecelChanged_SLOT(int gear, double value);
    void spindleActualGearNrChanged_SLOT(int gear);
    void spindlePercStartChanged_SLOT(int percent);
    void spindlePercAlarmChanged_SLOT(int percent);
    void STMSpindleOnChanged_SLOT(SpindleReact react);
    void STMSpindleOffChanged_SLOT(bool on);
    void STMMistOnChanged_SLOT(bool on);
    void STMFloodOnChanged_SLOT(bool on);
    void STMCoolOffChanged_SLOT(bool on);
    void cellChanged_SLOT(int row, int column);
    void vertHeaderClicked_SLOT(int row);
    void spindleOnCBChanged_SLOT(int index);
    void spindleOffCBChanged_SLOT(bool on);
    void floodOnCBChanged_SLOT(bool on);
    void mistOnCBChanged_SLOT(bool on);
    void coolOffCBChanged_SLOT(bool on);

private:
    void buildForm();
    void bindIOEditors();
    void buildGearTable();
    void makeConnections();
    // Shows every value anew from the getters; sends nothing.
    void updateValues();
    void setGearCellValue(int column, int gear, double value, int decimals);
    bool engineAllowsGearEdits();
    DeviceDelegat *device() const;

    Engine *m_engine;
    QLineEdit *m_maxRpm = nullptr;
    QLineEdit *m_startSpeed = nullptr;
    QLineEdit *m_alarmSpeed = nullptr;
    QComboBox *m_spindleOn = nullptr;
    QCheckBox *m_floodOn = nullptr;
    QCheckBox *m_mistOn = nullptr;
    QCheckBox *m_spindleOff = nullptr;
    QCheckBox *m_coolOff = nullptr;
    QGroupBox *m_gears = nullptr;
    QTableWidget *m_table = nullptr;
    EnableWhenEstopWidget *m_generalTab = nullptr;
    EnableWhenEstopWidget *m_gearsTab = nullptr;
    QList<QTableWidgetItem *> m_cells;
};
