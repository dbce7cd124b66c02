// A screen's set-up from its files: the colour step with a large style sheet (every tool-path
// colour carrier restyled from one sheet) and the whole set-up of screens of many widgets (file,
// colours, widgets, styles, rendering). Goals: the colour step with a 16 MB sheet (the largest one
// read) in seconds, not minutes; a set-up that grows with the number of widgets, not faster.
#include "config/datapaths.h"
#include "engine/engine.h"
#include "screen/colorcarriers.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

void BM_ScreenSetUp(benchmark::State &state)
{
    QTemporaryDir root;
    qputenv("KESTRIN_DATA_DIR", root.path().toLocal8Bit());
    QDir().mkpath(screenDir(QStringLiteral("default")));
    QFile file(screenGuiPRth(QStringLiteral("default")));
    file.open(QIODevice::WriteOnly);
    file.write(screenOf(int(state.range(0))));
    file.close();
    QFile css(screenColorsPath(QStringLiteral("default")));
    css.open(QIODevice::WriteOnly);
    css.write("QLabel { color: #203040; } QGroupBox { border: 1px solid gray; }\n");
    css.close();
    setCurrentScreenName(QStringLiteral("default"));
    QWidget host;
    host.resize(1200, 800);
    host.show();
    ScreenManager manager(&host, nullptr);
    for (auto _ : state)
        manager.executeScreen(true);
    state.SetLabel(QStringLiteral("%1 widgets").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ScreenSetUp)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The widgets bind to an adapter without an engine and read an engine that never starts.
    InputBinding::useAdapter(new EngineUiAdapter(nullptr, nullptr));
    WidgetFactory::useEngine(new ScreenBenchEngine);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
