// Style sheets: any bytes as a screen's colors.css through the two steps of a screen set-up that
// read it: the colour step (the text as the screen manager reads a sheet file: in the encoding a
// byte-order mark says, else Latin-1, up to the first zero byte; set on the tool-path
// colour carriers, whose colours go into the program's palettes) and the style step (the same text
// on a small screen of the widgets style sheets mostly select, shown and painted offscreen). Every
// colour that reaches the palettes must be a valid colour. The text passes the check of the
// pictures it names (url()) first, as a screen's set-up does, against the screen's picture budget;
// the names it can use are in the current folder (fuzzgui::enterSheetPictureFolder): a FIFO, a
// link to /dev/zero, a folder, a picture at the budget, one past it and one with a lying header.
//
// Input: the file's bytes.
#include "config/colorpalettes.h"
#include "screen/boxlayout.h"
#include "screen/colorcarriers.h"
#include "screen/screenmanager.h"
#include "screen/screenopenguard.h"
#include "screen/sheetpictures.h"
#include "screen/storedpicture.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "support/fuzzsupport.h"
#include "support/gui/fuzzgui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace {

// A vertical layout with the widgets of the shipped screen that a sheet styles: labels, tool
// buttons with and without a LED, a group box, sliders, a dial, a line edit, a progress bar (a
// sheet sets their ranges too, with qproperty-minimum and the like).
QJsonObject styledScreen()
{
    QJsonArray children;
    const char *const types[] = {"Label",       "ToolButton", "ToolButtonWithLed", "HorizontalSlider", "LineEdit",
                                 "ProgressBar", "PushButton", "CheckBox",          "VerticalSlider",   "Dial"};
    int position = 0;
    for (const char *type : types)
        children.append(QJsonObject{{"typeStr", QLatin1String(type)},
                                    {"id", QStringLiteral("w%1").arg(position)},
                                    {"text", QStringLiteral("Text")},
                                    {"position", position++}});
    // Texts that look plain, naming pictures in a rich and in a markdown form: a sheet's
    // qproperty-textFormat can make Qt show them as such.
    children.append(QJsonObject{{"typeStr", "Label"},
                                {"id", "richLater"},
                                {"text", "Axis\n<img src=\"fifo\"><img src=\"big6000.png\">"},
                                {"position", position++}});
    children.append(QJsonObject{{"typeStr", "Label"},
                                {"id", "markdownLater"},
                                {"text", "Axis ![p](fifo) ![q](big6000.png)"},
                                {"position", position++}});
    children.append(QJsonObject{
            {"typeStr", "GroupBox"},
            {"id", "group"},
            {"title", "Group"},
            {"position", position},
            {"layout type", 1},
            {"layout", QJsonObject{{"typeStr", "Horizontal Layout"},
                                   {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "inner"}}}}}}});
    return QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", children}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzgui::initGuiQt();
    fuzzgui::enterSheetPictureFolder();
    static ColorCarriers carriers;
    static SheetPictures pictures;
    static bool dark = false;

    // The screen's guard under the checks, as the screen manager installs it.
    static ScreenOpenGuard guard;
    guard.copiesFolder = [] {
        return pictures.copiesFolder();
    };

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // One screen's set-up: a budget of its own, the pictures of the last one forgotten.
    storedpicture::ScreenBudget budget;
    pictures.reset();
    guard.reset();
    const QString sheet = pictures.rewrite(ScreenManager::styleSheetText(bytes));
    fuzz::check(budget.pixelsUsed() <= storedpicture::kMaxScreenPixels, "the sheet's pictures stay within the budget");
    fuzz::check(pictures.heldPictures() <= 2, "at most the two pictures within the budget are decoded");

    // Both themes take turns, as the published "darkTheme" selects rules.
    dark = !dark;
    carriers.setDarkTheme(dark);
    carriers.applyStyleSheet(sheet);
    // The segment types the carriers colour.
    for (int type : {0, 1, 2, 3, 4, 10, 13, 14, 19, 20})
        fuzz::check(colorpalettes::segmentTypeColor(type).isValid(), "every carried segment colour is valid");
    fuzz::check(colorpalettes::pathViewBackgroundColor().isValid(), "the background colour is valid");

    WidgetBase::clearIdMap();
    ValueChangedWithArgumentManager::getInstance().clear();
    QWidget host;
    host.resize(800, 600);
    std::unique_ptr<QWidget> screen(
            WidgetFactory().createWidget(QStringLiteral("Vertical Layout"), &host, styledScreen()));
    screen->setProperty("darkTheme", dark);
    screen->setStyleSheet(sheet);
    screen->resize(host.size());
    host.show();
    fuzzgui::paint(&host);
    screen.reset();
    WidgetBase::clearIdMap();
    return 0;
}
