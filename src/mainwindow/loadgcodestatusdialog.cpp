#include "mainwindow/loadgcodestatusdialog.h"

#include "base/ui/languagechange.h"

#include "engine/engine.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

const char kBarStyle[] = "QProgressBar {border: 1px solid grey; border-radius: 2px; text-align: right; "
                         "background-color: rgb(245,245,245); padding: 1px; margin-right: 40 ex; color: black;}\n"
                         "QProgressBar::chunk {background-color:  rgb(0, 180, 000); width: 1px; margin: 0px; "
                         "padding: 0px;}";

} // namespace

LoadGCodeStatusDialog::LoadGCodeStatusDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("LoadGCodeStatusDialog"));
    resize(297, 142);
    setWindowTitle(tr("Operation Progress"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *title = new QLabel(tr("Loading G-code file:"), this);
    title->setObjectName(QStringLiteral("label"));
    layout->addWidget(title);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(form, 1);

    auto row = [this, form](const char *labelName, const QString &text, const char *barName) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QLatin1String(barName));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(true);
        bar->setMaximumSize(16777215, 18);
        bar->setStyleSheet(QLatin1String(kBarStyle));
        form->addRow(label, bar);
        return bar;
    };
    m_pbRead = row("label_2", tr("Creating segments:"), "pbRead");
    m_pbSeg = row("label_3", tr("Parametrization:"), "pbSeg");
    m_pbOpt = row("label_4", tr("Optimalization:"), "pbOpt");
    m_pbView = row("label_5", tr("Generating view:"), "pbView");
    // A long load may meet a change of language.
    languagechange::follow(this, [this, title, form] {
        setWindowTitle(tr("Operation Progress"));
        title->setText(tr("Loading G-code file:"));
        const std::pair<QWidget *, const char *> rows[] = {{m_pbRead, QT_TR_NOOP("Creating segments:")},
                                                           {m_pbSeg, QT_TR_NOOP("Parametrization:")},
                                                           {m_pbOpt, QT_TR_NOOP("Optimalization:")},
                                                           {m_pbView, QT_TR_NOOP("Generating view:")}};
        for (const auto &[bar, text] : rows) {
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(bar)))
                label->setText(tr(text));
        }
    });

    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // It deletes itself as it closes, also inside another window's event loop (a question that is
    // open when the load ends): no window is made its child for longer than it lives.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_engine) {
        connect(m_engine, &Engine::loadingGCodeFileFinished_SIG, this,
                &LoadGCodeStatusDialog::loadingGCodeFileFinished_SLOT);
        connect(m_engine, &Engine::loadingGCodeProgress_SIG, this, &LoadGCodeStatusDialog::loadingGCodeProgress_SLOT);
        connect(m_engine, &Engine::buildingSegmentsProgress_SIG, this,
                &LoadGCodeStatusDialog::buildingSegmentsProgress_SLOT);
        connect(m_engine, &Engine::optymalizationProgress_SIG, this,
                &LoadGCodeStatusDialog::optymalizationProgress_SLOT);
    }
}

void LoadGCodeStatusDialog::loadingGCodeProgress_SLOT(int percent)
{
    m_pbRead->setValue(percent);
}

void LoadGCodeStatusDialog::buildingSegmentsProgress_SLOT(int percent)
{
    m_pbSeg->setValue(percent);
}

void LoadGCodeStatusDialog::optymalizationProgress_SLOT(int percent)
{
    m_pbOpt->setValue(percent);
}

void LoadGCodeStatusDialog::generatingView_SLOT(int percent)
{
    m_pbView->setValue(percent);
    if (percent >= 60)
        setWindowOpacity(1.0 - (percent - 60) / 40.0);
}

void LoadGCodeStatusDialog::loadingGCodeFileFinished_SLOT()
{
    m_loading = false;
    close();
}

void LoadGCodeStatusDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void LoadGCodeStatusDialog::closeEvent(QCloseEvent *event)
{
    if (m_loading && m_engine) {
        Q_EMIT m_engine->stopLoadingGCode_SIG(
                StopActSource(ActSource(ActSourceType::loadGCodeStatusDialogStopButton, 0),
                              ActSource(ActSourceType::none, 0), ActStopReason::none));
    }
    event->accept();
}
