/*
 * Creates the spindle and coolant output signals and writes their values to the bound pins. Both
 * controllers give their signals one shared owner descriptor and register them in the signal map
 * at construction. Later writes go back through the map by descriptor, so a signal without a pin
 * simply receives nothing. The map keeps plain pointers to the signals, which have their
 * controller as QObject parent.
 */
#include "simulator/zerbinoutputs.h"

#include "machine/iosignal.h"
#include "simulator/zerbiniosignalmap.h"

namespace {

IOSignal *makeOutput(const char *name, IOFunctionId fn, IOPortType type, const std::shared_ptr<const Descriptor> &owner,
                     ZerbinIOSignalMap *map, QObject *parent)
{
    // Index 0 and the shared owner complete the descriptor, which is the key setOutputs() later
    // finds the signal by.
    auto *s = new IOSignal(QString::fromLatin1(name), IOSignalDescriptor(fn, 0, owner), type, OutputPort, 0, parent);
    if (map)
        map->addSignal(s);
    return s;
}

} // namespace

ZerbinSpindleController::ZerbinSpindleController(ZerbinIOSignalMap *signalMap)
    : m_owner(std::make_shared<const SpindleDescriptor>()), m_map(signalMap)
{
    m_cw = makeOutput("spindleCwIOSignal", iofnSpindleCw, DigitalPort, m_owner, m_map, this);
    m_ccw = makeOutput("spindleCcwIOSignal", iofnSpindleCcw, DigitalPort, m_owner, m_map, this);
    m_analog = makeOutput("spindleAOSignal", iofnSpindleAO, AnalogPort, m_owner, m_map, this);
}

ZerbinSpindleController::~ZerbinSpindleController() = default;

void ZerbinSpindleController::setOutputs(int cw, int ccw, int analog)
{
    // Without a map the signals were registered nowhere, so no pin can be reached.
    if (!m_map)
        return;
    m_map->setSignalValue(m_cw->getDescriptor(), cw);
    m_map->setSignalValue(m_ccw->getDescriptor(), ccw);
    m_map->setSignalValue(m_analog->getDescriptor(), analog);
}

ZerbinCoolantController::ZerbinCoolantController(ZerbinIOSignalMap *signalMap)
    : m_owner(std::make_shared<const CoolantDescriptor>()), m_map(signalMap)
{
    m_flood = makeOutput("floodIOSignal", iofnFlood, DigitalPort, m_owner, m_map, this);
    m_mist = makeOutput("mistIOSignal", iofnMist, DigitalPort, m_owner, m_map, this);
}

ZerbinCoolantController::~ZerbinCoolantController() = default;

void ZerbinCoolantController::setOutputs(int flood, int mist)
{
    if (!m_map)
        return;
    m_map->setSignalValue(m_flood->getDescriptor(), flood);
    m_map->setSignalValue(m_mist->getDescriptor(), mist);
}
