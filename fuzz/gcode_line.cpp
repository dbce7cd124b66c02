// Fuzz target over the G-code line parser and the expression parser: any bytes, read as one
// UTF-8 line, must parse or fail cleanly, and every word it yields must evaluate or throw its
// std::invalid_argument, with and without a parameter store.
#include "interpreter/gcodeparser.h"
#include "params/params.h"
#include "segments/expression.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void evaluate(const Expression &e)
{
    try {
        (void)e.value();
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)once;
    static Params store;
    static GCodeParser parser;

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    GCodeWords words;
    if (parser.parse(text, words)) {
        for (const CodeAndExpression &w : words) {
            evaluate(w.evaluated(nullptr));
            evaluate(w.evaluated(&store));
            try {
                (void)w.isArgumentAllowed(CodeWord::X);
            } catch (const QString &) {
            } catch (const std::invalid_argument &) {
            }
        }
    }

    try {
        Expression e(text);
        evaluate(e);
        e.setParams(&store);
        evaluate(e);
    } catch (const std::invalid_argument &) {
    }
    return 0;
}
