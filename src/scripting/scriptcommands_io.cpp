// Script commands of the modules, the IO pins, ports and signals, the spindle and coolant and
// torch height control. Every named argument is compared exactly; a name that matches none is
// answered with the family's wrong-argument reply naming its position and kind.
#include "scripting/scriptcommands.h"

#include "config/descriptor.h"
#include "config/descriptorerror.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/iofunction.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"
#include "scripting/enginewrapper.h"
#include "scripting/scriptcommandargs.h"

#include <cmath>

namespace {

using Wrapper = EngineWrapper<Engine>;

QString wrongArgument(int position, const QString &expected)
{
    if (position <= 0)
        return QStringLiteral("commandExecuted: Wrong argument type, expected ") + expected;
    return QStringLiteral("commandExecuted: Wrong argument %1 type, expected ").arg(position) + expected;
}

// The module argument: the text up to its first ':' as a module text form.
bool toModule(const QString &field, ModuleDescriptor &module)
{
    const int colon = field.indexOf(QLatin1Char(':'));
    try {
        module = ModuleDescriptor(colon < 0 ? field : field.left(colon));
    } catch (const DescriptorError &) {
        return false;
    }
    return true;
}

bool toDirection(const QString &name, int &direction)
{
    if (name == QLatin1String("InputPort"))
        direction = InputPort;
    else if (name == QLatin1String("OutputPort"))
        direction = OutputPort;
    else
        return false;
    return true;
}

bool toModuleType(const QString &name, int &type)
{
    static const char *const names[] = {"IP", "IO", "MPG", "ENC", "TST", "DRV"};
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(names[i])) {
            type = i;
            return true;
        }
    }
    return false;
}

// The script's name of an IO function, or iofnNone for a name that is none.
IOFunctionId scriptIOFunction(const QString &name)
{
    const int index = scriptargs::ioFunctionNames().indexOf(name);
    return index < 0 ? iofnNone : static_cast<IOFunctionId>(index + 1);
}

QString valueText(const IOPinVal &value, bool asInteger)
{
    return asInteger ? QString::number(value.toInt()) : QString::number(double(value.toFloat()), 'f', 6);
}

} // namespace

const QStringList &scriptargs::ioFunctionNames()
{
    static const char *const raw[] = {
            "iofnEStop",
            "iofnHome",
            "iofnIndex",
            "iofnLimitP",
            "iofnLimitN",
            "iofnDriveFault",
            "iofnTrajTrig",
            "iofnProbe",
            "iofnThcUp",
            "iofnThcDown",
            "iofnThcTorchOnDig",
            "iofnThcTorchOnAnalog",
            "iofnThcAnalog",
            "iofnDriveEnable",
            "iofnDriveReset",
            "iofnTrajSyncOut",
            "iofnSpindleCw",
            "iofnSpindleCcw",
            "iofnSpindleAO",
            "iofnFlood",
            "iofnMist",
            "iofnHvEnable",
            "iofnPyFunctionRun",
            "iofnMPGEncPosition",
            "iofnMPGEncSpeed",
            "iofnMPGStatus",
            "iofnSpindleSpeed",
            "iofnExtRateOverrideEnable",
            "iofnExtRateOverrideRegulator",
            "iofnMPGAxisXSelect",
            "iofnMPGAxisYSelect",
            "iofnMPGAxisZSelect",
            "iofnMPGAxisASelect",
            "iofnMPGAxisBSelect",
            "iofnMPGAxisCSelect",
            "iofnMPGIncrementSelect_x1",
            "iofnMPGIncrementSelect_x10",
            "iofnMPGIncrementSelect_x100",
            "iofnLimitsOverride",
            "iofnSpindleFault",
            "iofnPSupplyFault",
            "iofnMPGInhibit",
            "iofnLaserAOut",
    };
    static_assert(sizeof(raw) / sizeof(raw[0]) == kIOFunctionCount - 1, "one name per IO function");
    static const QStringList names = [] {
        QStringList list;
        for (const char *name : raw)
            list << QLatin1String(name);
        return list;
    }();
    return names;
}

void addModuleCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("getModuleList"), [self](QString &, Wrapper &wrapper) {
        Engine *engine = wrapper.engine();
        DeviceDelegat *facade = engine->getDeviceDelegat();
        QStringList modules;
        if (facade) {
            for (const ModuleDescriptor &module : engine->getModuleList()) {
                if (facade->getModuleState(module) == smsActive)
                    modules << module.toString();
            }
        }
        self->reply(QStringLiteral("ok:") + modules.join(QLatin1Char(';')));
    });
    executor.addCommand(QStringLiteral("getModule"), [self](QString &rest, Wrapper &wrapper) {
        QString field;
        Wrapper::takeNextArgument(field, rest);
        int type = 0;
        if (!toModuleType(field, type)) {
            self->setReplyText(wrongArgument(1, QStringLiteral("ModuleType")));
            return;
        }
        Wrapper::takeNextArgument(field, rest);
        int index = 0;
        if (!scriptargs::readInt(field, &index)) {
            self->setReplyText(wrongArgument(2, QStringLiteral("int")));
            return;
        }
        self->reply(wrapper.getModule(type, index));
    });
}

void addIOPinCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    // direction, pin, module
    const auto pinRead = [self](bool analog) {
        return [self, analog](QString &rest, Wrapper &wrapper) {
            QString field;
            Wrapper::takeNextArgument(field, rest);
            int direction = 0;
            if (!toDirection(field, direction)) {
                self->setReplyText(wrongArgument(1, QStringLiteral("IOPortDir")));
                return;
            }
            Wrapper::takeNextArgument(field, rest);
            int pin = 0;
            if (!scriptargs::readInt(field, &pin)) {
                self->setReplyText(wrongArgument(2, QStringLiteral("int")));
                return;
            }
            ModuleDescriptor module;
            if (!toModule(rest, module)) {
                self->setReplyText(wrongArgument(3, QStringLiteral("Module")));
                return;
            }
            self->reply(analog ? wrapper.getAnalogIO(direction, pin, module)
                               : wrapper.getDigitalIO(direction, pin, module));
        };
    };
    executor.addCommand(QStringLiteral("getAnalogIO"), pinRead(true));
    executor.addCommand(QStringLiteral("getDigitalIO"), pinRead(false));

    // channel, module
    const auto encoderRead = [self](IOPortType type) {
        return [self, type](QString &rest, Wrapper &wrapper) {
            QString field;
            Wrapper::takeNextArgument(field, rest);
            int channel = 0;
            if (!scriptargs::readInt(field, &channel)) {
                self->setReplyText(wrongArgument(1, QStringLiteral("int")));
                return;
            }
            ModuleDescriptor module;
            if (!toModule(rest, module)) {
                self->setReplyText(wrongArgument(2, QStringLiteral("Module")));
                return;
            }
            IOPinVal value(int32_t(0));
            const EngineError::Code code = wrapper.engine()->getEncoderIOValue(module, type, channel, value);
            if (code != EngineError::NoError)
                self->reply(engineErrorText(code));
            else
                self->reply(QStringLiteral("ok:") + valueText(value, type == PositionPort));
        };
    };
    executor.addCommand(QStringLiteral("getEncoderIOAngle"), encoderRead(AnglePort));
    executor.addCommand(QStringLiteral("getEncoderIOPosition"), encoderRead(PositionPort));
    executor.addCommand(QStringLiteral("getEncoderIORPM"), encoderRead(VelocityPort));

    executor.addCommand(QStringLiteral("setAnalogIO"), [self](QString &rest, Wrapper &wrapper) {
        QString field;
        Wrapper::takeNextArgument(field, rest);
        int pin = 0;
        if (!scriptargs::readInt(field, &pin)) {
            self->setReplyText(wrongArgument(1, QStringLiteral("int")));
            return;
        }
        Wrapper::takeNextArgument(field, rest);
        bool ok = false;
        const double value = field.toDouble(&ok);
        if (!ok) {
            self->setReplyText(wrongArgument(2, QStringLiteral("float")));
            return;
        }
        ModuleDescriptor module;
        if (!toModule(rest, module)) {
            self->setReplyText(wrongArgument(3, QStringLiteral("Module")));
            return;
        }
        // A value that is not a finite single-precision number is refused by the adapter.
        self->reply(wrapper.setAnalogIO(pin, value, module, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("setDigitalIO"), [self](QString &rest, Wrapper &wrapper) {
        QString field;
        Wrapper::takeNextArgument(field, rest);
        int pin = 0;
        if (!scriptargs::readInt(field, &pin)) {
            self->setReplyText(wrongArgument(1, QStringLiteral("int")));
            return;
        }
        Wrapper::takeNextArgument(field, rest);
        bool on = false;
        if (field == QLatin1String("PinSet")) {
            on = true;
        } else if (field != QLatin1String("PinReset")) {
            self->setReplyText(wrongArgument(2, QStringLiteral("DIOPinVal")));
            return;
        }
        ModuleDescriptor module;
        if (!toModule(rest, module)) {
            self->setReplyText(wrongArgument(3, QStringLiteral("Module")));
            return;
        }
        self->reply(wrapper.setDigitalIO(pin, on, module, self->execFuncSource()));
    });
}

void addIOCountCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    // direction, module: the count of a digital or analog port, or its values
    const auto directional = [self](IOPortType type, bool list) {
        return [self, type, list](QString &rest, Wrapper &wrapper) {
            QString field;
            Wrapper::takeNextArgument(field, rest);
            int direction = 0;
            if (!toDirection(field, direction)) {
                self->setReplyText(wrongArgument(1, QStringLiteral("IOPortDir")));
                return;
            }
            ModuleDescriptor module;
            if (!toModule(rest, module)) {
                self->setReplyText(wrongArgument(2, QStringLiteral("Module")));
                return;
            }
            if (list) {
                self->reply(type == DigitalPort ? wrapper.getDigitalIOs(direction, module)
                                                : wrapper.getAnalogIOs(direction, module));
                return;
            }
            DeviceDelegat *facade = wrapper.engine()->getDeviceDelegat();
            const int count
                    = facade ? facade->getIOPortPinsNr(IOPortDescriptor(module, type, IOPortDir(direction))) : 0;
            self->reply(QStringLiteral("ok:") + QString::number(count));
        };
    };
    // module only: an encoder input port
    const auto encoder = [self](IOPortType type, bool list) {
        return [self, type, list](QString &rest, Wrapper &wrapper) {
            ModuleDescriptor module;
            if (!toModule(rest, module)) {
                self->setReplyText(wrongArgument(0, QStringLiteral("Module")));
                return;
            }
            if (list) {
                if (type == PositionPort)
                    self->reply(wrapper.getEncoderIOPositions(module));
                else if (type == VelocityPort)
                    self->reply(wrapper.getEncoderIOVelocities(module));
                else
                    self->reply(wrapper.getEncoderIOAngles(module));
                return;
            }
            DeviceDelegat *facade = wrapper.engine()->getDeviceDelegat();
            const int count = facade ? facade->getIOPortPinsNr(IOPortDescriptor(module, type, InputPort)) : 0;
            self->reply(QStringLiteral("ok:") + QString::number(count));
        };
    };
    executor.addCommand(QStringLiteral("getDigitalIOCount"), directional(DigitalPort, false));
    executor.addCommand(QStringLiteral("getAnalogIOCount"), directional(AnalogPort, false));
    executor.addCommand(QStringLiteral("getEncoderIOPositionCount"), encoder(PositionPort, false));
    executor.addCommand(QStringLiteral("getEncoderIOVelocityCount"), encoder(VelocityPort, false));
    executor.addCommand(QStringLiteral("getEncoderIOAngleCount"), encoder(AnglePort, false));
    executor.addCommand(QStringLiteral("getDigitalIOs"), directional(DigitalPort, true));
    executor.addCommand(QStringLiteral("getAnalogIOs"), directional(AnalogPort, true));
    executor.addCommand(QStringLiteral("getEncoderIOPositions"), encoder(PositionPort, true));
    executor.addCommand(QStringLiteral("getEncoderIOVelocities"), encoder(VelocityPort, true));
    executor.addCommand(QStringLiteral("getEncoderIOAngles"), encoder(AnglePort, true));
}

void addIOSignalCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    using Getter = QString (Wrapper::*)(IOFunctionId, int) const;
    const auto signalRead = [self](Getter getter) {
        return [self, getter](QString &rest, Wrapper &wrapper) {
            QString field;
            Wrapper::takeNextArgument(field, rest);
            const IOFunctionId function = scriptIOFunction(field);
            if (function == iofnNone) {
                self->setReplyText(wrongArgument(1, QStringLiteral("IOFunctionId")));
                return;
            }
            Wrapper::takeNextArgument(field, rest);
            int index = 0;
            if (!scriptargs::readInt(field, &index)) {
                self->setReplyText(wrongArgument(2, QStringLiteral("int")));
                return;
            }
            self->reply((wrapper.*getter)(function, index));
        };
    };
    executor.addCommand(QStringLiteral("getAnalogIOSignalValue"), signalRead(&Wrapper::getAnalogIOSignalValue));
    executor.addCommand(QStringLiteral("getDigitalIOSignalValue"), signalRead(&Wrapper::getDigitalIOSignalValue));
    executor.addCommand(QStringLiteral("getAngleIOSignalValue"), signalRead(&Wrapper::getAngleIOSignalValue));
    executor.addCommand(QStringLiteral("getPositionIOSignalValue"), signalRead(&Wrapper::getPositionIOSignalValue));
    executor.addCommand(QStringLiteral("getVelocityIOSignalValue"), signalRead(&Wrapper::getVelocityIOSignalValue));
}

void addSpindleCoolantCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("getSpindleSpeed"), [self](QString &, Wrapper &wrapper) {
        Params *params = wrapper.engine()->getParams();
        self->reply(QStringLiteral("ok:") + QString::number(params ? params->getSpindleSpeed() : 0.0, 'f', 6));
    });
    executor.addCommand(QStringLiteral("setSpindleSpeed"), [self](QString &rest, Wrapper &wrapper) {
        double speed = 0.0;
        if (!scriptargs::readReal(rest, &speed)) {
            self->reply(QStringLiteral(" Wrong argument type, expected float"));
            return;
        }
        self->reply(wrapper.setSpindleSpeed(speed, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("getSpindleState"), [self](QString &, Wrapper &wrapper) {
        DeviceDelegat *facade = wrapper.engine()->getDeviceDelegat();
        const int state = facade ? facade->getSpindleState() : 0;
        self->reply(state == 1   ? QStringLiteral("ok:CW_ON")
                    : state == 2 ? QStringLiteral("ok:CCW_ON")
                                 : QStringLiteral("ok:OFF"));
    });
    executor.addCommand(QStringLiteral("setSpindleState"), [self](QString &rest, Wrapper &wrapper) {
        int state = 0;
        if (rest == QLatin1String("OFF")) {
            state = SpindleStateOff;
        } else if (rest == QLatin1String("CW_ON")) {
            state = SpindleStateCw;
        } else if (rest == QLatin1String("CCW_ON")) {
            state = SpindleStateCcw;
        } else {
            self->reply(QStringLiteral(" Wrong argument type, expected SpindleState"));
            return;
        }
        self->reply(wrapper.setSpindleState(state, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("waitForSpindleSetSpeed"), [self](QString &rest, Wrapper &wrapper) {
        int seconds = 0;
        if (!scriptargs::readInt(rest, &seconds)) {
            self->reply(QStringLiteral(" Wrong argument type, expected int"));
            return;
        }
        self->reply(wrapper.waitForSpindleSetSpeed(seconds, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("getSpindleToolNumber"), [self](QString &, Wrapper &wrapper) {
        Params *params = wrapper.engine()->getParams();
        self->reply(QStringLiteral("ok:") + QString::number(params ? params->getSpindleToolNr() : 0));
    });
    executor.addCommand(QStringLiteral("setSpindleToolNumber"), [self](QString &rest, Wrapper &wrapper) {
        int tool = 0;
        if (!scriptargs::readInt(rest, &tool)) {
            self->reply(QStringLiteral(" Wrong argument type, expected int"));
            return;
        }
        Params *params = wrapper.engine()->getParams();
        const bool written = params && tool >= 0 && tool <= 255 && params->setSpindleToolNr(tool);
        self->reply(written ? QStringLiteral("ok") : QStringLiteral("Spindle tool nr not set. Wrong tool number."));
    });
    const auto coolantRead = [self](bool flood) {
        return [self, flood](QString &, Wrapper &wrapper) {
            DeviceDelegat *facade = wrapper.engine()->getDeviceDelegat();
            const bool on = facade && (flood ? facade->isFloodOn() : facade->isMistOn());
            self->reply(on ? QStringLiteral("ok:ON") : QStringLiteral("ok:OFF"));
        };
    };
    const auto coolantWrite = [self](bool flood) {
        return [self, flood](QString &rest, Wrapper &wrapper) {
            bool on = false;
            if (rest == QLatin1String("ON")) {
                on = true;
            } else if (rest != QLatin1String("OFF")) {
                self->reply(flood ? QStringLiteral(" Wrong argument type, expected FloodState")
                                  : QStringLiteral(" Wrong argument type, expected MistState"));
                return;
            }
            self->reply(flood ? wrapper.setFloodState(on, self->execFuncSource())
                              : wrapper.setMistState(on, self->execFuncSource()));
        };
    };
    executor.addCommand(QStringLiteral("getFloodState"), coolantRead(true));
    executor.addCommand(QStringLiteral("getMistState"), coolantRead(false));
    executor.addCommand(QStringLiteral("setFloodState"), coolantWrite(true));
    executor.addCommand(QStringLiteral("setMistState"), coolantWrite(false));
}

void addThcCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("setThcState"), [self](QString &rest, Wrapper &wrapper) {
        ThcState state = ThcState::Off;
        if (rest == QLatin1String("On")) {
            state = ThcState::On;
        } else if (rest != QLatin1String("Off")) {
            self->reply(QStringLiteral(" Wrong argument type, expected ThcState"));
            return;
        }
        self->reply(wrapper.setThcState(state, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("getThcState"), [self](QString &, Wrapper &wrapper) {
        self->reply(wrapper.engine()->isThcOn() ? QStringLiteral("ok:On") : QStringLiteral("ok:Off"));
    });
}
