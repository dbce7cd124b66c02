#pragma once

#include <QString>
#include <exception>

// Runs f; any error it throws (the segment build throws texts, the expression and code
// converters standard exceptions) comes back as its text and false.
template<class F>
bool caught(F f, QString *message)
{
    try {
        f();
        return true;
    } catch (const QString &e) {
        *message = e;
    } catch (const std::exception &e) {
        *message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        *message = QStringLiteral("Unknown error");
    }
    return false;
}
