#include "settings/simulatorpage.h"

#include "engine/engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

SimulatorConfigWidget::SimulatorConfigWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("SimulatorConfigWidget"));
    resize(400, 300);
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout_2"));
    m_enable = new QCheckBox(this);
    m_enable->setObjectName(QStringLiteral("enable"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("type"));
    m_type->addItems({QStringLiteral("IP-K"), QStringLiteral("IP-R"), QStringLiteral("IP-W")});
    auto *l1 = new QLabel(tr("Enable"), this);
    l1->setObjectName(QStringLiteral("label"));
    auto *l2 = new QLabel(tr("Zerbin"), this);
    l2->setObjectName(QStringLiteral("label_2"));
    form->addRow(l1, m_enable);
    form->addRow(l2, m_type);

    connect(m_engine, &Engine::simulatorEnableChanged_SIG, this, &SimulatorConfigWidget::simulatorEnableChanged_SLOT);
    connect(m_engine, &Engine::simulatorTypeChanged_SIG, this, &SimulatorConfigWidget::simulatorTypeChanged_SLOT);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SimulatorConfigWidget::cbTypeChanged_SLOT);
    connect(m_enable, &QCheckBox::clicked, this, &SimulatorConfigWidget::cbEnableChanged_SLOT);

    simulatorEnableChanged_SLOT(m_engine->isSimulatorEnabled());
    simulatorTypeChanged_SLOT(m_engine->getSimulatorType());
}

void SimulatorConfigWidget::cbEnableChanged_SLOT()
{
    Q_EMIT m_engine->setSimulatorEnable_SIG(m_enable->isChecked());
}

void SimulatorConfigWidget::cbTypeChanged_SLOT(int index)
{
    const ZerbinType type = index == 0 ? zrbIPK : index == 1 ? zrbIPR : zrbIPW;
    Q_EMIT m_engine->setSimulatorType_SIG(type);
}

void SimulatorConfigWidget::simulatorEnableChanged_SLOT(bool enable)
{
    const bool wasBlocked = m_enable->blockSignals(true);
    m_enable->setChecked(enable);
    m_enable->blockSignals(wasBlocked);
}

void SimulatorConfigWidget::simulatorTypeChanged_SLOT(ZerbinType type)
{
    const bool wasBlocked = m_type->blockSignals(true);
    m_type->setCurrentIndex(type == zrbIPK ? 0 : type == zrbIPR ? 1 : 2);
    m_type->blockSignals(wasBlocked);
}
