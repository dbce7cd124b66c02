// A screen's set-up from its files: the colour step with a large style sheet (every tool-path
// colour carrier restyled from one sheet) and the whole set-up of screens of many widgets (file,
// colours, widgets, styles, rendering), of style sheets and of stored pictures up to their limits
// and past them. Goals: the colour step with a 16 MB sheet (the largest one read) in seconds, not
// minutes; a set-up that grows with the number of widgets, not faster; a set-up at any of the
// limits (widgets, style sheets together, pictures together) in seconds, and one past a limit no
// slower than one at it (a screen of more widgets than the limit is refused before it is built, a
// style sheet past the sum is not read, a picture past the limit is not decoded).
#include "config/datapaths.h"
#include "engine/engine.h"
#include "screen/colorcarriers.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The engine's components without the machine model and without a thread of its own.
class ScreenBenchEngine : public Engine
{
public:
    ScreenBenchEngine() { createObjects(); }
};

// A sheet of the given size in KiB: rules for the screen's widgets by id, the carriers' rules
// near its end.
QString largeSheet(int kib)
{
    QString sheet;
    int n = 0;
    while (sheet.size() < kib * 1024) {
        sheet += QStringLiteral("[id=\"w%1\"] { color: #%2; border: 1px solid #333; padding: 2px; }\n")
                         .arg(n)
                         .arg(n % 0xffffff, 6, 16, QLatin1Char('0'));
        ++n;
    }
    sheet += QStringLiteral("QLabel[type=\"segment_G1\"] { color: #00ff00; }\n");
    return sheet;
}

void BM_ColourStep(benchmark::State &state)
{
    ColorCarriers carriers;
    const QString sheet = largeSheet(int(state.range(0)));
    for (auto _ : state)
        carriers.applyStyleSheet(sheet);
    state.SetLabel(QStringLiteral("%1 KiB sheet").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ColourStep)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);

// A screen of groups of labels: n widgets in all.
QByteArray screenOf(int widgets)
{
    QJsonArray groups;
    int made = 1;
    for (int g = 0; made < widgets; ++g) {
        QJsonArray labels;
        made += 2;
        for (int l = 0; l < 48 && made < widgets; ++l, ++made)
            labels.append(QJsonObject{{"typeStr", "Label"},
                                      {"id", QStringLiteral("l%1_%2").arg(g).arg(l)},
                                      {"text", QStringLiteral("%1").arg(l)}});
        groups.append(QJsonObject{{"typeStr", "GroupBox"},
                                  {"id", QStringLiteral("g%1").arg(g)},
                                  {"layout type", 2},
                                  {"position", g},
                                  {"layout", QJsonObject{{"typeStr", "Vertical Layout"}, {"children", labels}}}});
    }
    return QJsonDocument(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", groups}}).toJson();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// The whole set-up of the default screen from the given file, with the given style sheets in the
// screen's folder (a small colors.css when none).
void setUpScreen(benchmark::State &state, const QByteArray &screen, const QVector<QByteArray> &sheets = {})
{
    QTemporaryDir root;
    qputenv("KESTRIN_DATA_DIR", root.path().toLocal8Bit());
    QDir().mkpath(screenDir(QStringLiteral("default")));
    writeFile(screenGuiPRth(QStringLiteral("default")), screen);
    if (sheets.isEmpty())
        writeFile(screenColorsPath(QStringLiteral("default")),
                  "QLabel { color: #203040; } QGroupBox { border: 1px solid gray; }\n");
    for (int n = 0; n < sheets.size(); ++n)
        writeFile(QDir(screenDir(QStringLiteral("default")))
                          .filePath(QStringLiteral("s%1.css").arg(n, 2, 10, QLatin1Char('0'))),
                  sheets.at(n));
    setCurrentScreenName(QStringLiteral("default"));
    QWidget host;
    host.resize(1200, 800);
    host.show();
    ScreenManager manager(&host, nullptr);
    for (auto _ : state)
        manager.executeScreen(true);
}

// Screens of groups of labels, the last at the limit of widgets.
void BM_ScreenSetUp(benchmark::State &state)
{
    setUpScreen(state, screenOf(int(state.range(0))));
    state.SetLabel(QStringLiteral("%1 widgets").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ScreenSetUp)
        ->Arg(1000)
        ->Arg(ScreenManager::kMaxScreenWidgets)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

// Labels side by side in one layout: at the limit, and the report's file of 290,599 labels, which
// is refused unbuilt (the set-up then shows an empty screen in its place).
void BM_FlatScreenSetUp(benchmark::State &state)
{
    QByteArray screen = "{\"typeStr\":\"Vertical Layout\",\"id\":\"root\",\"children\":[";
    for (int l = 1; l < state.range(0); ++l)
        screen += (l > 1 ? ",{\"typeStr\":\"Label\",\"id\":\"l" : "{\"typeStr\":\"Label\",\"id\":\"l")
                  + QByteArray::number(l) + "\",\"text\":\"x\"}";
    screen += "]}";
    setUpScreen(state, screen);
    state.SetLabel(QStringLiteral("%1 widgets").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_FlatScreenSetUp)
        ->Arg(ScreenManager::kMaxScreenWidgets)
        ->Arg(290600)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

// A screen of 200 widgets with style sheet files of 4 MiB each (less a few bytes): one, at the
// limit of the sheets together, and twelve (the report's twelve files of 15 MB), of which the
// first is read and the others are refused unread.
void BM_StyleSheetsSetUp(benchmark::State &state)
{
    const QByteArray sheet = largeSheet(4 * 1024 - 1).toLatin1();
    setUpScreen(state, screenOf(200), QVector<QByteArray>(int(state.range(0)), sheet));
    state.SetLabel(QStringLiteral("%1 files of 4 MiB").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_StyleSheetsSetUp)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

// A stored picture of side x side / 2 pixels (a PNG of one colour with alpha, as Qt's data
// stream writes it) in a label: at the pictures' limit (4096), decoded and stored again, and the report's 16000,
// refused on its header.
void BM_StoredPictureSetUp(benchmark::State &state)
{
    const int side = int(state.range(0));
    QByteArray stream;
    {
        // The refused one in one bit per pixel: its header alone is read, and the bench need not
        // make half a gigabyte to write it.
        QImage image(side, side / 2, side > 4096 ? QImage::Format_Mono : QImage::Format_ARGB32);
        image.fill(side > 4096 ? QColor(Qt::black) : QColor(20, 200, 40, 255));
        QDataStream out(&stream, QIODevice::WriteOnly);
        out << image;
    }
    const QJsonObject label{{"typeStr", "Label"}, {"id", "photo"}, {"pixmap", QString::fromLatin1(stream.toBase64())}};
    setUpScreen(
            state,
            QJsonDocument(QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", QJsonArray{label}}})
                    .toJson());
    state.SetLabel(QStringLiteral("%1 x %2 pixels").arg(side).arg(side / 2).toStdString());
}
BENCHMARK(BM_StoredPictureSetUp)->Arg(4096)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installEngineScriptHost();
    // The widgets bind to an adapter without an engine and read an engine that never starts.
    InputBinding::useAdapter(new EngineUiAdapter(nullptr, nullptr));
    WidgetFactory::useEngine(new ScreenBenchEngine);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
