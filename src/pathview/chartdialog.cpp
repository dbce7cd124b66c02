/*
 * Puts a chart beside a panel of controls and shows both in a dialog that deletes itself when
 * closed. A click in the panel becomes a signal carrying a series, group or scale number, which
 * the enclosing widget passes to the chart. Panel and chart receive the same data, first series
 * and limit, so the series numbers sent by the panel are those of the data set, not positions in
 * the panel.
 */
#include "pathview/chartdialog.h"

#include "engine/engine.h"
#include "pathview/glchart.h"
#include "tester/graphdata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the end, exclusive, of the shown range; a limit of 0 or less means up to the last series.
// With 26 series and a limit of 6, first 6 ends at 12, while first 24 is cut to 26. Null data
// gives 0, or no series at all for a first of 0 or more.
int seriesEndOf(const GraphSeries *data, int first, int limit)
{
    const int count = data ? data->seriesCount() : 0;
    return limit > 0 && first + limit < count ? first + limit : count;
}

} // namespace

ChartSeriesDescFrame::ChartSeriesDescFrame(const QString &name, int series, QWidget *parent)
    : QWidget(parent), m_checkBox(new QCheckBox(name, this)), m_series(series)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox, 0, 0);
    // Checked before the connection is made, so the initial state sends no signal.
    m_checkBox->setChecked(true);
    // The name is overloaded: the empty qOverload picks the slot without arguments, which then
    // emits the two-argument signal with the series number added.
    connect(m_checkBox, &QCheckBox::stateChanged, this, qOverload<>(&ChartSeriesDescFrame::stateChanged));
}

void ChartSeriesDescFrame::stateChanged()
{
    Q_EMIT stateChanged(m_series, m_checkBox->isChecked());
}

ChartControlFrame::ChartControlFrame(std::shared_ptr<const GraphSeries> series, int firstSeries, int seriesLimit,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    auto makeBox = [this, grid](const QString &title, int row) {
        auto *box = new QGroupBox(title, this);
        auto *column = new QVBoxLayout(box);
        grid->addWidget(box, row, 0);
        return std::make_pair(box, column);
    };

    auto [scaleBox, scaleColumn] = makeBox(tr("Scale:"), 0);
    for (const QString &name : {tr("Position"), tr("Velocity"), tr("Acceleration"), tr("Jerk")}) {
        // Radio buttons exclude one another within a parent, so the separate boxes let scale and
        // group be chosen independently.
        auto *b = new QRadioButton(name, scaleBox);
        scaleColumn->addWidget(b);
        m_scaleButtons.append(b);
        // clicked is sent for a user's click but not for setChecked(), so code that checks a
        // button must emit the scale signal itself.
        connect(b, &QRadioButton::clicked, this, &ChartControlFrame::scaleRadioClickedSlot);
    }
    m_scaleButtons.first()->setChecked(true);
    scaleColumn->addStretch();

    auto [groupBox, groupColumn] = makeBox(tr("Graphs groups:"), 1);
    for (const QString &name : {tr("All"), tr("Position"), tr("Velocity"), tr("Acceleration"), tr("Jerk")}) {
        auto *b = new QRadioButton(name, groupBox);
        groupColumn->addWidget(b);
        m_groupButtons.append(b);
        connect(b, &QRadioButton::clicked, this, &ChartControlFrame::graphsGroupRadioClickedSlot);
    }
    m_groupButtons.first()->setChecked(true);
    groupColumn->addStretch();

    auto [seriesBox, seriesColumn] = makeBox(tr("Graphs:"), 2);
    // The end is computed from the clamped start, so a negative firstSeries does not shorten the
    // range. With null data the end is 0 and the loop never touches the pointer.
    const int first = std::max(0, firstSeries);
    const int end = seriesEndOf(series.get(), first, seriesLimit);
    for (int j = first; j < end; ++j) {
        auto *f = new ChartSeriesDescFrame(series->seriesName(j), j, seriesBox);
        seriesColumn->addWidget(f);
        m_seriesFrames.append(f);
        connect(f, qOverload<int, bool>(&ChartSeriesDescFrame::stateChanged), this,
                &ChartControlFrame::graphCheckboxClicked);
    }
    seriesColumn->addStretch();
}

void ChartControlFrame::graphsGroupRadioClickedSlot()
{
    int n = -1;
    for (int i = 0; i < m_groupButtons.size(); ++i)
        if (m_groupButtons.at(i)->isChecked())
            n = i;
    if (n < 0)
        return;
    Q_EMIT graphsGroupRadioClicked(n);
    // All unlocks every scale and series but leaves the chosen scale as it was.
    if (n == 0) {
        for (QRadioButton *b : qAsConst(m_scaleButtons))
            b->setEnabled(true);
        for (ChartSeriesDescFrame *f : qAsConst(m_seriesFrames))
            f->setEnabled(true);
        return;
    }
    // Group numbers start with All at 0 and scales do not, hence the shift: Velocity is group 2
    // and scale 1. The scale is then locked to the group by disabling the other buttons.
    m_scaleButtons.at(n - 1)->setChecked(true);
    Q_EMIT scaleRadioClicked(n - 1);
    for (int i = 0; i < m_scaleButtons.size(); ++i)
        m_scaleButtons.at(i)->setEnabled(i == n - 1);
    // Frames count from series 0; the two velocity extras (24, 25) go with the velocity group.
    for (int i = 0; i < m_seriesFrames.size(); ++i)
        m_seriesFrames.at(i)->setEnabled(i / 6 + 1 == n);
    for (int i : {24, 25})
        if (i < m_seriesFrames.size())
            m_seriesFrames.at(i)->setEnabled(n == 2);
}

void ChartControlFrame::scaleRadioClickedSlot()
{
    for (int i = 0; i < m_scaleButtons.size(); ++i)
        if (m_scaleButtons.at(i)->isChecked())
            Q_EMIT scaleRadioClicked(i);
}

GLChartSet::GLChartSet(std::shared_ptr<const GraphSeries> series, int firstSeries, int seriesLimit, double timeStep,
                       QWidget *parent)
    : QWidget(parent), m_chart(new GLChart(series, firstSeries, seriesLimit, timeStep, this)),
      m_controls(new ChartControlFrame(series, firstSeries, seriesLimit)), m_scroll(new QScrollArea(this))
{
    // The controls are created without a parent; the scroll area takes ownership of them here.
    m_scroll->setWidget(m_controls);
    m_scroll->setWidgetResizable(true);
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_chart, 0, 0);
    grid->addWidget(m_scroll, 0, 1);
    // The controls keep at least 190 pixels, while the 80 to 1 stretch gives nearly all spare
    // width to the chart.
    grid->setColumnMinimumWidth(1, 190);
    grid->setColumnStretch(0, 80);
    grid->setColumnStretch(1, 1);
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    connect(m_controls, &ChartControlFrame::graphCheckboxClicked, this, &GLChartSet::graphCheckboxClicked);
    connect(m_controls, &ChartControlFrame::graphsGroupRadioClicked, this, &GLChartSet::graphsGroupRadioClicked);
    connect(m_controls, &ChartControlFrame::scaleRadioClicked, this, &GLChartSet::scaleRadioClicked);
}

void GLChartSet::graphCheckboxClicked(int series, bool checked)
{
    m_chart->setSeriesVisible(series, checked);
}

void GLChartSet::graphsGroupRadioClicked(int group)
{
    m_chart->setGroupFilter(group);
}

void GLChartSet::scaleRadioClicked(int group)
{
    m_chart->setScaleGroup(group);
}

GLChartDialog::GLChartDialog(std::shared_ptr<const GraphSeries> series, int firstSeries, int seriesLimit,
                             double timeStep, QWidget *parent)
    : QDialog(parent), m_set(new GLChartSet(std::move(series), firstSeries, seriesLimit, timeStep, this))
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_set, 0, 0);
    grid->setColumnStretch(0, 100);
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

// close() sends a close event, so a dialog ended by accept or reject also reaches closeEvent() and
// gets deleted.
void GLChartDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void GLChartDialog::closeEvent(QCloseEvent *event)
{
    // Deletion waits for the event loop, so the object still exists for the base call below. The
    // dialog must therefore be created with new, never on the stack.
    deleteLater();
    QDialog::closeEvent(event);
}

GLChartDialog *openTesterChartDialog(Engine *engine, QWidget *parent)
{
    if (!engine)
        return nullptr;
    std::shared_ptr<const GraphSeries> data = engine->getTestChartData();
    if (!data)
        return nullptr;
    // First 0 and limit 0 select all series.
    auto *dialog = new GLChartDialog(std::move(data), 0, 0, engine->getTestTimeStep(), parent);
    dialog->setModal(true);
    // show() returns at once even for a modal dialog. The returned pointer is good only until the
    // dialog closes, and the shared data pointer keeps the series alive meanwhile.
    dialog->show();
    return dialog;
}
