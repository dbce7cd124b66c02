#include "mainwindow/teststatusdialog.h"

#include "engine/engine.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TestStatusDialog::TestStatusDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("TestStatusDialog"));
    resize(258, 88);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_generating = new QLabel(this);
    m_generating->setObjectName(QStringLiteral("label_3"));
    m_dots = new QLabel(this);
    m_dots->setObjectName(QStringLiteral("dotsL"));
    top->addWidget(m_generating);
    top->addWidget(m_dots);
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    m_ready = new QLabel(this);
    m_ready->setObjectName(QStringLiteral("label"));
    m_seconds = new QLabel(this);
    m_seconds->setObjectName(QStringLiteral("secL"));
    m_show = new QPushButton(this);
    m_show->setObjectName(QStringLiteral("showB"));
    bottom->addWidget(m_ready);
    bottom->addWidget(m_seconds);
    bottom->addWidget(m_show);
    column->addLayout(top);
    column->addLayout(bottom);
    retranslate();
    m_seconds->setText(QStringLiteral("0 s"));
    setWindowTitle(QStringLiteral("Tester"));
    // It deletes itself as it closes, also inside another window's event loop (a question that is
    // open when the test ends): no window is made its child for longer than it lives.
    setAttribute(Qt::WA_DeleteOnClose);

    if (m_engine) {
        connect(m_engine, SIGNAL(testTimeChanged_SIG(double, TestType, bool)), this,
                SLOT(testTimeChanged_SLOT(double, TestType, bool)));
        connect(m_engine, SIGNAL(testerTrajpointsPut_SIG(TrajPointReports)), this,
                SLOT(testerTrajpointsPut_SLOT(TrajPointReports)));
        connect(m_engine, SIGNAL(generatingTestPointsFinished_SIG(TestType, bool)), this,
                SLOT(generatingTestPointsFinished_SLOT(TestType, bool)));
    }
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(addDot_SLOT()));
    connect(m_show, SIGNAL(clicked()), this, SLOT(showButtonClicked_SLOT()));
    m_timer.start(DotIntervalMs);
}

void TestStatusDialog::retranslate()
{
    m_generating->setText(tr("Generating graphs "));
    m_ready->setText(tr("Ready:"));
    m_show->setText(tr("Show"));
}

void TestStatusDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void TestStatusDialog::addDot_SLOT()
{
    if (++m_dotCount >= DotsCycle)
        m_dotCount = 0;
    m_dots->setText(QString(m_dotCount, QLatin1Char('.')));
}

void TestStatusDialog::testerTrajpointPut_SLOT(int, double)
{
    // Once per point, millions of times a test: the label is touched once per second of points.
    if (++m_points % PointsPerSecond == 0)
        showSeconds();
}

void TestStatusDialog::testerTrajpointsPut_SLOT(const TrajPointReports &points)
{
    for (const TrajPointReport &p : points)
        testerTrajpointPut_SLOT(p.segType, p.velocity);
}

void TestStatusDialog::testTimeChanged_SLOT(double seconds, TestType, bool)
{
    // A new run starts from 0; anything that is not a finite, non-negative time is not shown.
    if (!std::isfinite(seconds) || seconds < 0.0)
        return;
    m_testTime = seconds;
    showSeconds();
}

void TestStatusDialog::showSeconds()
{
    const qint64 counted = m_points / PointsPerSecond;
    const qint64 reported = m_testTime < 9.0e15 ? qint64(std::floor(m_testTime)) : counted;
    m_seconds->setText(QString::number(qMax(counted, reported)) + QStringLiteral(" s"));
}

void TestStatusDialog::generatingTestPointsFinished_SLOT(TestType, bool)
{
    close();
}

void TestStatusDialog::showButtonClicked_SLOT()
{
    // The dialog closes when the engine relays the end of the generation, not here.
    if (m_engine)
        m_engine->resetTestState();
}

void TestStatusDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void TestStatusDialog::closeEvent(QCloseEvent *event)
{
    m_timer.stop();
    if (m_engine)
        m_engine->resetTestState();
    event->accept();
}
