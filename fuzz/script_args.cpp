// Script command arguments: the text after the command name, as a script connection sends it,
// split into ':'-separated fields and read as integers, reals, six-number lists and axis names,
// and read whole as a G-code list.
//
// Input: the argument text as UTF-8. Whatever reads must be finite and complete.
#include "scripting/enginewrapper.h"
#include "scripting/scriptcommandargs.h"
#include "support/fuzzsupport.h"

#include "engine/engine.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    QString rest = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const int length = rest.size();
    // A G-code list never has more lines than the ';'-separated fields sent or, repeating the
    // last one, than the text has characters.
    QStringList lines;
    if (scriptargs::readGCodeList(rest, &lines)) {
        if (lines.size() > std::max(rest.count(QLatin1Char(';')) + 1, length))
            std::abort();
    } else if (!lines.isEmpty()) {
        std::abort();
    }
    int taken = 0;
    for (int field = 0; field < 8; ++field) {
        QString argument;
        EngineWrapper<Engine>::takeNextArgument(argument, rest);
        taken += argument.size();
        int i = 0;
        if (scriptargs::readInt(argument, &i) && QString::number(i).toInt() != i)
            std::abort();
        double x = 0.0;
        if (scriptargs::readReal(argument, &x) && !std::isfinite(x))
            std::abort();
        QList<double> six;
        if (scriptargs::readSix(argument, &six)) {
            if (six.size() != 6)
                std::abort();
            for (double v : six) {
                if (!std::isfinite(v))
                    std::abort();
            }
        }
        // Six and only six: exactly five separators, and never more than the lenient read takes.
        QVector<double> exact;
        if (scriptargs::readSix(argument, &exact, scriptargs::SixOnly)
            && (argument.count(QLatin1Char(';')) != 5 || exact.size() != 6 || !scriptargs::readSix(argument, &six)))
            std::abort();
        const int axis = scriptargs::axisIndex(argument);
        if (axis < -1 || axis > 5)
            std::abort();
        if (rest.isEmpty())
            break;
    }
    // The fields and the separators taken never exceed the text.
    if (taken > length)
        std::abort();
    return 0;
}
