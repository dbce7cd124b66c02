#include "scripting/scriptcommandargs.h"
#include "scripting/scriptcommands.h"

#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"

#include <cmath>

// The machine-state, motion and jog command families. Arguments are read in order; the first
// that fails decides the whole reply and nothing is sent to the engine then. A name that is not
// one of the family's names is a wrong argument like an unreadable number, and NaN or an
// infinity never passes as a number.

namespace {

using Wrapper = EngineWrapper<Engine>;

QString wrongArgument(int position, const char *expected)
{
    if (position <= 0)
        return QStringLiteral("commandExecuted: Wrong argument type, expected ") + QLatin1String(expected);
    return QStringLiteral("commandExecuted: Wrong argument %1 type, expected ").arg(position) + QLatin1String(expected);
}

int axisOfName(const QString &name)
{
    static const QStringList names = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                      QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    return names.indexOf(name);
}

// 0 Machine, 1 Program, -1 neither.
int coordModeOfName(const QString &name)
{
    if (name == QLatin1String("Machine"))
        return 0;
    if (name == QLatin1String("Program"))
        return 1;
    return -1;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("ok:True") : QStringLiteral("ok:False");
}

QString fixed6(double value)
{
    return QString::number(value, 'f', 6);
}

QString takeArgument(QString &rest)
{
    QString argument;
    Wrapper::takeNextArgument(argument, rest);
    return argument;
}

} // namespace

void addMachineStateCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("getState"), [self](QString &, Wrapper &wrapper) {
        self->reply(QStringLiteral("ok:") + engineStateName(wrapper.engine()->getScriptVisibleState()));
    });
    executor.addCommand(QStringLiteral("isConnected"), [self](QString &, Wrapper &wrapper) {
        self->reply(boolText(wrapper.engine()->isConnected()));
    });
    executor.addCommand(QStringLiteral("getProfileName"),
                        [self](QString &, Wrapper &) { self->reply(QStringLiteral("ok:") + currentProfileName()); });
    executor.addCommand(QStringLiteral("enableMachine"), [self](QString &rest, Wrapper &wrapper) {
        const bool enable = rest == QLatin1String("True");
        self->reply(engineErrorText(wrapper.enableMachine(enable, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("executeHoming"), [self](QString &, Wrapper &wrapper) {
        self->reply(wrapper.executeHoming(self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("executeAxisHoming"), [self](QString &rest, Wrapper &wrapper) {
        const int axis = axisOfName(rest);
        if (axis < 0) {
            self->setReplyText(wrongArgument(0, "Axis"));
            return;
        }
        self->reply(wrapper.executeAxisHoming(axis, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("setSoftLimitsState"), [self](QString &rest, Wrapper &wrapper) {
        const int axis = axisOfName(takeArgument(rest));
        if (axis < 0) {
            self->setReplyText(wrongArgument(1, "Axis"));
            return;
        }
        const bool on = rest == QLatin1String("True");
        DeviceDelegat *device = wrapper.engine()->getDeviceDelegat();
        if (device)
            Q_EMIT device->setAxisPosLimitsEnable_SIG(axis, on);
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("getSoftLimitsState"), [self](QString &rest, Wrapper &wrapper) {
        const int axis = axisOfName(rest);
        if (axis < 0) {
            self->setReplyText(wrongArgument(0, "Axis"));
            return;
        }
        DeviceDelegat *device = wrapper.engine()->getDeviceDelegat();
        self->reply(boolText(device && device->getAxisPosLimitEnable(axis)));
    });
    executor.addCommand(QStringLiteral("getSoftLimitValue"), [self](QString &rest, Wrapper &wrapper) {
        const QString direction = takeArgument(rest);
        if (direction != QLatin1String("Positive") && direction != QLatin1String("Negative")) {
            self->setReplyText(wrongArgument(1, "Direction"));
            return;
        }
        const int axis = axisOfName(takeArgument(rest));
        if (axis < 0) {
            self->setReplyText(wrongArgument(2, "Axis"));
            return;
        }
        DeviceDelegat *device = wrapper.engine()->getDeviceDelegat();
        double limit = 0.0;
        if (device)
            limit = direction == QLatin1String("Positive") ? device->getAxisPosLimitPlus(axis)
                                                           : device->getAxisPosLimitMinus(axis);
        self->reply(QStringLiteral("ok:") + fixed6(axisRadToDeg(axis, limit)));
    });
    executor.addCommand(QStringLiteral("setTangentialAxisEnable"), [self](QString &rest, Wrapper &wrapper) {
        const bool enable = rest == QLatin1String("True");
        Engine *engine = wrapper.engine();
        if (enable) {
            switch (engine->canEnableTangentialAxis()) {
            case 1:
                self->reply(QStringLiteral("Set Axis A as rotary axis first."));
                return;
            case 2:
                self->reply(QStringLiteral("Enable Axis A first."));
                return;
            case 3:
                self->reply(QStringLiteral("Lift-up Angle has to be greater than 180 - CV Stop Angle"));
                return;
            default:
                break;
            }
        }
        Q_EMIT engine->enableRotAxis_SIG(enable);
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("getTangentialAxisEnable"), [self](QString &, Wrapper &wrapper) {
        self->reply(boolText(wrapper.engine()->isTangentialAxisEnabled()));
    });
}

void addMotionCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("moveAxisIncremental"), [self](QString &rest, Wrapper &wrapper) {
        const int axis = axisOfName(takeArgument(rest));
        if (axis < 0) {
            self->setReplyText(wrongArgument(1, "Axis"));
            return;
        }
        double distance = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &distance)) {
            self->setReplyText(wrongArgument(2, "float"));
            return;
        }
        double velocity = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &velocity)) {
            self->setReplyText(wrongArgument(3, "float"));
            return;
        }
        self->reply(wrapper.moveAxisIncremental(axis, distance, velocity, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("moveToPosition"), [self](QString &rest, Wrapper &wrapper) {
        const int mode = coordModeOfName(takeArgument(rest));
        if (mode < 0) {
            self->setReplyText(wrongArgument(1, "CoordMode"));
            return;
        }
        QVector<double> position;
        if (!scriptargs::readSix(takeArgument(rest), &position)) {
            self->setReplyText(wrongArgument(2, "List<float>(6)"));
            return;
        }
        double velocity = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &velocity)) {
            self->setReplyText(wrongArgument(3, "float"));
            return;
        }
        self->reply(wrapper.moveToPosition(mode == 1, position, velocity, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("parallelMoveToPosition"), [self](QString &rest, Wrapper &wrapper) {
        const int mode = coordModeOfName(takeArgument(rest));
        if (mode < 0) {
            self->setReplyText(wrongArgument(1, "CoordMode"));
            return;
        }
        const int axis = axisOfName(takeArgument(rest));
        if (axis < 0) {
            self->setReplyText(wrongArgument(2, "Axis"));
            return;
        }
        double position = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &position)) {
            self->setReplyText(wrongArgument(3, "float"));
            return;
        }
        double velocity = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &velocity)) {
            self->setReplyText(wrongArgument(4, "float"));
            return;
        }
        position = axisDegToRad(axis, position);
        velocity = axisDegToRad(axis, velocity);
        if (mode == 1) {
            Params *params = wrapper.engine()->getParams();
            if (params) {
                Vector6 prog;
                prog.at(axis) = position;
                position = params->progToRef(prog).value(axis);
            }
        }
        self->reply(wrapper.executeParallelMove(axis, position, velocity / 60.0, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("executeProbing"), [self](QString &rest, Wrapper &wrapper) {
        const int mode = coordModeOfName(takeArgument(rest));
        if (mode < 0) {
            self->setReplyText(wrongArgument(1, "CoordMode"));
            return;
        }
        QVector<double> position;
        if (!scriptargs::readSix(takeArgument(rest), &position)) {
            self->setReplyText(wrongArgument(2, "List<float>(6)"));
            return;
        }
        int probe = 0;
        if (!scriptargs::readInt(takeArgument(rest), &probe)) {
            self->setReplyText(wrongArgument(3, "int"));
            return;
        }
        double velocity = 0.0;
        if (!scriptargs::readReal(takeArgument(rest), &velocity)) {
            self->setReplyText(wrongArgument(4, "float"));
            return;
        }
        self->reply(wrapper.executeProbing(mode == 1, position, probe, velocity, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("waitForZeroVelocity"), [self](QString &rest, Wrapper &wrapper) {
        double timeout = 0.0;
        if (!scriptargs::readReal(rest, &timeout)) {
            self->setReplyText(wrongArgument(0, "float"));
            return;
        }
        self->reply(wrapper.waitForZeroVelocity(timeout, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("getCurrentXYZVelocity"), [self](QString &, Wrapper &wrapper) {
        self->reply(QStringLiteral("ok:") + fixed6(wrapper.engine()->getCurrentXYZVelocity() * 60.0));
    });
}

void addJogCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("setJogSpeed"), [self](QString &rest, Wrapper &wrapper) {
        double speed = 0.0;
        if (!scriptargs::readReal(rest, &speed)) {
            self->setReplyText(wrongArgument(0, "float"));
            return;
        }
        if (speed < 0.0 || speed > 100.0) {
            self->reply(engineErrorText(EngineError::InputOutOfRange));
            return;
        }
        self->reply(engineErrorText(wrapper.setJogSpeed(float(speed), self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("getJogSpeed"), [self](QString &, Wrapper &wrapper) {
        self->reply(QStringLiteral("ok:") + fixed6(double(wrapper.engine()->getJogSpeed())));
    });
    executor.addCommand(QStringLiteral("setJogStep"), [self](QString &rest, Wrapper &wrapper) {
        double step = 0.0;
        if (!scriptargs::readReal(rest, &step)) {
            self->setReplyText(wrongArgument(0, "float"));
            return;
        }
        if (step < 1e-10) {
            self->reply(engineErrorText(EngineError::InputOutOfRange));
            return;
        }
        self->reply(engineErrorText(wrapper.setJogStep(float(step), self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("getJogStep"), [self](QString &, Wrapper &wrapper) {
        self->reply(QStringLiteral("ok:") + fixed6(double(wrapper.engine()->getJogStep())));
    });
    executor.addCommand(QStringLiteral("setJogMode"), [self](QString &rest, Wrapper &wrapper) {
        int mode = -1;
        if (rest == QLatin1String("Continous"))
            mode = 0;
        else if (rest == QLatin1String("Step"))
            mode = 1;
        if (mode < 0) {
            self->setReplyText(wrongArgument(0, "JogMode"));
            return;
        }
        self->reply(engineErrorText(wrapper.setJogMode(mode, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("getJogMode"), [self](QString &, Wrapper &wrapper) {
        const int mode = wrapper.engine()->getJogMode();
        self->reply(QStringLiteral("ok:")
                    + (mode == 0   ? QStringLiteral("Continous")
                       : mode == 1 ? QStringLiteral("Step")
                                   : QString()));
    });
}
