#include "tester/tester.h"
#include "tester/testerlog.h"

#include "params/params.h"

#include <QCoreApplication>

void registerTesterMetaTypes()
{
    qRegisterMetaType<TestType>("TestType");
}

Tester::Tester(Params *params, QList<QSharedPointer<PathSegment>> *programSegments, QList<Vector6> *realTrajectory,
               double timeStep, QObject *parent)
    : QObject(parent), m_programSegments(programSegments), m_realTrajectory(realTrajectory), m_timeStep(timeStep)
{
    Q_UNUSED(params);
    registerTesterMetaTypes();
    setObjectName(QStringLiteral("Tester"));
    m_thread.setObjectName(QStringLiteral("TesterThread"));
    connect(&m_thread, &QThread::started, this, &Tester::started_SLOT);
    connect(this, &Tester::makeTest_SIG, this, &Tester::makeTest_SLOT);
    moveToThread(&m_thread);
    m_thread.start();
}

Tester::~Tester()
{
    if (!m_cleanedUp && m_thread.isRunning() && thread() == &m_thread)
        QMetaObject::invokeMethod(this, &Tester::cleanup_SLOT, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    qCDebug(lcTester) << "~~tester";
}

void Tester::started_SLOT()
{
    Q_EMIT created_SIG();
}

void Tester::requestStopGenerating()
{
    int generating = Generating;
    m_state.compare_exchange_strong(generating, StoppingGeneration);
}

void Tester::setCalcTime(bool on)
{
    m_calcTime.store(on);
    if (!on)
        requestStopGenerating();
    Q_EMIT calcTimeChanged_SIG(on);
}

void Tester::makeTest_SLOT(int fromSegNr, TestType type, Params *params)
{
    Q_UNUSED(params);
    Q_UNUSED(fromSegNr);
    m_testType.store(type);
    m_state.store(Generating);
    Q_EMIT generatingTestPointsStarted_SIG(type);
    const bool stopped = m_state.load() == StoppingGeneration;
    m_state.store(NotGenerating);
    Q_EMIT generatingTestPointsFinished_SIG(type, stopped);
    Q_EMIT testTimeChanged_SIG(0.0, type, true);
}

void Tester::cleanup_SLOT()
{
    m_cleanedUp = true;
    moveToThread(QCoreApplication::instance()->thread());
    m_thread.quit();
}
