// Cam profile files: the text is read into points, and with more than three points the cam
// interpreter builds its whole program from it (go-to-start path, passes, tail).
//
// Input: the file's bytes.
#include "config/configlist.h"
#include "lasercam/caminterpreter.h"
#include "segments/pathsegment.h"
#include "support/fuzzsupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Few passes, so that one input runs in milliseconds.
ConfigList *settings()
{
    auto *cam = new ConfigList(QStringLiteral("camInterpreter"));
    auto *grind = new ConfigList(QStringLiteral("grindPathMaker"));
    grind->addChild(new ConfigList(QStringLiteral("allowDecrPerRound"), QStringLiteral("0.25")));
    grind->addChild(new ConfigList(QStringLiteral("startAllow"), QStringLiteral("0.5")));
    grind->addChild(new ConfigList(QStringLiteral("finishCyclesNr"), QStringLiteral("1")));
    grind->addChild(new ConfigList(QStringLiteral("afterFinishCyclesNr"), QStringLiteral("1")));
    grind->addChild(new ConfigList(QStringLiteral("safeDist"), QStringLiteral("5")));
    cam->addChild(grind);
    cam->addChild(new ConfigList(QStringLiteral("grindRad"), QStringLiteral("3")));
    return cam;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QTemporaryDir dir(fuzz::scratchTemplate());
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<CamPoint *> points;
    parseCamProfileText(&buffer, &points, size % 2 == 1);
    for (const CamPoint *p : qAsConst(points))
        fuzz::check(std::isfinite(p->pos.value(0)) && std::isfinite(p->pos.value(1)) && std::isfinite(p->angle),
                    "a point that is no finite number");
    const int count = points.size();
    qDeleteAll(points);
    // Thousands of points make each input slow without reaching new code.
    if (count <= 3 || count > 200)
        return 0;

    const QString path = dir.filePath(QStringLiteral("cam.gcd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    QList<QSharedPointer<PathSegment>> segments;
    QStringList text;
    CamInterpreter cam(&segments, &text);
    std::unique_ptr<ConfigList> tree(settings());
    cam.setConfig(tree.get());
    cam.setCamFilePath(path);
    cam.setStartPosition(Vector6(1e7, 0.5, 0, 0, 0, 0));
    if (cam.loadCamFile()) {
        fuzz::check(segments.size() == text.size(), "a segment without its text line");
        fuzz::check(text.last().endsWith(QLatin1String(":M30")), "a program that does not end with M30");
    } else {
        fuzz::check(segments.isEmpty() && text.isEmpty(), "a failed load that left a program");
    }
    return 0;
}
