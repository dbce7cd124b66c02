/*
 * Runs the screen editor's window: a palette to drag new widgets from, a tree of the screen's
 * widgets and a property table for the selection, side by side in a splitter. instance() makes the
 * window and attach() connects it to a ScreenManager, to which layout changes, saving and close
 * requests go as signals. In return, a changed root refills the tree, and a selection signal makes
 * focusOnWidget_SLOT build a new table. Showing the window rebuilds the table and reloads the
 * settings; hiding it stores them. The tree's items belong to the screen, not to this window.
 */
#include "screeneditor/editguidialog.h"

#include "base/ui/windowfit.h"

#include "config/ui/changepassworddialog.h"
#include "engine/engine.h"
#include "screen/boxlayout.h"
#include "screen/layoutorganizer.h"
#include "screen/screenlog.h"
#include "screen/screenmanager.h"
#include "screen/screensdialog.h"
#include "screen/widgetfactory.h"
#include "screeneditor/editguiwidgetbase.h"
#include "screeneditor/tablewidget.h"
#include "screeneditor/widgettreewidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

#include <iterator>

namespace {

// Set by instance() and cleared by the destructor as well as by destroyInstance(), so it does not
// point to a deleted window, whichever way the window goes.
EditGuiDialog *theInstance = nullptr;

const char kSettingsGroup[] = "EditGuiDialog";

// typeStr is what the drag carries and what WidgetFactory builds from, so it must stay a name the
// factory knows; the caption is display text, and the icon is a file name without path or ending.
struct PaletteRow
{
    const char *typeStr;
    const char *caption;
    const char *icon;
};

// The widget entries of the palette, in display order; the four layouts follow them.
const PaletteRow kWidgetRows[] = {
        {"PushButton", "Push Button", "button"},
        {"ToolButton", "Tool Button", "toolbutton"},
        {"ProgressBar", "Progress Bar", "progressbar"},
        {"LineEdit", "Line Edit", "lineedit"},
        {"Dial", "Dial", "dial"},
        {"CheckBox", "Checkbox", "checkbox"},
        {"Label", "Label", "label"},
        {"OpenFileButton", "Open File Button", "openfilebutton"},
        {"ToolButtonWithLed", "Tool Button with LED", "toolbuttonwithled"},
        {"ToolButtonWithProgress", "Tool Button with Progress Bar", "toolbuttonwithprogbar"},
        {"VerticalSlider", "Vertical slider", "verticalslider"},
        {"HorizontalSlider", "Horizontal slider", "horizontalslider"},
        {"DigitalIOControl", "Digital IO indicator", "digitalioindicator"},
        {"AnalogIOControl", "Analog IO indicator", "analogioindicator"},
        {"CurrentGcodesWidget", "Current g-codes", "mdiline"},
        {"MdiLineWidget", "MDI line", "mdiline"},
        {"PythonConsole", "Python console", "pythonconsole"},
        {"GCodeList", "GCode List", "gcodelist"},
        {"SimGLWidget", "Path View", "pathview"},
        {"OffsetTable", "Offset Table", "offsettable"},
        {"GroupBox", "Group Box", "groupbox"},
        {"Frame", "Frame", "frame"},
        {"TabWidget", "Tab Box", "tabbox"},
        {"ScrollArea", "Scroll Area", "scrollarea"},
        {"Splitter", "Splitter", "splitterlayout"},
};

// The type names of the layouts contain a space and equal their captions, yet they are still keys:
// rewording a caption must leave the first column alone.
const PaletteRow kLayoutRows[] = {
        {"Horizontal Layout", "Horizontal Layout", "horizontallayout"},
        {"Vertical Layout", "Vertical Layout", "verticallayout"},
        {"Grid Layout", "Grid Layout", "gridlayout"},
        {"Form Layout", "Form Layout", "formlayout"},
};

// The main layouts the window offers, in the order of their numbers: text and icon name.
const char *const kMainLayouts[][2] = {{QT_TRANSLATE_NOOP("EditGuiDialog", "Free Layout"), "freelayout"},
                                       {QT_TRANSLATE_NOOP("EditGuiDialog", "Horizontal Layout"), "horizontallayout"},
                                       {QT_TRANSLATE_NOOP("EditGuiDialog", "Vertical Layout"), "verticallayout"},
                                       {QT_TRANSLATE_NOOP("EditGuiDialog", "Grid Layout"), "gridlayout"},
                                       {QT_TRANSLATE_NOOP("EditGuiDialog", "Form Layout"), "formlayout"}};

QString iconPath(const char *name, const char *suffix = "")
{
    return QStringLiteral(":/gfx/gui_editor_icons/%1%2.png").arg(QLatin1String(name), QLatin1String(suffix));
}

// A missing setting gives an empty list, which the callers take as "nothing stored"; an element
// that is no number becomes 0.
QList<int> intList(const QVariant &v)
{
    QList<int> out;
    for (const QVariant &e : v.toList())
        out << e.toInt();
    return out;
}

} // namespace

// When set, this replaces the blocking drag->exec() in mousePressEvent, so a drag can be run
// without the window system's drag loop. Its result is not used.
std::function<Qt::DropAction(QDrag *)> EditGuiDialog::dragRunner;

// Creates the window on first use, without a parent, so it lives until destroyInstance(). A later
// call after that makes a new one.
EditGuiDialog *EditGuiDialog::instance()
{
    if (!theInstance)
        theInstance = new EditGuiDialog();
    return theInstance;
}

TableWidget *EditGuiDialog::propertyTable() const
{
    return table.data();
}

void EditGuiDialog::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

// Q_INIT_RESOURCE declares a function at global scope and so cannot be used inside a namespace;
// that is why this helper stands outside the unnamed one.
static void initEditorIcons()
{
    // The palette's and the layouts' icons, built into the UI library (made by
    // scripts/screen-editor-icons.py).
    Q_INIT_RESOURCE(screeneditoricons);
}

// The order matters: the form must exist before the palette is filled, and replaceTable() must add
// the third pane before readSettings() sets three pane sizes. The layout combo box is connected
// after buildForm() has filled it, as its first item makes index 0 current and would otherwise ask
// for a layout change.
EditGuiDialog::EditGuiDialog(QWidget *parent) : QDialog(parent)
{
    initEditorIcons();
    buildForm();
    fillPalette();
    for (const PaletteRow &row : kLayoutRows)
        palette.append(new EditGuiWidgetBase(QString::fromLatin1(row.caption), iconPath(row.icon),
                                             QString::fromLatin1(row.typeStr), this));
    for (EditGuiWidgetBase *entry : palette)
        paletteLayout->addWidget(entry);
    paletteLayout->addStretch(1);
    replaceTable();

    // Queued, because the slot deletes the property table: it then runs from the event loop and
    // not inside a call that may have come from that table.
    connect(this, &EditGuiDialog::focusOnWidget_SIG, this, &EditGuiDialog::focusOnWidget_SLOT, Qt::QueuedConnection);
    connect(&SelectionNotifier::instance(), &SelectionNotifier::focusOnWidget_SIG, this,
            &EditGuiDialog::focusOnWidget_SLOT, Qt::QueuedConnection);
    connect(cbMainLayoutSel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EditGuiDialog::cbMainLayoutIndexChanged_SLOT);
    connect(saveB, &QPushButton::clicked, this, &EditGuiDialog::saveBClicked_SLOT);
    connect(saveAsB, &QPushButton::clicked, this, &EditGuiDialog::saveAsBClicked_SLOT);
    connect(passwordB, &QPushButton::clicked, this, &EditGuiDialog::setPasswordClicked_SLOT);
    connect(onTop, &QCheckBox::stateChanged, this, &EditGuiDialog::onTopCBChanged_SLOT);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    retranslate();
    readSettings();
}

// Sets the texts that buildForm() leaves empty, and runs again on each language change. The combo
// box gets new item texts only, so its current index stays and no layout change is requested.
void EditGuiDialog::retranslate()
{
    setWindowTitle(tr("Kestrin™ GUI Editor"));
    onTop->setText(tr("Window always on top"));
    passwordB->setText(tr("Set editor password"));
    lbMainLayoutSel->setText(tr("Main Window Layout:"));
    for (int i = 0; i < cbMainLayoutSel->count() && i < int(std::size(kMainLayouts)); ++i)
        cbMainLayoutSel->setItemText(i, tr(kMainLayouts[i][0]));
    saveB->setText(tr("Save"));
    saveAsB->setText(tr("Save As..."));
    tree->setHeaderLabels({tr("Name"), tr("Type"), tr("Layout")});
}

void EditGuiDialog::changeEvent(QEvent *event)
{
    // The program's one window, made before the start's language applies and kept for the run.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

// QTreeWidget deletes the items it still holds, so they are taken out first; without this loop,
// closing the editor for good would delete widgets of the running screen.
EditGuiDialog::~EditGuiDialog()
{
    qCDebug(lcScreen) << Q_FUNC_INFO << "EditGuiDialog destroyed";
    // The tree's items are the screen's widgets, which the screen owns.
    while (tree->topLevelItemCount() > 0)
        tree->takeTopLevelItem(0);
    if (theInstance == this)
        theInstance = nullptr;
}

// Builds the left column and the tree, the first two panes of the splitter; the table is the third
// and is added by replaceTable(). The object names serve style sheets and lookups by name, so they
// are part of the form.
void EditGuiDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EditGuiDialog"));
    resize(893, 488);
    setAcceptDrops(true);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(split);

    auto *left = new QWidget(split);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto *column = new QVBoxLayout(left);
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    column->setContentsMargins(0, 0, 0, 0);
    auto *topRow = new QHBoxLayout;
    topRow->setObjectName(QStringLiteral("horizontalLayout_8"));
    onTop = new QCheckBox(left);
    onTop->setObjectName(QStringLiteral("onTop"));
    passwordB = new QPushButton(left);
    passwordB->setObjectName(QStringLiteral("passwordB"));
    passwordB->setAutoDefault(false);
    topRow->addWidget(onTop);
    topRow->addWidget(passwordB);
    column->addLayout(topRow);

    auto *layoutRow = new QHBoxLayout;
    layoutRow->setObjectName(QStringLiteral("mainLayoutSelLayout"));
    const QMargins m = layoutRow->contentsMargins();
    layoutRow->setContentsMargins(m.left(), 0, m.right(), 0);
    lbMainLayoutSel = new QLabel(left);
    lbMainLayoutSel->setObjectName(QStringLiteral("lbMainLayoutSel"));
    cbMainLayoutSel = new QComboBox(left);
    cbMainLayoutSel->setObjectName(QStringLiteral("cbMainLayoutSel"));
    // The items get their icons here and empty texts; retranslate() fills the texts in by index,
    // so both must walk kMainLayouts in the same order.
    for (const auto &k : kMainLayouts)
        cbMainLayoutSel->addItem(QIcon(iconPath(k[1], "@2x")), QString());
    layoutRow->addWidget(lbMainLayoutSel, 1);
    layoutRow->addWidget(cbMainLayoutSel, 3);
    column->addLayout(layoutRow);

    auto *line = new QFrame(left);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    // The scroll area and its contents refuse drops, which leaves drag events over the palette to
    // the window's own handlers.
    scrollArea = new QScrollArea(left);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setAcceptDrops(false);
    scrollArea->setWidgetResizable(true);
    paletteArea = new QWidget();
    paletteArea->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    paletteArea->setGeometry(0, 0, 424, 358);
    paletteArea->setAcceptDrops(false);
    paletteLayout = new QVBoxLayout(paletteArea);
    paletteLayout->setObjectName(QStringLiteral("verticalLayout"));
    scrollArea->setWidget(paletteArea);
    column->addWidget(scrollArea);

    auto *line2 = new QFrame(left);
    line2->setObjectName(QStringLiteral("line_2"));
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);
    column->addWidget(line2);

    auto *saveRow = new QHBoxLayout;
    saveRow->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins sm = saveRow->contentsMargins();
    saveRow->setContentsMargins(sm.left(), 0, sm.right(), sm.bottom());
    saveB = new QPushButton(left);
    saveB->setObjectName(QStringLiteral("saveB"));
    saveAsB = new QPushButton(left);
    saveAsB->setObjectName(QStringLiteral("saveAsB"));
    // Return in a field of the property table commits that field; as the window's default button
    // Save would also write the screen file, unasked, with every edit made so far.
    saveB->setAutoDefault(false);
    saveAsB->setAutoDefault(false);
    saveRow->addWidget(saveB);
    saveRow->addWidget(saveAsB);
    column->addLayout(saveRow);

    tree = new WidgetTreeWidget(split);
    tree->setObjectName(QStringLiteral("treeWidget"));
    // A wider window widens the tree and the property table, not the palette.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Sorting stays off so that the tree shows the items in the order of the screen's structure.
    // The three columns match the header labels and the column loop in focusOnWidget_SLOT.
    tree->setSortingEnabled(false);
    tree->setColumnCount(3);
}

// Adds the widget entries only; the constructor appends the layouts afterwards and then puts the
// whole list into the column.
void EditGuiDialog::fillPalette()
{
    for (const PaletteRow &row : kWidgetRows)
        palette.append(new EditGuiWidgetBase(QString::fromLatin1(row.caption), iconPath(row.icon),
                                             QString::fromLatin1(row.typeStr), this));
}

// Connects the window to the manager in both directions. The close request is queued, so
// closeEvent() or reject() has returned before the manager acts on it and perhaps closes this
// window.
void EditGuiDialog::attach(ScreenManager *screenManager)
{
    manager = screenManager;
    setModal(false);
    connect(this, &EditGuiDialog::closeRequest_SIG, screenManager, &ScreenManager::closeRequest_SIG,
            Qt::QueuedConnection);
    connect(this, &EditGuiDialog::changeLayout_SIG, screenManager, &ScreenManager::changeLayout_SLOT);
    connect(this, &EditGuiDialog::saveScreen_SIG, screenManager, &ScreenManager::saveScreen_SLOT);
    connect(this, &EditGuiDialog::saveAsScreen_SIG, screenManager, &ScreenManager::saveAsScreen_SLOT);
    connect(this, &EditGuiDialog::showScriptEditor_SIG, screenManager, &ScreenManager::showScriptEditor_SIG);
    connect(screenManager, &ScreenManager::focusOnWidget_SIG, this, &EditGuiDialog::focusOnWidget_SLOT,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // A hidden window ignores the new root, since showEvent() asks the manager for the current one
    // anyway. When visible, the tree takes the root and the combo box shows its kind without
    // requesting a change.
    connect(screenManager, &ScreenManager::rootChanged_SIG, this, [this](QWidget *root) {
        if (!isVisible())
            return;
        setTreeRoot_SLOT(root);
        if (auto *layout = dynamic_cast<LayoutOrganizer *>(root))
            showMainLayoutType(layout->organizerKind());
    });
    connect(screenManager, &ScreenManager::guiEditingFinished_SIG, this, &EditGuiDialog::closeWithoutRequest);
}

// This slot and the four after it send the fixed numbers 0 to 4, which are the positions in
// kMainLayouts; reordering that table would make them disagree with the combo box.
void EditGuiDialog::setFreeLayout_SLOT()
{
    Q_EMIT changeLayout_SIG(0, false);
}

void EditGuiDialog::setHorizontalLayout_SLOT()
{
    Q_EMIT changeLayout_SIG(1, false);
}

void EditGuiDialog::setVerticalLayout_SLOT()
{
    Q_EMIT changeLayout_SIG(2, false);
}

void EditGuiDialog::setGridLayout_SLOT()
{
    Q_EMIT changeLayout_SIG(3, false);
}

void EditGuiDialog::setFormLayout_SLOT()
{
    Q_EMIT changeLayout_SIG(4, false);
}

// Qt reports -1 when a combo box has no current item; the range check keeps that from going out as
// a layout number.
void EditGuiDialog::cbMainLayoutIndexChanged_SLOT(int index)
{
    if (index >= 0 && index <= 4)
        Q_EMIT changeLayout_SIG(index, false);
}

// Works as if the operator had picked the entry: a different index emits changeLayout_SIG through
// the combo box's slot, while the current index emits nothing. A number outside 0 to 4 is ignored.
void EditGuiDialog::setMainLayoutType(int kind)
{
    if (kind >= 0 && kind <= 4)
        cbMainLayoutSel->setCurrentIndex(kind);
}

// Shows the kind without asking for a change. The blocker is what separates it from
// setMainLayoutType: without it, displaying a new root would request that layout again. Kind 3
// selects the grid, while 7 or -1 falls back to 0, the free layout.
void EditGuiDialog::showMainLayoutType(int kind)
{
    const QSignalBlocker block(cbMainLayoutSel);
    cbMainLayoutSel->setCurrentIndex((kind >= 1 && kind <= 4) ? kind : 0);
}

// The screen's widgets are tree items themselves, so the root goes into the tree directly, with no
// copy to keep up to date. A widget that is no WidgetBase leaves the tree as it was.
void EditGuiDialog::setTreeRoot_SLOT(QWidget *widget)
{
    auto *item = dynamic_cast<WidgetBase *>(widget);
    if (!item)
        return;
    // An earlier root leaves with its layout; one still standing is taken out, not deleted.
    while (tree->topLevelItemCount() > 0)
        tree->takeTopLevelItem(0);
    tree->addTopLevelItem(item);
}

// Changing a window flag hides the window in Qt, so show() must follow. This passes through
// hideEvent() and showEvent(), which store and reload the settings and replace the table.
void EditGuiDialog::setWindowAlwaysOnTop_SLOT(bool v)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, v);
    show();
}

void EditGuiDialog::onTopCBChanged_SLOT(int)
{
    setWindowAlwaysOnTop_SLOT(onTop->isChecked());
}

void EditGuiDialog::saveBClicked_SLOT()
{
    Q_EMIT saveScreen_SIG();
}

// The dialog is not modal and deletes itself on closing, so nothing here waits for it; the chosen
// name travels through its signal to this window's saveAsScreen_SIG and on to the manager.
void EditGuiDialog::saveAsBClicked_SLOT()
{
    auto *dialog = new ScreensDialog(1, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    connect(dialog, &ScreensDialog::saveAsScreen_SIG, this, &EditGuiDialog::saveAsScreen_SIG);
    dialog->show();
}

// The passwords belong to the engine, so without a created engine the button does nothing.
// createdInstance() is asked instead of making an engine just for this dialog.
void EditGuiDialog::setPasswordClicked_SLOT()
{
    Engine *engine = Engine::createdInstance();
    PasswordsManager *passwords = engine ? engine->getPasswordsManager() : nullptr;
    if (!passwords)
        return;
    auto *dialog = new ChangePasswordDialog(passwords, PASSWORD_GUI_EDITOR, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// Returns the answer so that the caller can stop on Cancel; saving is requested on Yes alone. When
// askSave is set, it supplies the answer and no message box opens.
int EditGuiDialog::askSaveScreen()
{
    int answer;
    if (askSave) {
        answer = askSave();
    } else {
        QMessageBox box(QMessageBox::Question, tr("Warning"), tr("Screen is not saved. Save it now?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        answer = box.exec();
    }
    if (answer == QMessageBox::Yes)
        Q_EMIT saveScreen_SIG();
    return answer;
}

// The way out once the manager has finished editing: with the flag cleared, closeEvent() accepts
// instead of sending another close request. The next showEvent() sets the flag again.
void EditGuiDialog::closeWithoutRequest()
{
    askBeforeClose = false;
    close();
}

// Raises the window by making it stay on top for a moment and then taking the flag back, with a
// show() after each change because the change hides the window. If the operator has chosen "always
// on top", it returns early, as the second step would cancel that choice.
void EditGuiDialog::bringToFront()
{
    if (windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

void EditGuiDialog::setCopyDrag(bool on)
{
    BoxLayout::setCopyDragKeyHeld(on);
}

void EditGuiDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    // The contents' place (the window system keeps it whatever frame it adds); the whole window,
    // frame included, stays within the screen's available area.
    const QPoint pos = settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint();
    // The current client area supplies the default size when none is stored, and
    // windowfit::place() then applies position and size together.
    const QRect area = windowfit::clientArea(this);
    const QSize size = settings.value(QStringLiteral("size"), area.size()).toSize();
    windowfit::place(this, pos, size);
    // Sizes from the settings need one number for each of the three panes; with nothing stored,
    // equal numbers share the width evenly before stretch and minimum sizes count.
    QList<int> sizes = intList(settings.value(QStringLiteral("sizes")));
    if (sizes.isEmpty())
        sizes = {100, 100, 100};
    split->setSizes(sizes);
    const QList<int> widths = intList(settings.value(QStringLiteral("colWidth")));
    // Both limits are checked, so a stored list that is shorter or longer than the tree's columns
    // does no harm: the remaining columns keep their width.
    for (int i = 0; i < tree->columnCount() && i < widths.size(); ++i)
        tree->setColumnWidth(i, widths.at(i));
    settings.endGroup();
}

// Stores what readSettings() reads, under the same keys. The position is that of the contents,
// without the window frame; storing pos() instead would shift the window by the frame's size on
// each showing.
void EditGuiDialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("pos"), geometry().topLeft());
    QVariantList sizes;
    for (int s : split->sizes())
        sizes << s;
    settings.setValue(QStringLiteral("sizes"), sizes);
    QVariantList widths;
    for (int i = 0; i < tree->columnCount(); ++i)
        widths << tree->columnWidth(i);
    settings.setValue(QStringLiteral("colWidth"), widths);
    settings.endGroup();
}

// The order is the format: a bool, the type name, then the hot spot. Whatever reads this mime type
// must take them from the stream in the same order and types.
QByteArray EditGuiDialog::dragPayload(const QString &typeStr, QPoint hotSpot)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << true << typeStr << hotSpot;
    return data;
}

// The position is mapped into the palette's contents, whose origin moves with scrolling, so the
// entries' own geometry can be compared directly. The comparison is strict: an entry at x 10 with
// width 100 is hit from 11 to 109. Gaps between entries give null.
EditGuiWidgetBase *EditGuiDialog::entryAt(QPoint windowPos) const
{
    const QPoint p = paletteArea->mapFrom(this, windowPos);
    for (EditGuiWidgetBase *entry : palette) {
        const QRect g = entry->geometry();
        if (g.x() < p.x() && p.x() < g.x() + g.width() && g.y() < p.y() && p.y() < g.y() + g.height())
            return entry;
    }
    return nullptr;
}

// Starts a drag on the press itself. A real widget of the entry's type is made briefly to take its
// picture, then deleted before the drag begins, so it is never part of the screen.
void EditGuiDialog::mousePressEvent(QMouseEvent *event)
{
    EditGuiWidgetBase *entry = entryAt(event->pos());
    if (!entry)
        return;
    QWidget *sample = WidgetFactory().createWidget(entry->getTypeStr(), this, QJsonObject());
    const QPixmap image = sample ? sample->grab() : QPixmap();
    delete sample;
    // The pointer holds the picture at its centre: an image of 81 by 30 gives (40, 15). If the
    // factory makes no widget, the image is empty and the hot spot is (0, 0), but the drag still
    // runs with its type name.
    const QPoint hotSpot(image.width() / 2, image.height() / 2);
    auto *drag = new QDrag(this);
    drag->setPixmap(image);
    auto *mime = new QMimeData;
    mime->setData(LayoutOrganizer::mimeType(), dragPayload(entry->getTypeStr(), hotSpot));
    drag->setMimeData(mime);
    drag->setHotSpot(hotSpot);
    // The entry is greyed while the drag runs. exec() returns only when the drag has ended, so the
    // lines after it restore the entry for the next one.
    entry->setEnabled(false);
    if (dragRunner)
        dragRunner(drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    entry->show();
    entry->setEnabled(true);
    drag->deleteLater();
}

// Accepts only the layouts' own mime type, so files or text dragged in from elsewhere are refused.
void EditGuiDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(LayoutOrganizer::mimeType())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// For a drag begun in this window, whose source is the QDrag's parent, the action is fixed to
// copy; a drag from elsewhere keeps the action it proposes.
void EditGuiDialog::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(LayoutOrganizer::mimeType())) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// Nothing is placed in the editor window itself; a drop here ends the drag without being taken.
void EditGuiDialog::dropEvent(QDropEvent *event)
{
    event->ignore();
}

// Escape reaches a QDialog through reject() and not through closeEvent(), so the same question
// must be asked here too.
void EditGuiDialog::reject()
{
    if (askBeforeClose) {
        Q_EMIT closeRequest_SIG();
        return;
    }
    QDialog::reject();
}

// While the flag is set, closing is only a request: the event is ignored and the window stays
// until the manager answers, which arrives at closeWithoutRequest().
void EditGuiDialog::closeEvent(QCloseEvent *event)
{
    if (askBeforeClose) {
        Q_EMIT closeRequest_SIG();
        event->ignore();
        return;
    }
    event->accept();
}

// Brings a window that may have been hidden for a while up to date: a new empty table, the stored
// sizes, and the manager's current root. The table must come before readSettings(), which sets the
// sizes of all three panes. Without a manager or a root, the tree is left alone.
void EditGuiDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    askBeforeClose = true;
    replaceTable();
    readSettings();
    if (manager) {
        if (BoxLayout *root = manager->rootLayout()) {
            setTreeRoot_SLOT(root);
            showMainLayoutType(root->organizerKind());
        }
    }
}

void EditGuiDialog::hideEvent(QHideEvent *event)
{
    writeSettings();
    QDialog::hideEvent(event);
}

// A new pane would disturb the splitter, so the sizes are read before the old table goes and put
// back after the new one is in. On the first call there are only two panes, the size check fails,
// and readSettings() sets the widths later.
void EditGuiDialog::replaceTable()
{
    const QList<int> sizes = split->sizes();
    delete table;
    table = new TableWidget(this);
    connect(table, &TableWidget::showScriptEditor_SIG, this, &EditGuiDialog::showScriptEditor_SIG,
            Qt::UniqueConnection);
    split->addWidget(table);
    split->setStretchFactor(2, 2);
    if (sizes.size() >= 3)
        split->setSizes(sizes);
}

// Rebuilds the table for the present selection, which may span several layouts. With nothing
// selected the new table stays empty; one widget fills it alone, several are edited together.
void EditGuiDialog::focusOnWidget_SLOT()
{
    const QList<int> sizes = split->sizes();
    delete table;
    table = new TableWidget(this);
    connect(table, &TableWidget::showScriptEditor_SIG, this, &EditGuiDialog::showScriptEditor_SIG,
            Qt::UniqueConnection);
    QList<WidgetBase *> selected;
    for (LayoutOrganizer *layout : LayoutOrganizer::selectedLayouts())
        for (QWidget *w : LayoutOrganizer::selectedWidgets(layout))
            if (auto *wb = dynamic_cast<WidgetBase *>(w))
                selected << wb;
    // Synchronizing is off while the code itself changes the tree's selection, and must be turned
    // on again on every path, so no return may be added in between.
    tree->setSyncEnabled(false);
    if (selected.size() == 1) {
        table->setWidget(widgetsFactory, selected.first());
        // A selected widget may stand outside this tree, and the tree can only make its own items
        // current; the table shows the widget either way.
        if (selected.first()->treeWidget() == tree) {
            tree->setCurrentItem(selected.first());
            selected.first()->setExpanded(true);
        }
    } else if (selected.size() > 1) {
        for (WidgetBase *wb : selected) {
            if (wb->treeWidget() != tree)
                continue;
            // Select adds to the selection instead of replacing it, so earlier widgets stay
            // marked; each column is selected in turn to mark the whole row.
            for (int column = 0; column < 3; ++column)
                tree->setCurrentItem(wb, column, QItemSelectionModel::Select);
        }
        table->setWidgets(widgetsFactory, selected);
    }
    tree->setSyncEnabled(true);
    // Comes after the rows have been filled in, and before the table enters the splitter, where
    // the sizes saved at the top are restored.
    table->applyLook();
    split->addWidget(table);
    split->setStretchFactor(2, 2);
    if (sizes.size() >= 3)
        split->setSizes(sizes);
}
