#pragma once

#include <QString>
#include <exception>

// The text of any error the block rules or the expression evaluation throw (they throw QString
// texts or standard exceptions); shared by the loader and the build pass.
inline QString interpreterErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QString &text) {
        return text;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
