// Screen files: any bytes as gui.hnscr through the screen manager's reading (JSON document, then
// the widget factory from the root's "typeStr", every layout and container building its children
// through the same factory). A tree that was built is shown and painted offscreen, saved (each
// widget's JSON as the manager writes it), built again from what was saved and saved once more;
// the second save must equal the first, as a screen saved by the editor and loaded at the next
// start must come back the same. The first build takes the widgets' own style sheets ("css") as
// the screen manager sets them, their url() checked against the screen's picture budget, which
// the stored pictures share (names in the folder of fuzzgui::enterSheetPictureFolder), and so are
// the pictures their texts name when Qt shows them as rich text.
//
// Input: the file's bytes.
#include "engine/engine.h"
#include "screen/boxlayout.h"
#include "screen/gcodelist.h"
#include "screen/screenmanager.h"
#include "screen/screenopenguard.h"
#include "screen/sheetpictures.h"
#include "screen/storedpicture.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "support/fuzzsupport.h"
#include "support/gui/fuzzgui.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_FUZZ_LSAN 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

// The tree a screen file builds, or null when the manager would build none.
std::unique_ptr<QWidget> buildScreen(const QJsonObject &object, QWidget *host)
{
    WidgetBase::clearIdMap();
    ValueChangedWithArgumentManager::getInstance().clear();
    QWidget *created = nullptr;
    try {
        created = WidgetFactory().createWidget(object.value(QStringLiteral("typeStr")).toString(), host, object);
    } catch (const std::invalid_argument &) {
        return nullptr; // an unknown type string anywhere: the load ends
    }
    std::unique_ptr<QWidget> owned(created);
    auto *layout = dynamic_cast<BoxLayout *>(created);
    if (!layout)
        return nullptr; // a root that is no layout builds no screen
    layout->setEditMode(false);
    return owned;
}

// Qt 5.15's JSON parser loses the object or array of a key that the same object names again
// (the later value wins, the earlier one is never freed): the library's own allocations, made
// before any of the program's code runs, which LeakSanitizer passes over.
QJsonDocument parse(const uint8_t *data, size_t size, QJsonParseError *error)
{
#ifdef KESTRIN_FUZZ_LSAN
    __lsan::ScopedDisabler qtParser;
#endif
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)), error);
}

QJsonObject saved(QWidget *root)
{
    return dynamic_cast<BoxLayout *>(root)->toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzgui::initGuiQt();
    static Engine *const engine = WidgetFactory::machineWidgetsEngine();
    static ViewController views(engine);
    static const bool listMaker = [] {
        // The program's list follows the program's view controller, which would make the
        // program's engine; this one follows the harness's.
        WidgetFactory::installMaker(QStringLiteral("GCodeList"),
                                    [](QWidget *parent) -> QWidget * { return new GCodeList(parent, engine, &views); });
        return true;
    }();
    (void)listMaker;

    QJsonParseError error{};
    const QJsonDocument doc = parse(data, size, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;

    fuzzgui::enterSheetPictureFolder();
    static SheetPictures pictures;
    // The screen's guard under the checks, as the screen manager installs it.
    static ScreenOpenGuard guard;
    guard.copiesFolder = [] {
        return pictures.copiesFolder();
    };
    QWidget host;
    host.resize(1024, 700);
    std::unique_ptr<QWidget> first;
    {
        storedpicture::ScreenBudget budget;
        pictures.reset();
        guard.reset();
        // The labels' texts are checked by the checker of the screen whose window holds them.
        pictures.setScreen(&host);
        first = buildScreen(doc.object(), &host);
        if (!first)
            return 0;
        QString css;
        ScreenManager::collectWidgetCss(doc.object(), css);
        first->setStyleSheet(pictures.rewrite(css));
        fuzz::check(budget.pixelsUsed() <= storedpicture::kMaxScreenPixels, "the pictures stay within the budget");
    }
    first->resize(host.size());
    host.show();
    first->show();
    fuzzgui::paint(&host);
    const QJsonObject firstSave = saved(first.get());
    first.reset();

    std::unique_ptr<QWidget> second = buildScreen(firstSave, &host);
    fuzz::check(second != nullptr, "a saved screen builds again");
    second->resize(host.size());
    second->show();
    fuzzgui::paint(&host);
    const QJsonObject secondSave = saved(second.get());
    if (secondSave != firstSave) {
        // Both saves for the finder, before the check ends the run.
        std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", QJsonDocument(firstSave).toJson().constData(),
                     QJsonDocument(secondSave).toJson().constData());
    }
    fuzz::check(secondSave == firstSave, "the second save equals the first");
    second.reset();
    WidgetBase::clearIdMap();
    ValueChangedWithArgumentManager::getInstance().clear();
    fuzz::check(Engine::createdInstance() == nullptr, "no program engine was made");
    return 0;
}
