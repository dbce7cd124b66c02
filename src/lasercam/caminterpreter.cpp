#include "lasercam/caminterpreter.h"

#include "config/configlist.h"
#include "segments/pathsegment.h"

CamInterpreter::CamInterpreter(QList<QSharedPointer<PathSegment>> *segments, QStringList *programText, QObject *parent)
    : QObjectConf(parent), m_segments(segments), m_programText(programText)
{
    setDefaultConfigName();
    setObjectName(m_configName);
}

CamInterpreter::~CamInterpreter() = default;

void CamInterpreter::setDefaultConfigName()
{
    m_configName = QStringLiteral("camInterpreter");
}

void CamInterpreter::clear()
{
    if (m_segments)
        m_segments->clear();
    if (m_programText)
        m_programText->clear();
    m_minPosition = Vector6();
    m_maxPosition = Vector6();
}

bool CamInterpreter::loadCamFile()
{
    m_abort = false;
    clear();
    return false;
}

void CamInterpreter::stop()
{
    m_abort = true;
}

ConfigList *CamInterpreter::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(
            new ConfigList(QStringLiteral("reverse"), m_reverse ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

void CamInterpreter::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    if (ConfigList *grind = node->findChild(QStringLiteral("grindRad"))) {
        bool ok = false;
        const double v = grind->getValue().toDouble(&ok);
        if (ok)
            m_grindRad = v;
    }
    if (ConfigList *reverse = node->findChild(QStringLiteral("reverse")))
        m_reverse = reverse->getValue() == QLatin1String("true");
}
