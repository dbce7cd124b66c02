/*
 * Samples timers and counters on a QTimer, keeps the history in a DiagGraphValues ring and draws
 * the ticked lines over a grid. A timer tick ends in update_SLOT(), which takes the registry
 * snapshots, adds a colour, a drawn flag and a list row for new names, stores the sample and
 * repaints the chart. A tick on a check box travels by name from row to list to dialog, which sets
 * the drawn flag the chart reads. Colours and flags are indexed like the lines of m_values, so the
 * three must grow and be cleared together.
 */
#include "diagview/diaggraph.h"

#include "config/datapaths.h"
#include "diagnostics/diagnosticslog.h"
#include "diagnostics/diagregistry.h"

#include "base/ui/languagechange.h"
#include "base/ui/windowfit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Set by the DiagGraph constructor and cleared by its destructor; being atomic, it can be read
// from another thread without a lock.
std::atomic<bool> g_diagGraphOpen{false};

const std::array<QColor, 40> &linePalette()
{
    static const std::array<QColor, 40> colors = [] {
        std::array<QColor, 40> c;
        const int rgb[38][3]
                = {{240, 248, 255}, {127, 255, 0},   {218, 168, 32},  {173, 216, 230}, {255, 160, 122}, {50, 205, 50},
                   {147, 112, 216}, {216, 112, 147}, {128, 0, 128},   {46, 139, 87},   {64, 224, 208},  {255, 140, 0},
                   {255, 0, 0},     {0, 255, 127},   {238, 130, 238}, {0, 255, 255},   {0, 0, 255},     {240, 230, 140},
                   {255, 0, 255},   {255, 69, 0},    {160, 82, 45},   {70, 130, 180},  {245, 222, 179}, {127, 255, 212},
                   {139, 0, 0},     {255, 20, 147},  {119, 136, 153}, {205, 133, 63},  {165, 42, 42},   {255, 192, 203},
                   {220, 20, 60},   {211, 211, 211}, {255, 255, 224}, {221, 160, 221}, {255, 255, 0},   {0, 255, 255},
                   {255, 215, 0},   {154, 205, 50}};
        // The table fills slots 0 to 37. Slots 38 and 39 keep the default QColor, which is
        // invalid, and both the row's swatch and the chart show an invalid colour as black.
        for (int i = 0; i < 38; ++i)
            c[size_t(i)] = QColor(rgb[i][0], rgb[i][1], rgb[i][2], 255);
        return c;
    }();
    return colors;
}

// The filter the Load dialog chose last, read and written under one key.
QString filterKey()
{
    // The profile name is part of the key, so each profile remembers its own filter.
    return currentProfileName() + QStringLiteral("/OpenFlt");
}

} // namespace

bool isDiagGraphOpen()
{
    // A dialog that was closed still counts as open until its deferred deletion has run.
    return g_diagGraphOpen.load();
}

// ------------------------------------------------------------------------------------- chart

DiagGraphChart::DiagGraphChart(QWidget *parent) : QWidget(parent)
{
    // Qt fills the widget with the Window colour before paintEvent(), which itself draws just the
    // lines and the grid.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x41));
    setPalette(p);
}

// Keeps the pointers and copies nothing, so the three objects must exist whenever the chart
// paints. Their contents may change between repaints, and while one pointer is null the grid alone
// is drawn.
void DiagGraphChart::setData(const DiagGraphValues *values, const QVector<QColor> *colors, const QVector<bool> *drawn)
{
    m_values = values;
    m_colors = colors;
    m_drawn = drawn;
}

// The step is a power of ten derived from the range. For 80, p is 2, so a left click gives 80 - 10
// = 70 and a right click 90. For exactly 100 a left click gives 90, but a right click adds 100 and
// gives 200.
int DiagGraphChart::yMaxAfterClick(int yMax, Qt::MouseButtons buttons)
{
    const double lg = std::log10(double(std::max(yMax, 1)));
    int p = int(std::ceil(lg));
    // A range of 1 has logarithm 0, which would make the lower step 0.1, rounded to 0; with p = 1
    // that step is 1.
    if (lg == 0.0)
        p = 1;
    int up = int(std::lround(std::pow(10.0, p)));
    const int down = int(std::lround(std::pow(10.0, p - 1)));
    if (yMax != up)
        up = down;
    if (buttons & Qt::LeftButton) {
        // The result stays at 1 or more, because paintEvent() divides by a height derived from the
        // range.
        const int lowered = yMax - down;
        return lowered <= 0 ? 1 : lowered;
    }
    if (buttons & Qt::RightButton)
        return std::min(yMax + up, 10000);
    return yMax;
}

// Unrolls a ring of Columns samples into Columns - 1 joined segments. A row shorter than the ring
// gives none.
QVector<QLineF> DiagGraphChart::lineSegments(const QVector<double> &row, int index)
{
    QVector<QLineF> segments;
    const int n = DiagGraphValues::Columns;
    if (row.size() < n)
        return segments;
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: with 400 columns, -1 becomes 399 and 400 becomes 0.
    const int h = ((index % n) + n) % n;
    segments.reserve(n - 1);
    for (int k = 1; k < n; ++k) {
        // h is the oldest column and k walks on from it around the ring. Samples lie two units
        // apart, so with 400 columns the last segment runs from x 796 to 798.
        const double a = float(row.at((h + k - 1) % n));
        const double b = float(row.at((h + k) % n));
        segments.append(QLineF(2.0 * (k - 1), a, 2.0 * k, b));
    }
    return segments;
}

void DiagGraphChart::gridRows(int yMax, QVector<int> *minor, QVector<int> *major)
{
    minor->clear();
    major->clear();
    if (yMax >= 1000 || yMax <= 0)
        return;
    // For 80, rows 0, 10 and so on to 70 are major and the rest up to 79 minor; for 500 the majors
    // alone are kept. The row at yMax itself is left out.
    for (int i = 0; i < yMax; ++i) {
        if (i % 10 == 0)
            major->append(i);
        else if (yMax < 100)
            minor->append(i);
    }
}

void DiagGraphChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Chart x 0..800 across the width, y -0.1 yMax (bottom) .. yMax (top).
    const double bottom = -0.1 * m_yMax;
    const double sx = width() / 800.0;
    // For a range of 80 the height spans 88 units, from -8 to 80, so zero lies 80/88 of the way
    // down.
    const double sy = height() / (m_yMax - bottom);
    auto map = [&](const QPointF &c) {
        return QPointF(c.x() * sx, (m_yMax - c.y()) * sy);
    };
    if (m_values && m_colors && m_drawn) {
        // The shortest of the four bounds the loop, so no list is read past its end if their
        // lengths differ.
        const int lines = std::min(
                {m_values->lineCount(), int(m_values->values().size()), int(m_drawn->size()), int(m_colors->size())});
        for (int g = 0; g < lines; ++g) {
            if (!m_drawn->at(g))
                continue;
            const QColor c = m_colors->at(g).isValid() ? m_colors->at(g) : QColor(Qt::black);
            p.setPen(QPen(c, 1.0));
            for (const QLineF &s : lineSegments(m_values->values().at(g), m_values->index()))
                p.drawLine(QLineF(map(s.p1()), map(s.p2())));
        }
    }
    QVector<int> minor, major;
    // Drawn after the lines, so the grid lies on top of them.
    gridRows(m_yMax, &minor, &major);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    for (int y : minor)
        p.drawLine(QLineF(map({0, double(y)}), map({800, double(y)})));
    p.setPen(QPen(QColor(180, 180, 180), 1.0));
    for (int y : major)
        p.drawLine(QLineF(map({0, double(y)}), map({800, double(y)})));
}

void DiagGraphChart::mousePressEvent(QMouseEvent *event)
{
    // With both buttons held the left one wins, since yMaxAfterClick() tests it first.
    m_yMax = yMaxAfterClick(m_yMax, event->buttons());
    update();
}

// ------------------------------------------------------------------------------------- rows

DiagConfForm::DiagConfForm(const QString &name, const QColor &color, QWidget *parent) : QWidget(parent), m_name(name)
{
    setObjectName(QStringLiteral("DiagConfForm"));
    resize(200, 40);
    setMinimumWidth(200);
    auto *row = new QHBoxLayout(this);
    m_check = new QCheckBox(name, this);
    m_check->setObjectName(QStringLiteral("nameCB"));
    m_check->setMinimumWidth(150);
    m_swatch = new QWidget(this);
    m_swatch->setObjectName(QStringLiteral("colorW"));
    QPalette p = m_swatch->palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(color.isValid() ? color : QColor(Qt::black)));
    m_swatch->setPalette(p);
    m_swatch->setAutoFillBackground(true);
    row->addWidget(m_check);
    row->addWidget(m_swatch);
    connect(m_check, &QCheckBox::toggled, this, &DiagConfForm::enableCBChanged_SLOT);
}

void DiagConfForm::enableCBChanged_SLOT(bool on)
{
    // The row reports its name, not a position; the dialog looks the line up by that name.
    Q_EMIT enableChanged_SIG(m_name, on);
}

DiagConfsForm::DiagConfsForm(QWidget *parent) : QWidget(parent)
{
    m_grid = new QGridLayout(this);
}

DiagConfsForm::~DiagConfsForm()
{
    clearConfs();
}

void DiagConfsForm::addConf(const QString &name, const QColor &color)
{
    // A repeated name gets no second row, though addLine() has already appended its colour and
    // flag, which keeps those two in step with m_values.
    if (m_byName.contains(name))
        return;
    m_byName.insert(name, m_byName.size());
    auto *row = new DiagConfForm(name, color, this);
    m_rows.append(row);
    m_grid->addWidget(row, m_grid->rowCount(), 0);
    connect(row, &DiagConfForm::enableChanged_SIG, this, &DiagConfsForm::enableChanged_SIG);
}

void DiagConfsForm::clearConfs()
{
    // The rows are deleted at once, not deferred, so this must not run from inside a row's own
    // signal.
    while (!m_rows.isEmpty()) {
        DiagConfForm *row = m_rows.takeLast();
        m_grid->removeWidget(row);
        delete row;
    }
    m_byName.clear();
}

// ------------------------------------------------------------------------------------- dialog

QColor DiagGraph::paletteColor(int slot)
{
    return slot >= 0 && slot < 40 ? linePalette()[size_t(slot)] : QColor();
}

// "5" gives 10; an empty text, "-5" or a number too large for an unsigned int gives 50. A value
// that fits unsigned but not int, such as 4000000000, is cut to the largest int, so the cast
// cannot turn negative.
int DiagGraph::intervalFromText(const QString &text)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 10);
    const uint chosen = ok ? v : 50u;
    return int(std::min<uint>(std::max<uint>(chosen, 10u), uint(std::numeric_limits<int>::max())));
}

DiagGraph::DiagGraph(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DiagGraph"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("saveB"));
    m_load = new QPushButton(tr("Load"), this);
    m_load->setObjectName(QStringLiteral("loadB"));
    auto *timeRow = new QHBoxLayout;
    auto *updateTime = new QLabel(tr("Update time"), this);
    timeRow->addWidget(updateTime);
    m_updateTime = new QLineEdit(this);
    m_updateTime->setObjectName(QStringLiteral("updateTimeLE"));
    timeRow->addWidget(m_updateTime);
    auto *ms = new QLabel(tr("ms"), this);
    timeRow->addWidget(ms);
    m_run = new QPushButton(tr("START"), this);
    m_run->setObjectName(QStringLiteral("runB"));
    timeRow->addWidget(m_run);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    auto *contentsLayout = new QVBoxLayout(contents);
    m_confs = new DiagConfsForm(contents);
    m_confs->setObjectName(QStringLiteral("confWidget"));
    contentsLayout->addWidget(m_confs);
    contentsLayout->addStretch(1);
    scroll->setWidget(contents);
    left->addWidget(m_save);
    left->addWidget(m_load);
    left->addLayout(timeRow);
    left->addWidget(scroll);
    m_chart = new DiagGraphChart(this);
    m_chart->setObjectName(QStringLiteral("graphWidget"));
    // Small enough that the window, frame included, fits a 1024 x 600 screen; the chart takes
    // whatever room the window has beyond it.
    m_chart->setMinimumSize(640, 400);
    outer->addLayout(left);
    outer->addWidget(m_chart, 1);
    setWindowTitle(tr("Timers and counters"));
    languagechange::follow(this, [this, updateTime, ms] {
        setWindowTitle(tr("Timers and counters"));
        m_save->setText(tr("Save"));
        m_load->setText(tr("Load"));
        updateTime->setText(tr("Update time"));
        ms->setText(tr("ms"));
        // The button's text depends on the state, so a change of language during sampling has to
        // keep STOP.
        m_run->setText(m_timer.isActive() ? tr("STOP") : tr("START"));
    });
    resize(windowfit::boundedSize(this, QSize(1093, 618)));
    g_diagGraphOpen = true;
    m_updateTime->setText(QString::number(m_values.getInterval()));
    // The chart reads these members in place; after a change to them an update() is enough.
    m_chart->setData(&m_values, &m_colors, &m_drawn);
    m_pathMaker = [](const QString &prefix) {
        return dbgXmlFilePath(prefix);
    };
    m_chooser = [](const QString &startDir, QString *filter) {
        return QFileDialog::getOpenFileName(nullptr, tr("Open file"), startDir, tr("Xml (*.xml);;All (*.*)"), filter);
    };
    connect(m_run, &QPushButton::clicked, this, &DiagGraph::runBClicked_SLOT);
    connect(m_save, &QPushButton::clicked, this, &DiagGraph::saveBClicked_SLOT);
    connect(m_load, &QPushButton::clicked, this, &DiagGraph::loadBClicked_SLOT);
    connect(m_updateTime, &QLineEdit::editingFinished, this, &DiagGraph::updateTimeLEChanged_SLOT);
    connect(&m_timer, &QTimer::timeout, this, &DiagGraph::update_SLOT);
    connect(m_confs, &DiagConfsForm::enableChanged_SIG, this, &DiagGraph::enableChanged_SLOT);
}

DiagGraph::~DiagGraph()
{
    g_diagGraphOpen = false;
}

// Must be called once per new line of m_values, in line order, so that the appended entries get
// the line's index. The cursor moves before it is used: the first line takes slot 1, and slot 0
// comes with the 40th. New lines start undrawn.
void DiagGraph::addLine(const QString &name)
{
    ++m_paletteCursor;
    if (m_paletteCursor >= 40)
        m_paletteCursor = 0;
    m_colors.append(paletteColor(m_paletteCursor));
    m_drawn.append(false);
    m_confs->addConf(name, m_colors.last());
}

void DiagGraph::update_SLOT()
{
    const DiagValues<double> timers = diagTimersSnapshot(0);
    const DiagValues<unsigned int> counters = diagCountersSnapshot(0);
    // The line count before each name update marks where the new lines begin. Timers and counters
    // are handled in turn, so each group's additions get their entries before the next group adds
    // more.
    int before = m_values.lineCount();
    m_values.updateTimerNames(timers);
    for (int g = before; g < m_values.lineCount(); ++g)
        addLine(m_values.getName(unsigned(g)));
    before = m_values.lineCount();
    m_values.updateCounterNames(counters);
    for (int g = before; g < m_values.lineCount(); ++g)
        addLine(m_values.getName(unsigned(g)));
    m_values.sample(timers, counters);
    // Reset after the sample is stored, so the next snapshot starts afresh.
    diagTimersReset(0);
    diagCountersReset(0);
    // The chart takes index() as the oldest column, so the ring moves on before the repaint.
    m_values.advance();
    m_chart->update();
}

void DiagGraph::stopSampling()
{
    m_timer.stop();
    m_run->setText(tr("START"));
    m_save->setEnabled(true);
    m_load->setEnabled(true);
}

void DiagGraph::stopGraph_SLOT()
{
    stopSampling();
}

void DiagGraph::runBClicked_SLOT()
{
    if (m_timer.isActive()) {
        stopSampling();
        return;
    }
    // A loaded dump is wiped before new samples come in. After a plain stop the history stays, and
    // sampling continues it.
    if (m_loaded)
        clearGraph();
    m_timer.start(m_values.getInterval());
    m_run->setText(tr("STOP"));
    // Saving and loading are blocked while ticks change the history; stopSampling() allows them
    // again.
    m_save->setEnabled(false);
    m_load->setEnabled(false);
    m_loaded = false;
}

void DiagGraph::clearGraph()
{
    // Starting the cursor over gives the next lines the same colours in the same order.
    m_paletteCursor = 0;
    m_colors.clear();
    m_drawn.clear();
    m_confs->clearConfs();
    m_values.clear();
}

void DiagGraph::updateTimeLEChanged_SLOT()
{
    const int interval = intervalFromText(m_updateTime->text());
    m_values.setInterval(interval);
    // The running timer keeps its old interval, so sampling stops here, and the next START reads
    // the new one. This happens even if the number was not changed.
    if (m_timer.isActive())
        stopSampling();
    const QSignalBlocker block(m_updateTime);
    m_updateTime->setText(QString::number(interval));
}

void DiagGraph::saveBClicked_SLOT()
{
    m_save->setEnabled(false);
    const QString target = m_pathMaker ? m_pathMaker(QString::fromLatin1(DiagGraphValues::FilePrefix)) : QString();
    if (!target.isEmpty())
        QDir().mkpath(QFileInfo(target).absolutePath());
    else
        qCWarning(lcDiagnostics).noquote() << "Timers and counters graph:" << noProfileForDumps();
    // save() is called with an empty target too; the branch above has then logged why there is no
    // path.
    m_lastSaved = m_values.save(target, QStringLiteral("Save button in DiagGraph clicked."));
    m_save->setEnabled(true);
}

void DiagGraph::loadBClicked_SLOT()
{
    QSettings settings;
    QString filter = settings.value(filterKey()).toString();
    const QString file = m_chooser ? m_chooser(dbgDir(), &filter) : QString();
    // The filter is stored even when the dialog was cancelled; the shown graph is left alone in
    // that case.
    settings.setValue(filterKey(), filter);
    if (file.isEmpty())
        return;
    clearGraph();
    m_values.load(file);
    // The lines of the dump get fresh colours and cleared flags, so the chart stays empty until a
    // row is ticked.
    for (int g = 0; g < m_values.lineCount(); ++g)
        addLine(m_values.getName(unsigned(g)));
    m_chart->update();
    m_loaded = true;
}

void DiagGraph::enableChanged_SLOT(QString name, bool on)
{
    const int number = m_values.indexOf(name);
    if (number < 0 || number >= m_drawn.size())
        return;
    m_drawn[number] = on;
    // During sampling the next tick repaints anyway.
    if (!m_timer.isActive())
        m_chart->update();
}

void DiagGraph::done(int result)
{
    QDialog::done(result);
    close();
}

void DiagGraph::closeEvent(QCloseEvent *event)
{
    // Deletion waits for the event loop, so the timer is stopped first to keep ticks from reaching
    // a closed dialog. Because of deleteLater() the dialog has to be created with new.
    m_timer.stop();
    deleteLater();
    // For a visible dialog the base class calls reject(), which leads to done(); the close() there
    // finds the closing under way and sends no second event.
    QDialog::closeEvent(event);
}
