/*
 * Finds paths in the build's copy of the shipped data, and rewrites a screen file by walking its
 * parsed JSON tree recursively and writing the result back.
 */
#include "support/shippeddata.h"

#include "support/testutil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#ifndef KESTRIN_SHIPPED_DATA_DIR
#error "the build names its copy of the shipped data (KESTRIN_SHIPPED_DATA_DIR, tests/CMakeLists.txt)"
#endif

namespace testutil {

QString shippedPath(const QString &relative)
{
    return QDir(QStringLiteral(KESTRIN_SHIPPED_DATA_DIR)).filePath(relative);
}

bool editScreenFile(const QString &file, const std::function<void(QJsonObject &widget)> &edit)
{
    const std::function<QJsonObject(QJsonObject)> walk = [&](QJsonObject w) {
        // The parent goes first: children that edit adds are walked too, those it removes are not.
        edit(w);
        for (const char *key : {"children", "layout", "widgets"}) {
            const QJsonValue v = w.value(QLatin1String(key));
            if (v.isArray()) {
                QJsonArray children;
                for (const QJsonValue &c : v.toArray())
                    children.append(walk(c.toObject()));
                // JSON values are copies, so an edited child is lost unless it is put back into
                // its parent.
                w.insert(QLatin1String(key), children);
            } else if (v.isObject()) {
                w.insert(QLatin1String(key), walk(v.toObject()));
            }
        }
        return w;
    };
    const QJsonObject edited = walk(QJsonDocument::fromJson(readFile(file)).object());
    return writeFile(file, QJsonDocument(edited).toJson());
}

} // namespace testutil
