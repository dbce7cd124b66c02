// The G-code editor's highlighter on a 100,000-line program: highlighting the whole file, and the
// re-highlight after one typed character in the middle of it (what the operator waits for while
// typing). Goal: one edit under 5 ms.
#include "editors/textedit.h"
#include "screen/gcodehighlighter.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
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
        benchmark::DoNotOptimize(h->highlightedBlockCount());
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
