/*
 * Turns a cam profile file into a grinding program in two lists that the caller owns, segments and
 * program text. loadCamFile drives it: the text is parsed into points, their direction is worked
 * out, the grinding passes and then the go-to-start path are made, and the end and the line
 * numbers are added. Path, start position and settings must be set before that call. Both path
 * makers write into the same lists and extents, and a failure at any stage empties them through
 * clear.
 */
#include "lasercam/caminterpreter.h"

#include "base/boundedfile.h"
#include "base/segmenttype.h"
#include "config/configlist.h"
#include "lasercam/lasercamlog.h"
#include "segments/codeword.h"
#include "segments/expression.h"
#include "segments/pathsegment.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

// ---------------------------------------------------------------- the profile file

void parseCamProfileText(QIODevice *device, QList<CamPoint *> *points, bool reverse)
{
    // Whitespace is removed from a line before it is matched, so the patterns below contain none.
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    static const QRegularExpression header(QStringLiteral("^\\(Dko.*\\[mm\\].*[0-9]+\\.[0-9]+\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression diameter(QStringLiteral("[0-9]+\\.[0-9]+\\)$"));
    static const QRegularExpression letter(QStringLiteral("[a-zA-Z]"));
    QTextStream in(device);
    // Negative means that no header has been read yet. Until one is, other lines are skipped, a
    // "G1" included.
    double baseRadius = -1.0;
    bool reading = false;
    QString line;
    while (in.readLineInto(&line)) {
        line.remove(whitespace);
        if (header.match(line).hasMatch()) {
            // "(Dko = [mm] 72.50)" has become "(Dko=[mm]72.50)"; the match is "72.50)", the
            // bracket is cut off, and the base radius is 36.25.
            const QRegularExpressionMatch m = diameter.match(line);
            if (m.hasMatch()) {
                bool ok = false;
                const QString text = m.captured(0);
                const double d = text.left(text.size() - 1).toDouble(&ok);
                if (ok && std::isfinite(d))
                    baseRadius = d / 2.0;
            }
        }
        if (baseRadius < 0.0)
            continue;
        // The line must be nothing but the word; "G1" followed by coordinates does not start the
        // points. Once started, reading goes on to the end of the text.
        if (line == QLatin1String("G01") || line == QLatin1String("G1")) {
            reading = true;
            continue;
        }
        if (!reading)
            continue;
        // With base radius 36.25, "C10.5X-2.0Y0.3" splits into "", "10.5", "-2.0" and "0.3",
        // giving angle 10.5 at (2.0, 36.55). Which letters are used does not matter. A number with
        // an exponent is split at its "e", so that line has too many parts and is skipped.
        const QStringList parts = line.split(letter);
        if (parts.size() != 4)
            continue;
        bool ok1 = false;
        bool ok2 = false;
        bool ok3 = false;
        const double first = parts.at(1).toDouble(&ok1);
        const double second = parts.at(2).toDouble(&ok2);
        const double third = parts.at(3).toDouble(&ok3);
        // Infinite values are no point of a real cam.
        const double y = third + baseRadius;
        if (!ok1 || !ok2 || !ok3 || !std::isfinite(first) || !std::isfinite(second) || !std::isfinite(y))
            continue;
        auto *point = new CamPoint(camVec(-second, y), first);
        if (reverse)
            points->prepend(point);
        else
            points->append(point);
    }
}

bool parseCamProfile(const QString &path, QList<CamPoint *> *points, bool reverse, QString *reason)
{
    // The interpreter's thread may be the window's: a pipe named .gcd must not keep it waiting.
    boundedfile::Result file = boundedfile::read(path, kMaxCamFileBytes);
    if (!file.ok()) {
        if (reason)
            *reason = boundedfile::reasonText(file, kMaxCamFileBytes);
        return false;
    }
    // The buffer reads from file.bytes without copying, so file has to outlive it.
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    parseCamProfileText(&buffer, points, reverse);
    // True says that the file was read, not that it held points; loadCamFile checks the count
    // itself.
    return true;
}

bool camProfileClockwise(const QList<CamPoint *> &points, double wheelRadius)
{
    if (points.size() < 2)
        return false;
    QVector<Vector2> q;
    q.reserve(points.size());
    for (const CamPoint *p : points) {
        // Placing changes the point, so it is done on a copy and the caller's list stays as it
        // was.
        CamPoint copy = *p;
        copy.place(0.0, wheelRadius);
        q.append(copy.camFramePos());
    }
    const auto angleOf = [&](int i) {
        // With x first, atan2 gives the angle from the y axis, which grows clockwise. A step (1,
        // 2) has 0.46 and a following step (2, 1) has 1.11; the change of +0.64 is a clockwise
        // turn.
        return std::atan2(q[i].value(0) - q[i - 1].value(0), q[i].value(1) - q[i - 1].value(1));
    };
    double d = angleOf(1);
    double sum = 0.0;
    // Sums the turns between neighbouring steps. Skipping sign changes keeps the jump from +pi to
    // -pi from counting as almost a full turn. Two points make one step and no turn, so the answer
    // is false.
    for (int i = 2; i < q.size(); ++i) {
        const double a = angleOf(i);
        // A change across a sign change of the angle is not counted.
        if (d * a > 0.0)
            sum += a - d;
        d = a;
    }
    return sum > 0.0;
}

// ---------------------------------------------------------------- the interpreter

CamInterpreter::CamInterpreter(QList<QSharedPointer<PathSegment>> *segments, QStringList *programText, QObject *parent)
    : QObjectConf(parent), m_segments(segments), m_programText(programText)
{
    CamInterpreter::setDefaultConfigName();
    setObjectName(m_configName);
    connect(&m_gtsMaker, &GTSPathMaker::grindInSafeArea_SIG, this, &CamInterpreter::grindInSafeArea_SIG);
    // Also empties the caller's lists, so whatever they held is gone once the interpreter is
    // built.
    clear();
}

CamInterpreter::~CamInterpreter()
{
    clearPoints();
}

void CamInterpreter::setDefaultConfigName()
{
    m_configName = QStringLiteral("camInterpreter");
}

void CamInterpreter::emitAllValues()
{
    m_grindMaker.emitAllValues();
    m_gtsMaker.emitAllValues();
}

void CamInterpreter::clearPoints()
{
    // qDeleteAll frees the points but leaves their pointers in the list, so the list must be
    // emptied right after.
    qDeleteAll(m_points);
    m_points.clear();
}

void CamInterpreter::clear()
{
    if (m_segments)
        m_segments->clear();
    if (m_programText)
        m_programText->clear();
    clearPoints();
    // The extents start inverted, maximum far below minimum, so that the first real position
    // replaces both. After a failed load the getters return these values.
    m_maxPosition = Vector6(-9999999.0, -9999999.0, 0, 0, 0, 0);
    m_minPosition = Vector6(9999999.0, 9999999.0, 0, 0, 0, 0);
}

bool CamInterpreter::loadCamFile()
{
    // Reset at the start, so a stop() made before the load does not cancel it.
    m_abort = false;
    m_fileRefusal.clear();
    clear();
    QString reason;
    if (!parseCamProfile(m_camFilePath, &m_points, m_reverse, &reason)) {
        m_fileRefusal = fileRefusalText(m_camFilePath, reason);
        qCWarning(lcLasercam).noquote() << m_fileRefusal;
        return false;
    }
    // Four points are the least accepted. One is dropped below, which leaves at least three for
    // the passes.
    if (m_points.size() <= 3) {
        m_fileRefusal = tr("The cam file %1 holds no cam profile: more than 3 points are needed, it gives %2.")
                                .arg(QDir::toNativeSeparators(m_camFilePath))
                                .arg(m_points.size());
        qCWarning(lcLasercam).noquote() << m_fileRefusal;
        // Comes after the message, which still needs the number of points.
        clear();
        return false;
    }
    // Worked out from the full list, before its last point is taken away.
    m_direction = camProfileClockwise(m_points, m_grindRad);
    // takeLast hands the pointer back, so it is deleted here. With reverse this is the first point
    // in the file.
    delete m_points.takeLast();

    const Vector2 start = camVec(m_startPosition.value(0), m_startPosition.value(1));
    m_grindMaker.setStartPosition(start);
    m_grindMaker.setWheelRadius(m_grindRad);
    m_grindMaker.setClockwise(m_direction);
    m_grindMaker.setLastPoint(start);
    // The maker is given the address of the member list, not ownership; clearPoints still frees
    // the points.
    m_grindMaker.setProfilePoints(&m_points);
    m_grindMaker.setSegments(m_segments);
    m_grindMaker.setGCodeLines(m_programText);
    m_grindMaker.setExtentVectors(&m_minPosition, &m_maxPosition);
    const bool passes = m_grindMaker.makePasses();
    // The flag is tested besides the result, so a stop that comes just as the passes succeed still
    // discards the program.
    if (m_abort || !passes) {
        clear();
        return false;
    }

    m_gtsMaker.setStartPosition(start);
    m_gtsMaker.setClockwise(m_direction);
    m_gtsMaker.setSegments(m_segments);
    m_gtsMaker.setGCodeLines(m_programText);
    m_gtsMaker.setExtentVectors(&m_minPosition, &m_maxPosition);
    m_gtsMaker.setWheelRadius(m_grindRad);
    if (!m_gtsMaker.makePath()) {
        clear();
        return false;
    }

    // The end is an M30 word, as a program file's end: the run reads the macro number from it.
    QList<CodeAndExpression> words;
    words.append(CodeAndExpression(CodeWord(int(CodeWord::M)), NumberExpression(30.0)));
    auto end = QSharedPointer<PathSegment>::create(words, false, 0);
    end->setMacroNr(30);
    m_segments->append(end);
    m_programText->append(QStringLiteral("M30"));

    // Sent only when both paths were made. A directly connected receiver runs now, before the
    // segments and text below get their line numbers.
    Q_EMIT changeCoordTrans_SIG(QSharedPointer<CamCoordTranslationParams>::create(m_grindRad, m_direction));
    Q_EMIT changeAxesDirs_SIG(m_gtsMaker.getAxesDirs());

    // Segment and text line of the same index get the same number, counted from 0: "M30" as the
    // fifth line becomes "4:M30". The test allows for a text shorter than the segment list.
    for (int i = 0; i < m_segments->size(); ++i) {
        m_segments->at(i)->setLine(i);
        if (i < m_programText->size())
            (*m_programText)[i] = QString::number(i) + QLatin1Char(':') + m_programText->at(i);
    }
    return !m_segments->isEmpty();
}

QString CamInterpreter::fileRefusalText(const QString &path, const QString &reason)
{
    // Both texts go in with one arg call, so a "%2" inside the path is not taken for a
    // placeholder.
    return tr("The cam file %1 was not read. %2").arg(QDir::toNativeSeparators(path), reason);
}

void CamInterpreter::stop()
{
    // The flag is set before the maker is told, so it is already visible when makePasses returns
    // early. It is atomic because the load may be running in another thread.
    m_abort = true;
    m_grindMaker.stop();
}

ConfigList *CamInterpreter::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_grindMaker.getConfig());
    node->addChild(m_gtsMaker.getConfig());
    node->addChild(
            new ConfigList(QStringLiteral("reverse"), m_reverse ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

void CamInterpreter::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    // The makers receive this class's node, not the outer one, because getConfig puts their nodes
    // inside it.
    m_grindMaker.setConfig(node);
    m_gtsMaker.setConfig(node);
    if (ConfigList *grind = node->findChild(QStringLiteral("grindRad"))) {
        bool ok = false;
        const double v = grind->getValue().toDouble(&ok);
        // A value that is no finite number leaves the current radius in place.
        if (ok && std::isfinite(v))
            m_grindRad = v;
    }
    // Any text other than exactly "true" switches reverse off; a missing element keeps the current
    // setting.
    if (ConfigList *reverse = node->findChild(QStringLiteral("reverse")))
        m_reverse = reverse->getValue() == QLatin1String("true");
}
