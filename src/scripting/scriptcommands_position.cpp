// Script commands of positions, work offsets, machine parameters and the tool table. None waits
// for the engine: each reads or writes the parameter store, whose own lock makes that safe from
// the command's pool thread. Angular axes travel in degrees; the store keeps radians.
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"
#include "scripting/scriptcommandargs.h"
#include "scripting/scriptcommands.h"

namespace {

using W = EngineWrapper<Engine>;

QString argumentError(int position, const char *expected)
{
    if (position == 0)
        return QStringLiteral("commandExecuted: Wrong argument type, expected ") + QLatin1String(expected);
    return QStringLiteral("commandExecuted: Wrong argument %1 type, expected ").arg(position) + QLatin1String(expected);
}

QString fixed(double value)
{
    return QString::number(value, 'f', 6);
}

// Store values of the six axes as a script sees them: degrees, folded by the display mode.
QString scriptValues(const Vector6 &values)
{
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts << fixed(wrapRotaryAxisPosition(i, axisRadToDeg(i, values.value(i)), true));
    return texts.join(QLatin1Char(';'));
}

Vector6 storeValues(const QList<double> &values)
{
    Vector6 v(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 6 && i < values.size(); ++i)
        v.at(i) = axisDegToRad(i, values.at(i));
    return v;
}

// Runs `body` with the engine's parameter store, or answers that there is none (the engine has
// been stopped).
template<class Body>
void withParams(CommandExecutor *self, W &w, Body body)
{
    Params *params = w.engine()->getParams();
    if (!params) {
        self->reply(engineErrorText(EngineError::OtherFailure));
        return;
    }
    body(params);
}

void addPositionCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    const struct
    {
        const char *order;
        bool probing;
    } positionReads[] = {{"getPosition", false}, {"getProbingPosition", true}};
    for (const auto &read : positionReads) {
        const bool probing = read.probing;
        executor.addCommand(QLatin1String(read.order), [self, probing](QString &rest, W &w) {
            const bool machine = rest == QLatin1String("Machine");
            if (!machine && rest != QLatin1String("Program")) {
                self->setReplyText(argumentError(0, "CoordMode"));
                return;
            }
            withParams(self, w, [&](Params *p) {
                const Vector6 v = probing ? (machine ? p->getProbeAbsPos() : p->getProbeProgPos())
                                          : (machine ? p->getRefPosition() : p->getProgPosition());
                self->reply(QStringLiteral("ok:") + scriptValues(v));
            });
        });
    }
    executor.addCommand(QStringLiteral("getWorkOffset"), [self](QString &rest, W &w) {
        int n = 0;
        if (!scriptargs::readInt(rest, &n)) {
            self->setReplyText(argumentError(0, "int"));
            return;
        }
        self->reply(w.getWorkOffset(n));
    });
    executor.addCommand(QStringLiteral("getCurrentWorkOffset"), [self](QString &, W &w) {
        withParams(self, w, [&](Params *p) { self->reply(w.getWorkOffset(p->getWorkOffsetNr())); });
    });
    executor.addCommand(QStringLiteral("getWorkOffsetNumber"), [self](QString &, W &w) {
        withParams(self, w,
                   [&](Params *p) { self->reply(QStringLiteral("ok:") + QString::number(p->getWorkOffsetNr())); });
    });
    executor.addCommand(QStringLiteral("setWorkOffsetNumber"), [self](QString &rest, W &w) {
        int n = 0;
        if (!scriptargs::readInt(rest, &n)) {
            self->setReplyText(argumentError(0, "int"));
            return;
        }
        withParams(self, w, [&](Params *p) {
            self->reply(p->setWorkOffsetNr(n) ? QStringLiteral("ok") : QStringLiteral("Wrong work offset index"));
        });
    });
    executor.addCommand(QStringLiteral("setWorkOffset"), [self](QString &rest, W &w) {
        QString first;
        W::takeNextArgument(first, rest);
        int n = 0;
        if (!scriptargs::readInt(first, &n)) {
            self->setReplyText(argumentError(1, "int"));
            return;
        }
        QString second;
        W::takeNextArgument(second, rest);
        QList<double> values;
        if (!scriptargs::readSix(second, &values)) {
            self->setReplyText(argumentError(2, "List<float>(6)"));
            return;
        }
        self->reply(w.setWorkOffset(n, values));
    });
    executor.addCommand(QStringLiteral("setCurrentWorkOffset"), [self](QString &rest, W &w) {
        QList<double> values;
        if (!scriptargs::readSix(rest, &values)) {
            self->setReplyText(argumentError(0, "List<float>(6)"));
            return;
        }
        withParams(self, w, [&](Params *p) { self->reply(w.setWorkOffset(p->getWorkOffsetNr(), values)); });
    });
    executor.addCommand(QStringLiteral("setAxisProgPosition"), [self](QString &rest, W &w) {
        QString name;
        W::takeNextArgument(name, rest);
        const int axis = scriptargs::axisIndex(name);
        if (axis < 0) {
            self->setReplyText(argumentError(1, "Axis"));
            return;
        }
        QString valueText;
        W::takeNextArgument(valueText, rest);
        double value = 0.0;
        if (!scriptargs::readReal(valueText, &value)) {
            self->setReplyText(argumentError(2, "float"));
            return;
        }
        withParams(self, w, [&](Params *p) {
            Vector6 offset = p->getWorkOffset();
            offset.at(axis) = p->getWorkOffsetNeededToReceiveProgPos(axis, axisDegToRad(axis, value), false);
            self->reply(p->setOffsetBase(p->getWorkOffsetNr(), offset)
                                ? QStringLiteral("ok")
                                : QStringLiteral("Failed: can't set program position for this axis."));
        });
    });
    executor.addCommand(QStringLiteral("getMachineParam"), [self](QString &rest, W &w) {
        int nr = 0;
        if (!scriptargs::readInt(rest, &nr)) {
            self->setReplyText(argumentError(0, "int"));
            return;
        }
        withParams(self, w, [&](Params *p) { self->reply(QStringLiteral("ok:") + fixed(p->getParamValue(nr))); });
    });
    executor.addCommand(QStringLiteral("setMachineParam"), [self](QString &rest, W &w) {
        QString first;
        W::takeNextArgument(first, rest);
        int nr = 0;
        if (!scriptargs::readInt(first, &nr)) {
            self->setReplyText(argumentError(1, "int"));
            return;
        }
        QString second;
        W::takeNextArgument(second, rest);
        double value = 0.0;
        if (!scriptargs::readReal(second, &value)) {
            self->setReplyText(argumentError(2, "float"));
            return;
        }
        withParams(self, w, [&](Params *p) {
            self->reply(p->setParam(nr, value) ? QStringLiteral("ok")
                                               : QStringLiteral("Failed: could not set machine parameter"));
        });
    });
}

const QString kWrongTool = QStringLiteral("Wrong tool number");
const QString kWrongWear
        = QStringLiteral("Wrong tool number or wear offset value out of range (+/- 0.5mm or +/- 0.02'')");

// Reads "tool:value" of the two-argument tool setters; false when it answered an argument error.
bool readToolAndValue(CommandExecutor *self, QString &rest, int *tool, double *value)
{
    QString first;
    W::takeNextArgument(first, rest);
    if (!scriptargs::readInt(first, tool)) {
        self->setReplyText(argumentError(1, "int"));
        return false;
    }
    QString second;
    W::takeNextArgument(second, rest);
    if (!scriptargs::readReal(second, value)) {
        self->setReplyText(argumentError(2, "float"));
        return false;
    }
    return true;
}

void addToolCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("getSelectedToolNumber"), [self](QString &, W &w) {
        withParams(self, w,
                   [&](Params *p) { self->reply(QStringLiteral("ok:") + QString::number(p->getSelectedToolNr())); });
    });
    executor.addCommand(QStringLiteral("getToolOffsetNumber"), [self](QString &, W &w) {
        withParams(self, w,
                   [&](Params *p) { self->reply(QStringLiteral("ok:") + QString::number(p->getToolNrOffset())); });
    });
    executor.addCommand(QStringLiteral("setSelectedToolNumber"), [self](QString &rest, W &w) {
        int n = 0;
        if (!scriptargs::readInt(rest, &n)) {
            self->setReplyText(argumentError(0, "int"));
            return;
        }
        withParams(self, w, [&](Params *p) {
            self->reply(n >= 0 && p->setSelectedToolNr_SLOT(n) ? QStringLiteral("ok") : kWrongTool);
        });
    });
    executor.addCommand(QStringLiteral("setToolOffsetNumber"), [self](QString &rest, W &w) {
        int n = 0;
        if (!scriptargs::readInt(rest, &n)) {
            self->setReplyText(argumentError(0, "int"));
            return;
        }
        withParams(self, w, [&](Params *p) {
            self->reply(n >= 0 && p->setToolNrOffset(n) ? QStringLiteral("ok")
                                                        : QStringLiteral("Tool nr offset not set. Wrong tool number."));
        });
    });

    // One-value reads of one tool: the store's read with its validity flag, in script units.
    using ToolRead = std::function<QString(Params *, int, bool *)>;
    const QList<QPair<QString, ToolRead>> reads = {
            {QStringLiteral("getToolDiameter"),
             [](Params *p, int t, bool *ok) {
                 return fixed(p->getToolDiameter(t, ok));
             }},
            {QStringLiteral("getToolDiameterWear"),
             [](Params *p, int t, bool *ok) {
                 return fixed(p->getToolDiameterWear(t, ok));
             }},
            {QStringLiteral("getToolLength"),
             [](Params *p, int t, bool *ok) {
                 return fixed(wrapRotaryAxisPosition(2, axisRadToDeg(2, p->getToolAxisOffset(2, t, ok)), true));
             }},
            {QStringLiteral("getToolOffset"),
             [](Params *p, int t, bool *ok) {
                 return scriptValues(p->getToolOffset(t, ok));
             }},
            {QStringLiteral("getToolWearOffset"),
             [](Params *p, int t, bool *ok) {
                 return scriptValues(p->getToolWearOffset(t, ok));
             }},
    };
    for (const auto &read : reads) {
        const ToolRead function = read.second;
        executor.addCommand(read.first, [self, function](QString &rest, W &w) {
            int t = 0;
            if (!scriptargs::readInt(rest, &t)) {
                self->setReplyText(argumentError(0, "int"));
                return;
            }
            // A negative number would name the current tool in the store.
            if (t < 0) {
                self->reply(kWrongTool);
                return;
            }
            withParams(self, w, [&](Params *p) {
                bool ok = false;
                const QString text = function(p, t, &ok);
                self->reply(ok ? QStringLiteral("ok:") + text : kWrongTool);
            });
        });
    }

    // One-value writes of one tool: tool 0 and negative numbers are refused by the store or here.
    using ToolWrite = std::function<bool(Params *, int, double)>;
    const struct
    {
        QString order;
        ToolWrite write;
        QString refusal;
    } writes[] = {
            {QStringLiteral("setToolDiameter"), [](Params *p, int t, double v) { return p->setToolDiameter(t, v); },
             kWrongTool},
            {QStringLiteral("setToolDiameterWear"),
             [](Params *p, int t, double v) { return p->setToolDiameterWear(t, v); }, kWrongWear},
            {QStringLiteral("setToolLength"),
             [](Params *p, int t, double v) { return p->setToolAxisOffset(2, t, axisDegToRad(2, v)); }, kWrongTool},
    };
    for (const auto &write : writes) {
        const ToolWrite function = write.write;
        const QString refusal = write.refusal;
        executor.addCommand(write.order, [self, function, refusal](QString &rest, W &w) {
            int t = 0;
            double v = 0.0;
            if (!readToolAndValue(self, rest, &t, &v))
                return;
            withParams(self, w,
                       [&](Params *p) { self->reply(t >= 1 && function(p, t, v) ? QStringLiteral("ok") : refusal); });
        });
    }

    const struct
    {
        QString order;
        bool wear;
    } vectorWrites[] = {{QStringLiteral("setToolOffset"), false}, {QStringLiteral("setToolWearOffset"), true}};
    for (const auto &write : vectorWrites) {
        const bool wear = write.wear;
        executor.addCommand(write.order, [self, wear](QString &rest, W &w) {
            QString first;
            W::takeNextArgument(first, rest);
            int t = 0;
            if (!scriptargs::readInt(first, &t)) {
                self->setReplyText(argumentError(1, "int"));
                return;
            }
            QString second;
            W::takeNextArgument(second, rest);
            QList<double> values;
            if (!scriptargs::readSix(second, &values)) {
                self->setReplyText(argumentError(2, "List<float>(6)"));
                return;
            }
            const QString refusal = wear ? kWrongWear : kWrongTool;
            if (t < 1) {
                self->reply(refusal);
                return;
            }
            withParams(self, w, [&](Params *p) {
                const Vector6 v = storeValues(values);
                const bool written = wear ? p->setToolWearOffset(v, t) : p->setToolOffset(v, t);
                self->reply(written ? QStringLiteral("ok") : refusal);
            });
        });
    }
}

} // namespace

void addPositionAndToolCommands(CommandExecutor &executor)
{
    addPositionCommands(executor);
    addToolCommands(executor);
}
