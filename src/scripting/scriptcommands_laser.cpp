// Script commands of the laser: its mode and manual output, the settings with which a raster
// image becomes an engraving job, the gray-to-voltage power curve and the image that becomes the
// current program. Settings travel as the laser manager's own requests; a setter replies once the
// manager has reported the setting (any report of that setting ends the wait, also one that
// another connection caused).
#include "engine/engine.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"
#include "scripting/enginewrapper.h"
#include "scripting/scriptcommandargs.h"
#include "scripting/scriptcommands.h"

#include <QEventLoop>

#include <algorithm>
#include <cmath>

namespace {

using W = EngineWrapper<Engine>;

// The leading space is part of the reply text, here and in the other type refusals, so a client
// that compares replies sees it too.
const QString kLaserExpectedInt = QStringLiteral(" Wrong argument type, expected int");
const QString kExpectedFloat = QStringLiteral(" Wrong argument type, expected float");

QString expected(const QString &kind)
{
    // Yields the same wording as the two constants above for types that have a name, for example "
    // Wrong argument type, expected LaserMode".
    return QStringLiteral(" Wrong argument type, expected ") + kind;
}

// General notation with six significant digits (0.5, 100, 1.23457e+06).
QString general(double value)
{
    // QString::number ignores the locale, so the decimal separator stays a point and cannot clash
    // with the semicolons of the power curve reply.
    return QString::number(value, 'g', 6);
}

// A fraction 0..1 as a whole percentage, halves to the even neighbour.
QString percent(double fraction)
{
    // Rounding is needed because a stored fraction is rarely exact: 0.29 * 100.0 gives
    // 28.999999999999996, which a plain cast would turn into 28 instead of the 29 that was set.
    return QString::number(qint64(std::nearbyint(fraction * 100.0)));
}

// The position of a name is its value: the setter casts the index to LaserMode and the getter
// indexes with the mode it reads. Reordering the names changes what is sent, and a new name also
// needs the bound 4 in getLaserMode raised.
const char *const kModeNames[] = {"Off", "Image", "Cut", "Manual"};
const char *const kOrientationNames[] = {"Horizontal", "Vertical"};
// As with the modes, the index is the value sent and read back; getLaserImgColorMode repeats the
// length as the literal 3.
const char *const kColorModeNames[] = {"Grayscale", "Threshold", "Dithering"};

// Taking the array by reference lets the compiler deduce N, so a name added to a table is searched
// without further change here.
template<std::size_t N>
int nameIndex(const QString &name, const char *const (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        // The comparison is exact and case-sensitive: "Cut" gives 2, while "cut" or "Cut " with a
        // trailing space gives -1.
        if (name == QLatin1String(names[i]))
            return int(i);
    }
    return -1;
}

// The change wait: asks with `request` and waits until the engine reports the setting with
// `changed`. A stop of the connection ends the wait as well; once the engine has been stopped
// nothing is asked (no manager would answer).
template<class... Args>
QString changeWait(W &w, const CommandSource &source, void (Engine::*changed)(Args...),
                   const std::function<void()> &request)
{
    Engine *engine = w.engine();
    // Checked before the wait is set up, because a request that nobody answers would leave the
    // loop below without the signal it waits for.
    if (engine->isStopping() || engine->isStopped())
        return engineErrorText(EngineError::FunctionStopped);
    const W::WaitEnd end = w.answerWait(
            source.first, W::StopFunction(),
            [engine, changed](QEventLoop *loop, bool *done) {
                // The loop is the context object, so the connection ends with it and the slot
                // cannot run on a loop that is gone. Queued delivery matters as well: a report
                // emitted before the loop runs stays in the event queue, whereas a direct call to
                // quit() on a loop not yet running would have no effect. Queued arguments must be
                // of types known to Qt's meta-type system.
                return QObject::connect(
                        engine, changed, loop,
                        [loop, done](Args...) {
                            *done = true;
                            // The flag is set before quitting so that it is already true when the
                            // loop returns.
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            request);
    // The reported value is not compared with the requested one; "ok" means that a report arrived.
    // Every other end of the wait gives the same stop text.
    return end == W::WaitEnd::Answered ? QStringLiteral("ok") : engineErrorText(EngineError::FunctionStopped);
}

// Setters of a whole percentage 0..100, sent as a fraction.
void addPercentSetter(CommandExecutor &executor, const QString &order, const QString &refusal,
                      void (Engine::*request)(double), void (Engine::*changed)(double))
{
    // The handler runs long after this function has returned, so it keeps a pointer to the
    // executor and copies of the rest. The executor has to outlive its handlers.
    CommandExecutor *self = &executor;
    executor.addCommand(order, [self, refusal, request, changed](QString &rest, W &w) {
        int n = 0;
        if (!scriptargs::readInt(rest, &n)) {
            self->reply(kLaserExpectedInt);
            return;
        }
        // Both ends are allowed, and the type is checked before the range, so "abc" and 101 get
        // different replies.
        if (n < 0 || n > 100) {
            self->reply(refusal);
            return;
        }
        Engine *engine = w.engine();
        // The divisor is a double on purpose, as integer division would give 0 for everything
        // below 100. 35 is sent as 0.35, and percent() turns it back into 35 in the getter.
        const double fraction = double(n) / 100.0;
        self->reply(changeWait(w, self->execFuncSource(), changed, [engine, request, fraction] {
            // Q_EMIT expands to nothing; the parentheses belong to the call through the pointer to
            // member, which emits whichever signal was registered for this command.
            Q_EMIT(engine->*request)(fraction);
        }));
    });
}

// Setters of a positive number.
void addPositiveSetter(CommandExecutor &executor, const QString &order, const QString &refusal,
                       void (Engine::*request)(double), void (Engine::*changed)(double))
{
    CommandExecutor *self = &executor;
    executor.addCommand(order, [self, refusal, request, changed](QString &rest, W &w) {
        double x = 0.0;
        if (!scriptargs::readReal(rest, &x)) {
            self->reply(kExpectedFloat);
            return;
        }
        // Written as a negation so that NaN is refused too; x <= 0.0 would be false for NaN and
        // let it through.
        if (!(x > 0.0)) {
            self->reply(refusal);
            return;
        }
        Engine *engine = w.engine();
        // The wait happens while the argument of reply() is evaluated, so the client hears nothing
        // until the report or the stop has come.
        self->reply(changeWait(w, self->execFuncSource(), changed, [engine, request, x] {
            Q_EMIT(engine->*request)(x);
        }));
    });
}

// Setters of a named value, sent as the member of its index; a name that matches none is the
// wrong argument.
template<std::size_t N, class Enum>
void addNamedSetter(CommandExecutor &executor, const QString &order, const char *const (&names)[N], const QString &kind,
                    void (Engine::*request)(Enum), void (Engine::*changed)(Enum))
{
    CommandExecutor *self = &executor;
    // The table is captured by reference and used when the command runs, so it must have static
    // storage like the tables at the top; a local array would dangle.
    executor.addCommand(order, [self, &names, kind, request, changed](QString &rest, W &w) {
        // All of the remaining text is taken as the name, with no trimming here.
        const int index = nameIndex(rest, names);
        if (index < 0) {
            self->reply(expected(kind));
            return;
        }
        Engine *engine = w.engine();
        self->reply(changeWait(w, self->execFuncSource(), changed, [engine, request, index] {
            Q_EMIT(engine->*request)(Enum(index));
        }));
    });
}

// The power curve from two points in percent of the gray scale and volts: the line through
// them, the points kept apart around the middle of the scale.
QString setLaserPowerCurve(W &w, const CommandSource &source, double gray1, double volt1, double gray2, double volt2)
{
    // The checks run in argument order and the first limit broken becomes the reply. 50 is valid
    // for both gray values, which is why they are separated below.
    if (gray1 < 0.0 || gray1 > 50.0)
        return QStringLiteral("0 <= gray_1 <= 50");
    if (volt1 < 0.0 || volt1 > 10.0)
        return QStringLiteral("0 <= volt_1 <= 10");
    if (gray2 < 50.0 || gray2 > 100.0)
        return QStringLiteral("50 <= gray_2 <= 100");
    if (volt2 < 0.0 || volt2 > 10.0)
        return QStringLiteral("0 <= volt_2 <= 10");
    // Converts percent to the 0..255 gray scale. With both points at 50 % the unclamped difference
    // would be 0 and the slope a division by zero; the clamps keep g1 and g2 about 0.128 apart, so
    // the slope stays within about 78 V per gray step.
    const double g1 = std::min(gray1, 49.97490310668945) * 2.549999952316284;
    const double g2 = std::max(gray2, 50.02509689331055) * 2.549999952316284;
    // Example: 20 % at 1 V and 80 % at 7 V give g1 = 51 and g2 = 204, a slope of 6 / 153 = 0.0392
    // and an offset of 1 - 51 * 0.0392 = -1 V. A second voltage below the first gives a falling
    // line.
    const double slope = (volt2 - volt1) / (g2 - g1);
    const double offset = volt1 - g1 * slope;
    Engine *engine = w.engine();
    return changeWait(w, source, &Engine::laserGTVChanged_SIG,
                      [engine, offset, slope] { Q_EMIT engine->setLaserGTV_SIG(offset, slope); });
}

// The power curve as the end points of its line within 0..100 % and 0..10 V.
QString getLaserPowerCurve(const Engine *engine)
{
    // Index 0 is the slope and index 1 the offset, the reverse of the argument order in
    // setLaserGTV_SIG.
    const double slope = engine->getLaserGTV(0);
    const double offset = engine->getLaserGTV(1);
    double share1 = 0.0;
    double volt1 = offset;
    double share2 = 1.0;
    double volt2 = offset + 255.0 * slope;
    // The line starts below 0 V, so its start moves to where it crosses 0 V. The example of the
    // setter, offset -1 and 255 * slope = 10, reads back as "ok:10;0;100;9": the same line, but
    // not the points that were entered. For a curve set by the command above, a negative offset
    // implies a positive slope, so the divisor is not 0.
    if (offset < 0.0) {
        share1 = -offset / (255.0 * slope);
        volt1 = 0.0;
    }
    // Likewise the end moves back to where the line reaches 10 V. Points 0 % at 0 V and 50 % at 10
    // V read back with 50.0251 as the second gray value, because the setter had shifted it. A flat
    // line within 0..10 V enters neither branch, so its zero slope is never a divisor.
    if (volt2 > 10.0) {
        share2 = (10.0 - offset) / (255.0 * slope);
        volt2 = 10.0;
    }
    return QStringLiteral("ok:") + general(share1 * 100.0) + QLatin1Char(';') + general(volt1) + QLatin1Char(';')
           + general(share2 * 100.0) + QLatin1Char(';') + general(volt2);
}

// The image file that the peer may open: never a relative path (its meaning would depend on the
// program's working folder); from another host only a file inside the data folders.
QString openableImagePath(const QString &path, const IpPort &peer)
{
    // An empty result is how a refusal is told to the caller.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QString();
    return scriptargs::openablePath(path, peer);
}

} // namespace

// Registers the handlers. Each gets the text after the command name as `rest` and the wrapper
// through which it reaches the engine.
void addLaserCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;

    // ---- mode and manual output: the engine answers with the request's number and a code
    executor.addCommand(QStringLiteral("setLaserMode"), [self](QString &rest, W &w) {
        const int mode = nameIndex(rest, kModeNames);
        if (mode < 0) {
            self->reply(expected(QStringLiteral("LaserMode")));
            return;
        }
        Engine *engine = w.engine();
        // Unlike the change wait, this one is tied to its own request by the number, and the
        // answer's code is turned into the reply text, so an engine error reaches the client.
        self->reply(engineErrorText(w.numberedRequest(
                self->execFuncSource(), &Engine::setLaserModeFinished_SIG,
                [engine, mode](int number) { Q_EMIT engine->setLaserMode_SIG(LaserMode(mode), true, number); })));
    });
    executor.addCommand(QStringLiteral("getLaserMode"), [self](QString &, W &w) {
        const Params *params = w.engine()->getParams();
        // Without parameters the mode reads as "Off"; a value outside the table does the same,
        // which keeps the index inside the array.
        const int mode = params ? int(params->getLaserMode()) : 0;
        self->reply(QStringLiteral("ok:") + QLatin1String(kModeNames[mode >= 0 && mode < 4 ? mode : 0]));
    });
    executor.addCommand(QStringLiteral("setLaserManualOut"), [self](QString &rest, W &w) {
        double value = 0.0;
        if (!scriptargs::readReal(rest, &value)) {
            self->reply(kExpectedFloat);
            return;
        }
        Engine *engine = w.engine();
        // The value is passed on without a range check here; the code in the engine's answer
        // decides the reply.
        self->reply(engineErrorText(w.numberedRequest(
                self->execFuncSource(), &Engine::setLaserManualOutFinished_SIG,
                [engine, value](int number) { Q_EMIT engine->setLaserManualOut_SIG(value, number); })));
    });
    executor.addCommand(QStringLiteral("getLaserManualOut"), [self](QString &, W &w) {
        const Params *params = w.engine()->getParams();
        self->reply(QStringLiteral("ok:") + general(params ? params->getLaserManualOut() : 0.0));
    });

    // ---- image settings
    addPercentSetter(executor, QStringLiteral("setLaserImgBrightness"), QStringLiteral("0 <= laser brightness <= 100"),
                     &Engine::setLaserBrightness_SIG, &Engine::laserBrightnessChanged_SIG);
    addPercentSetter(executor, QStringLiteral("setLaserImgContrast"), QStringLiteral("0 <= laser contrast <= 100"),
                     &Engine::setLaserContrast_SIG, &Engine::laserContrastChanged_SIG);
    addPercentSetter(executor, QStringLiteral("setLaserImgBWThreshold"), QStringLiteral("0 <= laser threshold <= 100"),
                     &Engine::setLaserBWThreshold_SIG, &Engine::laserBWThresholdChanged_SIG);
    // The pixel size travels as the line height, so this pair of signals is the one to follow for
    // it.
    addPositiveSetter(executor, QStringLiteral("setLaserImgPixelSize"), QStringLiteral("0 < pixel size"),
                      &Engine::setLaserLineHeight_SIG, &Engine::laserLineHeightChanged_SIG);
    addPositiveSetter(executor, QStringLiteral("setLaserImgWidth"), QStringLiteral("0 < image width"),
                      &Engine::setLaserWidth_SIG, &Engine::laserWidthChanged_SIG);
    addPositiveSetter(executor, QStringLiteral("setLaserImgHeight"), QStringLiteral("0 < image height"),
                      &Engine::setLaserHeight_SIG, &Engine::laserHeightChanged_SIG);
    // The enum type is deduced from both signals, so request and report must carry the same one.
    // "Vertical" is sent as the member with value 1.
    addNamedSetter(executor, QStringLiteral("setLaserRasterOrientation"), kOrientationNames,
                   QStringLiteral("RasterOrientation"), &Engine::setLaserDir_SIG, &Engine::laserDirChanged_SIG);
    addNamedSetter(executor, QStringLiteral("setLaserImgColorMode"), kColorModeNames, QStringLiteral("ImgColorMode"),
                   &Engine::setLaserBW_SIG, &Engine::laserBWChanged_SIG);
    executor.addCommand(QStringLiteral("setLaserKeepAspectRatio"), [self](QString &rest, W &w) {
        // Exactly "True" switches the setting on; any other text, such as "true" or "1", switches
        // it off and is not refused.
        const bool keep = rest == QLatin1String("True");
        Engine *engine = w.engine();
        self->reply(changeWait(w, self->execFuncSource(), &Engine::laserProportionChanged_SIG,
                               [engine, keep] { Q_EMIT engine->setLaserProportion_SIG(keep); }));
    });
    executor.addCommand(QStringLiteral("setLaserImgDefaultConfig"), [self](QString &, W &w) {
        Engine *engine = w.engine();
        // One signal reports the whole set of defaults, so the single settings are not waited for.
        self->reply(changeWait(w, self->execFuncSource(), &Engine::laserImageDefaultIsSet_SIG,
                               [engine] { Q_EMIT engine->setLaserImageDefault_SIG(); }));
    });

    // The getters read the engine directly and do not wait, so they answer at once.
    executor.addCommand(QStringLiteral("getLaserImgBrightness"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + percent(w.engine()->getLaserImgBrightness()));
    });
    executor.addCommand(QStringLiteral("getLaserImgContrast"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + percent(w.engine()->getLaserImgContrast()));
    });
    executor.addCommand(QStringLiteral("getLaserImgBWThreshold"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + percent(w.engine()->getLaserImgBWThreshold()));
    });
    executor.addCommand(QStringLiteral("getLaserImgPixelSize"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + general(w.engine()->getLaserImgPixelSize()));
    });
    executor.addCommand(QStringLiteral("getLaserImgWidth"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + general(w.engine()->getLaserImgWidth()));
    });
    executor.addCommand(QStringLiteral("getLaserImgHeight"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + general(w.engine()->getLaserImgHeight()));
    });
    executor.addCommand(QStringLiteral("getLaserKeepAspectRatio"), [self](QString &, W &w) {
        self->reply(w.engine()->getLaserKeepAspectRatio() ? QStringLiteral("ok:True") : QStringLiteral("ok:False"));
    });
    executor.addCommand(QStringLiteral("getLaserRasterOrientation"), [self](QString &, W &w) {
        // Every value other than 0 reads as "Vertical".
        self->reply(w.engine()->getLaserRasterOrientation() == 0 ? QStringLiteral("ok:Horizontal")
                                                                 : QStringLiteral("ok:Vertical"));
    });
    executor.addCommand(QStringLiteral("getLaserImgColorMode"), [self](QString &, W &w) {
        const int mode = w.engine()->getLaserImgColorMode();
        // A value outside the table gives a bare "ok:" rather than the first name, unlike
        // getLaserMode.
        self->reply(QStringLiteral("ok:")
                    + (mode >= 0 && mode < 3 ? QLatin1String(kColorModeNames[mode]) : QLatin1String("")));
    });

    // ---- power curve
    executor.addCommand(QStringLiteral("setLaserPowerCurve"), [self](QString &rest, W &w) {
        double values[4] = {};
        // All four numbers are read before anything is sent, so a bad one leaves the curve
        // untouched. The reply counts from 1: a bad third value is reported as argument 3.
        for (int i = 0; i < 4; ++i) {
            QString argument;
            W::takeNextArgument(argument, rest);
            if (!scriptargs::readReal(argument, &values[i])) {
                self->reply(QStringLiteral(" Wrong argument %1 type, expected float").arg(i + 1));
                return;
            }
        }
        self->reply(setLaserPowerCurve(w, self->execFuncSource(), values[0], values[1], values[2], values[3]));
    });
    executor.addCommand(QStringLiteral("getLaserPowerCurve"),
                        [self](QString &, W &w) { self->reply(getLaserPowerCurve(w.engine())); });
    executor.addCommand(QStringLiteral("setLaserDefaultPowerCurve"), [self](QString &, W &w) {
        Engine *engine = w.engine();
        // The default curve has a report of its own; laserGTVChanged_SIG does not end this wait.
        self->reply(changeWait(w, self->execFuncSource(), &Engine::laserGTVDefaultIsSet_SIG,
                               [engine] { Q_EMIT engine->setLaserGTVDefault_SIG(); }));
    });

    // ---- the image that becomes the current program; the whole rest is the path
    executor.addCommand(QStringLiteral("openLaserImage"), [self](QString &rest, W &w) {
        const CommandSource source = self->execFuncSource();
        // From here on the checked path is used, not the raw text. A relative path and one refused
        // by openablePath get the same reply.
        const QString path = openableImagePath(rest, source.first);
        if (path.isEmpty()) {
            self->reply(expected(QStringLiteral("path")));
            return;
        }
        Engine *engine = w.engine();
        // The stop check of changeWait is repeated because this command runs its own wait, which
        // has to match a number and keep a result.
        if (engine->isStopping() || engine->isStopped()) {
            self->reply(engineErrorText(EngineError::FunctionStopped));
            return;
        }
        // Taken before the wait so that the slot and the request share the same number.
        const int number = engine->nextExecutionNumber();
        // The slot writes to this local through a reference; that works because answerWait returns
        // only after the wait, and the connection is bound to its loop.
        bool loaded = false;
        const W::WaitEnd end = w.answerWait(
                source.first, W::StopFunction(),
                [engine, number, &loaded](QEventLoop *loop, bool *done) {
                    return QObject::connect(
                            engine, &Engine::loadLaserImageAndSetAnswer_SIG, loop,
                            [loop, done, number, &loaded](int answered, bool result) {
                                // An answer to another load request is skipped and the loop keeps
                                // running.
                                if (answered != number)
                                    return;
                                loaded = result;
                                *done = true;
                                loop->quit();
                            },
                            Qt::QueuedConnection);
                },
                [engine, path, number] { Q_EMIT engine->loadLaserImageAndSetRequest_SIG(path, number); });
        // A stopped wait is told apart from a failed load: `loaded` only counts once an answer has
        // arrived.
        if (end != W::WaitEnd::Answered)
            self->reply(engineErrorText(EngineError::FunctionStopped));
        else
            self->reply(loaded ? QStringLiteral("ok") : QStringLiteral("Open laser image error"));
    });
}
