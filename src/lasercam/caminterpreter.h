#pragma once

#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "lasercam/coordtranslationparams.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <atomic>

class ConfigList;
class PathSegment;

// The cam-profile interpreter: turns a cam profile (suffix "gcd") into a grinding program in the
// interpreter's segment list and program text. For now the least the interpreter front end needs:
// the suffix, the file and start position, the extents, the stop request, the configuration node
// "camInterpreter" with its "reverse" key and the signals it relays. Profiles are not read yet:
// loadCamFile fails and leaves both lists empty.
class CamInterpreter : public QObjectConf
{
    Q_OBJECT
public:
    CamInterpreter(QList<QSharedPointer<PathSegment>> *segments, QStringList *programText, QObject *parent = nullptr);
    ~CamInterpreter() override;

    void setCamFilePath(const QString &path) { m_camFilePath = path; }
    QString getCamFilePath() const { return m_camFilePath; }
    void setStartPosition(const Vector6 &position) { m_startPosition = position; }
    Vector6 getStartPosition() const { return m_startPosition; }
    QString getCamFileSuffix() const { return m_suffix; }
    Vector6 getMinPosition() const { return m_minPosition; }
    Vector6 getMaxPosition() const { return m_maxPosition; }
    bool isReverse() const { return m_reverse; }
    double getGrindRad() const { return m_grindRad; }

    bool loadCamFile();
    void stop();
    void clear();

    void setDefaultConfigName() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    void changeCoordTrans_SIG(QSharedPointer<CoordTranslationParams> params);
    void changeAxesDirs_SIG(QList<double> dirs);
    void grindInSafeArea_SIG(double x);

private:
    QList<QSharedPointer<PathSegment>> *m_segments;
    QStringList *m_programText;
    std::atomic<bool> m_abort{false};
    bool m_reverse = false;
    double m_grindRad = 0.0;
    QString m_camFilePath;
    QString m_suffix = QStringLiteral("gcd");
    Vector6 m_startPosition;
    Vector6 m_minPosition;
    Vector6 m_maxPosition;
};
