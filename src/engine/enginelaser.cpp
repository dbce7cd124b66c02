#include "engine/engine.h"
#include "engine/enginelog.h"

#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "interpreter/interpreter.h"
#include "lasercam/lasermanager.h"
#include "params/params.h"
#include "segments/plannerrecords.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QDir>
#include <QEventLoop>

#include <cmath>

// Laser mode, manual laser output and the route from a raster image to the loaded engraving
// job: the laser manager does each step, the engine drives them in order and waits for each.

namespace {

// Connects the answer (queued, the loop as context), asks, and runs the loop unless the answer
// came already; gives the answer's flag.
template<typename Signal, typename Request>
bool waitForStep(Engine *engine, Signal answer, Request request)
{
    QEventLoop loop;
    bool arrived = false;
    bool result = false;
    const QMetaObject::Connection c = QObject::connect(
            engine, answer, &loop,
            [&](auto... value) {
                // Only the first answer after the request is this step's.
                if (arrived)
                    return;
                bool flag = true;
                ((flag = bool(value)), ...);
                result = flag;
                arrived = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    request();
    while (!arrived)
        loop.exec();
    QObject::disconnect(c);
    return result;
}

} // namespace

void Engine::connectLaser()
{
    m_laserManager = new LaserManager(this);
    connect(this, SIGNAL(saveLaserImage_SIG()), this, SLOT(saveLaserImage_SLOT()), Qt::UniqueConnection);
    connect(this, SIGNAL(loadLaserImageAndSet_SIG(QString)), this, SLOT(loadLaserImageAndSet_SLOT(QString)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(setLaserMode_SIG(LaserMode, bool, int)), this, SLOT(setLaserMode_SLOT(LaserMode, bool, int)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(setLaserManualOut_SIG(double, int)), this, SLOT(setLaserManualOut_SLOT(double, int)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(loadLaserImageAndSetRequest_SIG(QString, int)), this,
            SLOT(loadLaserImageAndSetRequest_SLOT(QString, int)), Qt::UniqueConnection);
    if (m_params) {
        connect(m_params, SIGNAL(laserModeChanged_SIG(LaserMode)), this, SLOT(laserModeChanged_SLOT(LaserMode)),
                Qt::UniqueConnection);
        connect(m_params, SIGNAL(laserManualOutChanged_SIG(double)), this, SLOT(laserManualOutChanged_SLOT(double)),
                Qt::UniqueConnection);
    }
}

bool Engine::isLaserSignalAssigned() const
{
    return m_deviceDelegat && m_deviceDelegat->getLaserAnalogOutIOSignal().isAssigned();
}

void Engine::loadLaserImageAndSet_SLOT(QString filePath)
{
    if (m_stopped || !m_laserManager)
        return;
    queueLaserImageRoute(filePath, 0, false);
}

void Engine::loadLaserImageAndSetRequest_SLOT(QString filePath, int number)
{
    queueLaserImageRoute(filePath, number, true);
}

void Engine::queueLaserImageRoute(const QString &filePath, int number, bool numbered)
{
    // A route waits for the laser manager's steps in event loops of its own; a second request
    // delivered meanwhile would run inside the first and could take its step answers. It waits
    // for the first to end instead.
    m_laserRoutes.append(LaserRouteRequest{filePath, number, numbered});
    if (m_laserRouteRunning)
        return;
    m_laserRouteRunning = true;
    while (!m_laserRoutes.isEmpty()) {
        const LaserRouteRequest request = m_laserRoutes.takeFirst();
        const bool result = !m_stopped && m_laserManager && runLaserImageRoute(request.filePath);
        if (!m_stopped)
            Q_EMIT loadLaserImageAndSetFinished_SIG(result);
        if (request.numbered)
            Q_EMIT loadLaserImageAndSetAnswer_SIG(request.number, result);
    }
    m_laserRouteRunning = false;
}

bool Engine::runLaserImageRoute(const QString &filePath)
{
    // The manager says why a picture was refused just before it answers, in this thread; no
    // window of the route shows it, so the operator reads it among the warnings.
    QString refusal;
    const QMetaObject::Connection refused = connect(
            m_laserManager, &LaserManager::laserImageRefused_SIG, this,
            [&refusal](const QString &reason) { refusal = reason; }, Qt::DirectConnection);
    bool result = waitForStep(this, &Engine::laserImageLoaded_SIG, [&] { Q_EMIT loadLaserImage_SIG(filePath); });
    disconnect(refused);
    if (!result && !refusal.isEmpty())
        Q_EMIT warning_SIG(refusal);
    if (result) {
        waitForStep(this, &Engine::laserImageUpdated_SIG, [&] { Q_EMIT updateLaserImage_SIG(); });
        result = waitForStep(this, &Engine::laserImageSaved_SIG, [&] { Q_EMIT saveLaserImage_SIG(); });
    }
    // A job that could not be built or loaded is a failed route too: the caller must not take
    // the old program for the engraving.
    if (result)
        result = setLaserImage_SLOT();
    return result && !m_stopped;
}

void Engine::saveLaserImage_SLOT()
{
    if (m_interpreter) {
        const ProgramWorkScope work(this, ProgramWork::Close);
        // Closing empties the segment list a planner test or the views may be reading.
        const ProgramHold readersHold = holdReadersOffProgram();
        m_interpreter->closeGCodeFile();
    }
    if (m_laserManager)
        m_laserManager->saveLaserImage();
}

bool Engine::setLaserImage_SLOT()
{
    if (m_stopped || !m_laserManager)
        return false;
    // A running job reads its map in the points thread: a new one waits for E-stop or Idle.
    if (m_state != EStop && m_state != Idle) {
        Q_EMIT warning_SIG(tr("Laser trajectory preparation error"));
        return false;
    }
    Q_EMIT laserImageChanged_SIG(m_laserManager->getWidth(), m_laserManager->getHeight());
    if (m_stopped)
        return false;
    const MaxMotionValues limits = m_trajectoryManager ? m_trajectoryManager->getMaxMotionValues() : MaxMotionValues();
    const QString job = laserGCodePath();
    QByteArray jobText;
    if (!m_laserManager->writeLaserGCode(m_params, limits, job, &jobText) || !m_laserManager->loadPowerMap()) {
        Q_EMIT warning_SIG(tr("Laser trajectory preparation error"));
        return false;
    }
    // The job runs what was just written, not what the file holds by the time it is read: the
    // tmp folder may be shared, and the file is only the job's name (and what the views show).
    // The load runs in this thread and may be refused (for instance outside E-stop and Idle, or
    // while another program operation waits).
    const bool loaded = loadGCodeProgram(job, &jobText) == EngineError::NoError && isGCodeFileLoaded()
                        && QDir::cleanPath(QDir::fromNativeSeparators(getGCodeFilePath()))
                                   == QDir::cleanPath(QDir::fromNativeSeparators(job));
    if (!loaded) {
        Q_EMIT warning_SIG(tr("Laser trajectory preparation error"));
        return false;
    }
    if (m_stopped)
        return false;
    if (isLaserSignalAssigned()) {
        if (m_params)
            m_params->setLaserMode(LASER_IMAGE);
        Q_EMIT setLaserModeFinished_SIG(-1, EngineError::NoError);
    } else {
        Q_EMIT setLaserModeFinished_SIG(-1, EngineError::IOSignalNotAssigned);
    }
    return true;
}

void Engine::closeLaserImageMode()
{
    // The image job goes with the program: the mode leaves Image when the laser output can be
    // switched.
    if (m_stopped || !m_params || m_params->getLaserMode() != LASER_IMAGE)
        return;
    if (isLaserSignalAssigned()) {
        m_params->setLaserMode(LASER_OFF);
        Q_EMIT setLaserModeFinished_SIG(-1, EngineError::NoError);
    } else {
        Q_EMIT setLaserModeFinished_SIG(-1, EngineError::IOSignalNotAssigned);
    }
}

void Engine::setLaserMode_SLOT(LaserMode v)
{
    setLaserMode_SLOT(v, false, -1);
}

void Engine::setLaserMode_SLOT(LaserMode v, bool fromScript, int requestNr)
{
    if (m_stopped || !m_params)
        return;
    EngineError::Code result = EngineError::NoError;
    if (!isLaserSignalAssigned())
        result = EngineError::IOSignalNotAssigned;
    else if (fromScript && v == LASER_IMAGE)
        result = EngineError::NotSettableFromScript;
    else if (fromScript && m_params->getLaserMode() == LASER_IMAGE)
        result = EngineError::LaserImageModeActive;
    else
        m_params->setLaserMode(v);
    Q_EMIT setLaserModeFinished_SIG(requestNr, result);
}

void Engine::setLaserManualOut_SLOT(double v, int requestNr)
{
    if (m_stopped || !m_params)
        return;
    EngineError::Code result = EngineError::NoError;
    if (!isLaserSignalAssigned())
        result = EngineError::IOSignalNotAssigned;
    // Written so that NaN is refused as well.
    else if (!(v >= kLaserManualOutMin && v <= kLaserManualOutMax))
        result = EngineError::WrongIOValue;
    else
        m_params->setLaserManualOut(v);
    Q_EMIT setLaserManualOutFinished_SIG(requestNr, result);
}

void Engine::laserModeChanged_SLOT(LaserMode v)
{
    Q_UNUSED(v);
    if (m_pointsMaker)
        Q_EMIT m_pointsMaker->sendLaserVoltPoint_SIG();
}

void Engine::laserManualOutChanged_SLOT(double v)
{
    Q_UNUSED(v);
    if (m_pointsMaker)
        Q_EMIT m_pointsMaker->sendLaserVoltPoint_SIG();
}

// --- laser image settings: the manager's values for any thread
double Engine::getLaserImgBrightness() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getBrightness();
}

double Engine::getLaserImgContrast() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getContrast();
}

double Engine::getLaserImgBWThreshold() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getBWThreshold();
}

double Engine::getLaserImgPixelSize() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getLineHeight();
}

double Engine::getLaserImgWidth() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getWidth();
}

double Engine::getLaserImgHeight() const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getHeight();
}

bool Engine::getLaserKeepAspectRatio() const
{
    return !m_stopped && m_laserManager && m_laserManager->getProportion();
}

int Engine::getLaserImgColorMode() const
{
    return m_stopped || !m_laserManager ? 0 : int(m_laserManager->getColorMode());
}

int Engine::getLaserRasterOrientation() const
{
    return m_stopped || !m_laserManager ? 0 : int(m_laserManager->getRasterOrientation());
}

double Engine::getLaserGTV(int index) const
{
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getGTV(index);
}
ImgColorMode Engine::getLaserImgBW() const
{
    return m_stopped || !m_laserManager ? IMG_GRAYSCALE : m_laserManager->getColorMode();
}

RasterOrientation Engine::getLaserDir() const
{
    return m_stopped || !m_laserManager ? RASTER_HORIZONTAL : m_laserManager->getRasterOrientation();
}

double Engine::getLaserImgRatio() const
{
    return getLaserImageAspectRatio();
}
// --- end of laser image settings
