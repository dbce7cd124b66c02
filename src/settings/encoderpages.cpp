#include "settings/encoderpages.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/moduletypes.h"
#include "settings/settingsnumber.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

ModuleEncConfigWidget::ModuleEncConfigWidget(const ModuleDescriptor &module, int channel, QWidget *parent,
                                             Engine *engine)
    : EnableWhenEstopWidget(parent, engine), m_module(module), m_channel(channel)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ModuleEncConfigWidget"));
    resize(297, 40);
    setWindowTitle(tr("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(tr("PPR"), this);
    label->setObjectName(QStringLiteral("label"));
    m_ppr = new QLineEdit(this);
    m_ppr->setObjectName(QStringLiteral("pprLE"));
    layout->addWidget(label);
    layout->addWidget(m_ppr);

    DeviceDelegat *d = this->engine()->getDeviceDelegat();
    connect(d, &DeviceDelegat::encoderChannelConfigChanged_SIG, this,
            &ModuleEncConfigWidget::encoderChannelConfigChanged_SLOT);
    bindOperatorEdit(
            m_ppr,
            [this, d](const QString &t) {
                const auto v = parseSettingsInteger(t);
                if (!v)
                    return false;
                // The record as the device model holds it, with the new count only.
                ModEncChannelCfg cfg = d->getEncoderChannelConfig(m_module, m_channel);
                cfg.pulsesPerRev = *v;
                Q_EMIT d->setEncoderChannelConfig_SIG(cfg);
                return true;
            },
            [this, d] {
                showFieldText(m_ppr, QString::number(d->getEncoderChannelConfig(m_module, m_channel).pulsesPerRev));
            });
    encoderChannelConfigChanged_SLOT(d->getEncoderChannelConfig(m_module, m_channel));
}

void ModuleEncConfigWidget::encoderChannelConfigChanged_SLOT(const ModEncChannelCfg &cfg)
{
    if (cfg.module == m_module && cfg.channel == m_channel)
        showFieldText(m_ppr, QString::number(cfg.pulsesPerRev));
}

ModuleEncsConfigWidget::ModuleEncsConfigWidget(const ModuleDescriptor &module, int channelsCount, QWidget *parent,
                                               Engine *engine)
    : PageDialog(parent), m_tabs(new QTabWidget)
{
    for (int i = 0; i < channelsCount; ++i)
        m_tabs->addTab(new ModuleEncConfigWidget(module, i, this, engine), tr("Channel %1").arg(i));
    resize(700, 850);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    setWindowTitle(tr("General configuration"));
}
