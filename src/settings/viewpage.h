#pragma once

#include "settings/enginestatewidgets.h"

class QCheckBox;
class QLineEdit;

// The display settings the engine's configuration keeps: the velocity graph's maximum, the Z
// range of the height colouring and the forced dark scheme. Editable only in E-stop.
class ViewConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit ViewConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

private Q_SLOTS:
    void maxGraphVelocityChanged_SLOT(double value);
    void zPointColorMinChanged_SLOT(double value);
    void zPointColorMaxChanged_SLOT(double value);

private:
    QLineEdit *m_graphMax;
    QLineEdit *m_zMin;
    QLineEdit *m_zMax;
    QCheckBox *m_dark;
};
