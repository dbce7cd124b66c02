// The G-code editor's highlighter on a 100,000-line program: highlighting the whole file, and the
// re-highlight after one typed character in the middle of it (what the operator waits for while
// typing). Goal: one edit under 5 ms.
// Opening a program of 1,000,000 lines (about 50 MB) in the G-code editor window: the time until
// it is in, and the longest the event loop waited meanwhile. Goal: the loop never waits 0.5 s.
#include "editors/gcodeeditwindow.h"
#include "editors/textedit.h"
#include "screen/gcodehighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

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
        benchmark::DoNotOptimize(h->isColouringPending());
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

// The whole window, as the operator opens a file: read on a worker, put in in steps.
void BM_OpenLargeProgram(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the program");
            return;
        }
        for (int i = 0; i < lines; ++i)
            f.write(QStringLiteral("N%1 G1 X%2 Y%3 Z-0.5 F1200 S12000\n")
                            .arg(i)
                            .arg(i % 500 * 0.1, 0, 'f', 4)
                            .arg(i / 500 * 0.1, 0, 'f', 4)
                            .toLatin1());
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
