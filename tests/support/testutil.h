#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testutil {

// Processes events until the predicate holds or the time is up; returns the predicate's last value.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// A temporary folder that also becomes the program's data root (KESTRIN_DATA_DIR) while it lives,
// so code under test never writes outside it. The previous value is restored on destruction.
class TempDataRoot
{
public:
    TempDataRoot();
    ~TempDataRoot();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

// Where a test keeps what it leaves for people to look at (screenshots): the build folder's
// "artefacts" folder, made when missing, joined with the file name.
QString artefactPath(const QString &fileName);

} // namespace testutil
