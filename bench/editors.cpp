// The G-code editor's highlighter on a 100,000-line program: highlighting the whole file (set at
// once: the first turn of the event loop colours what fits into it, the rest follows in later
// turns), and the re-highlight after one typed character in the middle of it (what the operator
// waits for while typing). Goal: one edit under 5 ms.
// Opening a program of 1,000,000 lines (about 50 MB) in the G-code editor window: the time until
// it is in, and the longest the event loop waited meanwhile. Goal: the loop never waits 0.5 s.
// What the operator meets meanwhile (BM_ClicksWhileLoading, on an X display only: run under
// xvfb-run with QT_QPA_PLATFORM=xcb): real clicks sent through the X server (xdotool) to another
// window while the editor loads 200,000 and 1,000,000 lines, each one sent when the one before was
// answered; the delay to the button's press from xdotool's start and from its end. BM_ClicksIdle
// is the same with nothing loading (what xdotool itself takes). Goal: no click waits 0.5 s. BM_CloseWhileLoading closes the
// editor halfway through a 1,000,000-line load: how long the close takes, and the longest wait of
// the event loop while the text put in so far is freed.
#include "editors/gcodeeditwindow.h"
#include "editors/textedit.h"
#include "screen/gcodehighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 100000;

const QString &programText()
{
    static const QString text = [] {
        QStringList l;
        l.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            if (i % 50 == 0)
                l << QStringLiteral("(section %1) ; tool change").arg(i);
            else
                l << QStringLiteral("N%1 G1 X%2 Y%3 Z-0.5 F1200 S12000")
                                .arg(i)
                                .arg(i % 500 * 0.1, 0, 'f', 4)
                                .arg(i / 500 * 0.1, 0, 'f', 4);
        }
        return l.join(QLatin1Char('\n'));
    }();
    return text;
}

// Loading the text into the editor with its highlighter, as the editor window does.
void BM_HighlightWholeFile(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<TextEdit>();
        edit->resize(600, 500);
        edit->show();
        auto *h = new GCodeEditorHighlighter(edit->document());
        QCoreApplication::processEvents(); // as in the window: the highlighter exists before a file is read
        state.ResumeTiming();
        edit->setPlainText(programText());
        // What does not fit into the first turn is coloured in the turns after it.
        while (h->isColouringPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_HighlightWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed into a line in the middle, then taken out again: each is one edit and its
// re-highlight.
void BM_EditRehighlight(benchmark::State &state)
{
    TextEdit edit;
    edit.resize(600, 500);
    edit.show();
    new GCodeEditorHighlighter(edit.document());
    QCoreApplication::processEvents();
    edit.setPlainText(programText());
    QTextCursor cursor(edit.document()->findBlockByNumber(kLines / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    QCoreApplication::processEvents();
    bool insert = true;
    for (auto _ : state) {
        QTextCursor c = edit.textCursor();
        if (insert)
            c.insertText(QStringLiteral("7"));
        else
            c.deletePreviousChar();
        edit.setTextCursor(c);
        insert = !insert;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditRehighlight)->Unit(benchmark::kMicrosecond);

bool writeProgram(const QString &path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < lines; ++i)
        f.write(QStringLiteral("N%1 G1 X%2 Y%3 Z-0.5 F1200 S12000\n")
                        .arg(i)
                        .arg(i % 500 * 0.1, 0, 'f', 4)
                        .arg(i / 500 * 0.1, 0, 'f', 4)
                        .toLatin1());
    return true;
}

// The whole window, as the operator opens a file: read on a worker, put in in steps.
void BM_OpenLargeProgram(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    if (!writeProgram(path, lines)) {
        state.SkipWithError("cannot write the program");
        return;
    }
    qint64 longestGap = 0;
    int turns = 0;
    for (auto _ : state) {
        GCodeEditWindow window;
        window.askMaybeSave = [] {
            return int(QMessageBox::Discard);
        };
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer sinceTurn;
        QTimer zero;
        zero.setInterval(0);
        QObject::connect(&zero, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, sinceTurn.restart());
            ++turns;
        });
        sinceTurn.start();
        zero.start();
        window.openGCodeFile_SLOT(path);
        longestGap = qMax(longestGap, sinceTurn.restart());
        while (window.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        zero.stop();
        benchmark::DoNotOptimize(window.editor()->document()->blockCount());
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longestGap);
    state.counters["loop_turns"] = double(turns);
}
BENCHMARK(BM_OpenLargeProgram)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Another top-level window with one button, standing for the main window beside the editor.
struct ClickTarget
{
    ClickTarget()
    {
        window.setWindowTitle(QStringLiteral("main"));
        window.setGeometry(20, 40, 400, 300);
        button = new QPushButton(QStringLiteral("E-STOP"), &window);
        button->setGeometry(0, 0, 400, 300);
        QObject::connect(button, &QPushButton::pressed, [this] {
            const qint64 now = clock.elapsed();
            delays.push_back(now - sentAt.load());
            // xdotool may still be on its way out when the press comes.
            const qint64 sent = sentBy.load();
            afterSent.push_back(sent >= 0 ? qMax<qint64>(0, now - sent) : 0);
            ++answered;
        });
        window.show();
        clock.start();
    }
    bool ready()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return false;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        target = button->mapToGlobal(button->rect().center());
        return true;
    }
    // Clicks from a thread of its own, each one when the one before was answered, until stopped.
    void startClicking()
    {
        stop = false;
        clicker = std::thread([this] {
            int sent = 0;
            while (!stop) {
                if (answered.load() == sent) {
                    ++sent;
                    sentBy = -1;
                    sentAt = clock.elapsed();
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"), QString::number(target.x()),
                                       QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1")});
                    sentBy = clock.elapsed();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void stopClicking()
    {
        stop = true;
        clicker.join();
        // A click still under way is answered, or given up.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // From the start of xdotool (delay_*) and from its end, when the click has left it
    // (after_sent_*).
    void report(benchmark::State &state) const
    {
        const auto counters = [&state](std::vector<qint64> sorted, const char *name) {
            std::sort(sorted.begin(), sorted.end());
            if (sorted.empty())
                return;
            state.counters[std::string(name) + "_median_ms"] = double(sorted[sorted.size() / 2]);
            state.counters[std::string(name) + "_max_ms"] = double(sorted.back());
        };
        state.counters["clicks"] = double(delays.size());
        counters(delays, "delay");
        counters(afterSent, "after_sent");
    }

    QWidget window;
    QPushButton *button = nullptr;
    QPoint target;
    QElapsedTimer clock;
    std::atomic<qint64> sentAt{0};
    std::atomic<qint64> sentBy{-1};
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    std::vector<qint64> delays;
    std::vector<qint64> afterSent;
    std::thread clicker;
};

void BM_ClicksWhileLoading(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    if (!writeProgram(path, lines)) {
        state.SkipWithError("cannot write the program");
        return;
    }
    ClickTarget main;
    if (!main.ready()) {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb) and xdotool");
        return;
    }
    for (auto _ : state) {
        GCodeEditWindow window;
        window.askMaybeSave = [] {
            return int(QMessageBox::Discard);
        };
        window.setGeometry(500, 40, 600, 500);
        window.show();
        QCoreApplication::processEvents();
        window.openGCodeFile_SLOT(path);
        main.startClicking();
        while (window.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        main.stopClicking();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    main.report(state);
}
BENCHMARK(BM_ClicksWhileLoading)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClicksIdle(benchmark::State &state)
{
    ClickTarget main;
    if (!main.ready()) {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb) and xdotool");
        return;
    }
    for (auto _ : state) {
        main.startClicking();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        main.stopClicking();
    }
    main.report(state);
}
BENCHMARK(BM_ClicksIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CloseWhileLoading(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    if (!writeProgram(path, lines)) {
        state.SkipWithError("cannot write the program");
        return;
    }
    qint64 closeMs = 0;
    qint64 longestGap = 0;
    qint64 freedMs = 0;
    for (auto _ : state) {
        GCodeEditWindow window;
        window.askMaybeSave = [] {
            return int(QMessageBox::Discard);
        };
        window.show();
        window.openGCodeFile_SLOT(path);
        while (window.isLoading() && window.editor()->document()->blockCount() < lines / 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QPointer<QTextDocument> filled = window.editor()->document();
        QElapsedTimer close;
        close.start();
        window.close();
        closeMs = close.elapsed();
        QElapsedTimer sinceTurn;
        QTimer zero;
        zero.setInterval(0);
        QObject::connect(&zero, &QTimer::timeout, [&] { longestGap = qMax(longestGap, sinceTurn.restart()); });
        sinceTurn.start();
        zero.start();
        while (!filled.isNull())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        zero.stop();
        freedMs = close.elapsed();
    }
    state.counters["close_ms"] = double(closeMs);
    state.counters["freed_after_ms"] = double(freedMs);
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(BM_CloseWhileLoading)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataRoot;
    if (qEnvironmentVariableIsEmpty("KESTRIN_DATA_DIR"))
        qputenv("KESTRIN_DATA_DIR", dataRoot.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
