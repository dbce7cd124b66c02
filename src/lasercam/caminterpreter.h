#pragma once

#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "lasercam/campoint.h"
#include "lasercam/coordtranslationparams.h"
#include "lasercam/grindpathmaker.h"
#include "lasercam/gtspathmaker.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <atomic>

class ConfigList;
class QIODevice;
class PathSegment;

// Reads a cam profile's text: a header "(Dko ... [mm] ... <diameter>)" sets the base radius, a line
// "G1" or "G01" starts the points, and each later line with three numbers after its first three
// letters is a point (angle, -x, y + base radius). Malformed lines are skipped. The points are
// appended, or put in front with reverse. The caller owns the points.
void parseCamProfileText(QIODevice *device, QList<CamPoint *> *points, bool reverse);
// The most a cam profile's file may hold: one of a few thousand points takes a few hundred
// kilobytes.
constexpr qint64 kMaxCamFileBytes = qint64(16) << 20;
// Reads the file by the rule of outside files (base/boundedfile.h: a regular file of at most
// kMaxCamFileBytes, never opened otherwise). False when it is not read; *reason (when given) then
// says why, for the operator.
bool parseCamProfile(const QString &path, QList<CamPoint *> *points, bool reverse, QString *reason = nullptr);
// Whether the profile, in list order, runs clockwise (placed for allowance 0 and the wheel radius).
bool camProfileClockwise(const QList<CamPoint *> &points, double wheelRadius);

// The cam-profile interpreter: turns a cam profile (suffix "gcd") into a grinding program in the
// interpreter's segment list and program text: the go-to-start path, the grinding passes and the
// program end, then asks for the cam coordinate translation and the approach direction. Settings
// node "camInterpreter" with the two path makers' nodes, "reverse" and (read only) "grindRad".
class CamInterpreter : public QObjectConf
{
    Q_OBJECT
public:
    CamInterpreter(QList<QSharedPointer<PathSegment>> *segments, QStringList *programText, QObject *parent = nullptr);
    ~CamInterpreter() override;

    void setCamFilePath(const QString &path) { m_camFilePath = path; }
    QString getCamFilePath() const { return m_camFilePath; }
    // Components 0 and 1: the wheel centre's radius and the cam angle in radians.
    void setStartPosition(const Vector6 &position) { m_startPosition = position; }
    Vector6 getStartPosition() const { return m_startPosition; }
    QString getCamFileSuffix() const { return m_suffix; }
    Vector6 getMinPosition() const { return m_minPosition; }
    Vector6 getMaxPosition() const { return m_maxPosition; }
    bool isReverse() const { return m_reverse; }
    double getGrindRad() const { return m_grindRad; }
    bool getDirection() const { return m_direction; }
    GrindPathMaker *grindPathMaker() { return &m_grindMaker; }
    GTSPathMaker *gtsPathMaker() { return &m_gtsMaker; }

    // Builds the program; false (with both lists empty and the reason logged) when the file cannot
    // be read, has 3 points or fewer, or the path cannot be made, and when stopped.
    bool loadCamFile();
    // Why the last load refused its file, for the operator: not read (the rule's reason), or no
    // cam profile in it (3 points or fewer). Empty when the file gave a profile.
    QString fileRefusal() const { return m_fileRefusal; }
    // The operator's text of a cam file that was not read, with the rule's reason.
    static QString fileRefusalText(const QString &path, const QString &reason);
    void stop();
    void clear();

    void setDefaultConfigName() override;
    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    void changeCoordTrans_SIG(QSharedPointer<CoordTranslationParams> params);
    void changeAxesDirs_SIG(QList<double> dirs);
    void grindInSafeArea_SIG(double x);

private:
    void clearPoints();

    QList<QSharedPointer<PathSegment>> *m_segments;
    QStringList *m_programText;
    GrindPathMaker m_grindMaker;
    GTSPathMaker m_gtsMaker;
    QList<CamPoint *> m_points;
    std::atomic<bool> m_abort{false};
    bool m_reverse = false;
    bool m_direction = false;
    double m_grindRad = 0.0;
    QString m_camFilePath;
    QString m_fileRefusal;
    QString m_suffix = QStringLiteral("gcd");
    Vector6 m_startPosition;
    Vector6 m_minPosition;
    Vector6 m_maxPosition;
};
