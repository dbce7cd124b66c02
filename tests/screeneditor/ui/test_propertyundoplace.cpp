// Undo and redo of property and binding edits leave the edited widget where it was: in its
// layout's place, with its geometry, and with the widgets it holds. Everything runs on the real
// main window with the engine on its simulator and the shipped default screen, extended once by
// the program itself (splitter, tab widget, scroll area and a group box with a form layout, saved
// and read back as a screen file), with the editor window driven through its property table and
// the key layer's Ctrl+Z and Ctrl+Y.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "keys/keylayer.h"
#include "mainwindow/mainwindow.h"
#include "screen/boxlayout.h"
#include "screen/freeboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutcontainer.h"
#include "screen/layoutorganizer.h"
#include "screen/screenmanager.h"
#include "screen/tabwidget.h"
#include "screen/tabwidgetframe.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/editguidialog.h"
#include "screeneditor/editguiwidgetbase.h"
#include "screeneditor/selectiondialogs.h"
#include "screeneditor/tablewidget.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "screeneditor/widgettreewidget.h"
#include "support/shippeddata.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QFileDialog>
#include <QFontDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Ctrl plus a key through the program's key layer, as the application-wide filter hands it on.
void editorChord(QWidget *focus, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    keylayer::filterKeyEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    keylayer::filterKeyEvent(focus, &release);
}

// Where a widget is: the widget that holds it, whether that holder's layout (or splitter) really
// places it, its geometry there and its place on the screen (the main layout).
struct WidgetPlace
{
    QWidget *parent = nullptr;
    bool placed = false;
    QRect geometry;
    QPoint onScreen;

    bool operator==(const WidgetPlace &o) const
    {
        return parent == o.parent && placed == o.placed && geometry == o.geometry && onScreen == o.onScreen;
    }
};

WidgetPlace placeOfWidget(QWidget *w)
{
    WidgetPlace p;
    p.parent = w->parentWidget();
    if (auto *splitter = qobject_cast<QSplitter *>(p.parent))
        p.placed = splitter->indexOf(w) >= 0;
    else if (dynamic_cast<FreeBoxLayout *>(p.parent))
        p.placed = true;
    else
        p.placed = p.parent && p.parent->layout() && p.parent->layout()->indexOf(w) >= 0;
    p.geometry = w->geometry();
    QWidget *screen = LayoutOrganizer::mainLayout();
    p.onScreen = screen && screen->isAncestorOf(w) ? w->mapTo(screen, QPoint(0, 0)) : QPoint(-1, -1);
    return p;
}

// The keys two definitions disagree on, for a failure's message (nested definitions by path).
void collectDifferingKeys(const QJsonValue &a, const QJsonValue &b, const QString &path, QStringList &out)
{
    if (a == b)
        return;
    if (a.isObject() && b.isObject()) {
        const QJsonObject oa = a.toObject();
        const QJsonObject ob = b.toObject();
        QStringList keys = oa.keys() + ob.keys();
        keys.removeDuplicates();
        for (const QString &k : keys)
            collectDifferingKeys(oa.value(k), ob.value(k), path + QLatin1Char('/') + k, out);
        return;
    }
    if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
        for (int i = 0; i < a.toArray().size(); ++i)
            collectDifferingKeys(a.toArray().at(i), b.toArray().at(i), path + QLatin1Char('/') + QString::number(i),
                                 out);
        return;
    }
    out << path + QStringLiteral(" (") + QString::fromUtf8(QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact))
                    + QStringLiteral(" vs ")
                    + QString::fromUtf8(QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact)).left(200)
                    + QLatin1Char(')');
}

// A definition without a splitter's pane sizes, which follow the splitter's contents width: a
// splitter spreads a change of its frame or margins over its panes in proportion, whole pixels
// each, so a change and its undo may leave a pane a pixel off.
QJsonValue withoutPaneSizes(const QJsonValue &v)
{
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : v.toArray())
            out.append(withoutPaneSizes(item));
        return out;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        o.remove(QStringLiteral("sizes"));
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = withoutPaneSizes(it.value());
        return o;
    }
    return v;
}

// A definition with the held widgets of every layout listed by id: a layout lists them in the
// order its cells took them, which a redo may change without changing any cell.
QJsonValue heldInIdOrder(const QJsonValue &v)
{
    if (v.isArray()) {
        QVector<QJsonValue> items;
        for (const QJsonValue &item : v.toArray())
            items << heldInIdOrder(item);
        std::stable_sort(items.begin(), items.end(), [](const QJsonValue &a, const QJsonValue &b) {
            return a.toObject().value(QStringLiteral("id")).toString()
                   < b.toObject().value(QStringLiteral("id")).toString();
        });
        QJsonArray out;
        for (const QJsonValue &item : items)
            out.append(item);
        return out;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = heldInIdOrder(it.value());
        return o;
    }
    return v;
}

std::string differingKeys(const QJsonObject &a, const QJsonObject &b)
{
    QStringList out;
    collectDifferingKeys(a, b, QString(), out);
    return out.join(QStringLiteral(", ")).toStdString();
}

std::string describePlace(const WidgetPlace &p)
{
    return QStringLiteral("%1%2 at %3,%4 %5x%6 (screen %7,%8)")
            .arg(p.parent ? QString::fromLatin1(p.parent->metaObject()->className()) : QStringLiteral("no parent"))
            .arg(p.placed ? QString() : QStringLiteral(" but outside its layout"))
            .arg(p.geometry.x())
            .arg(p.geometry.y())
            .arg(p.geometry.width())
            .arg(p.geometry.height())
            .arg(p.onScreen.x())
            .arg(p.onScreen.y())
            .toStdString();
}

std::string describeRect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The geometry of every widget of the screen, in tree order.
QVector<QRect> screenGeometries()
{
    QVector<QRect> out;
    if (QWidget *screen = LayoutOrganizer::mainLayout())
        for (const QWidget *w : screen->findChildren<QWidget *>())
            out << QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
    return out;
}

// Events are processed until the screen's layouts stand still (the last change's layout requests
// and the editor's table rebuild are done).
void settleScreenLayouts()
{
    QVector<QRect> last = screenGeometries();
    int still = 0;
    testutil::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const QVector<QRect> now = screenGeometries();
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            5000);
}

// The widgets a widget's editor item holds, in tree order (a layout's or a container's children,
// a splitter's panes, a tab widget's pages).
QList<QTreeWidgetItem *> heldItems(WidgetBase *w)
{
    QList<QTreeWidgetItem *> out;
    for (int i = 0; i < w->childCount(); ++i)
        out << w->child(i);
    return out;
}

// Answers the next modal dialog with `act` once it shows; the timer stops then, so a timer still
// running afterwards tells that no dialog came.
std::unique_ptr<QTimer> answerNextModal(std::function<void(QWidget *)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, act = std::move(act)] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            t->stop();
            act(m);
        }
    });
    timer->start();
    return timer;
}

// The captions whose binding entries need a target chosen in a dialog.
bool entryNeedsTarget(const QString &caption)
{
    static const QStringList withTarget
            = {"IO pin value", "Set IO pin value", "Signal value", "Run script", "Machine param", "Set machine param"};
    return withTarget.contains(caption);
}

class PropertyUndoPlace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        // The start sequence enables the window; the tests begin after it.
        window->setEnabled(true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Room for the default screen and the containers added to it, so that no edit makes the
        // window grow: every widget's place then follows from the screen alone.
        window->resize(1366, 1000);
        manager = window->screenManager();
        manager->warn = [](const QString &, const QString &) {
        };
        manager->ask = [this](const QString &, const QString &text, int) {
            asked << text;
            return int(QMessageBox::No);
        };
        QObject::connect(manager, &ScreenManager::setScreenFinished_SIG, [this] { ++setUps; });
        manager->executeScreen(true);
        ASSERT_TRUE(testutil::waitUntil([this] { return setUps == 1 && manager->rootLayout(); }));
        addContainersToTheScreen();
        window->passwordCheck = [](PasswordType) {
            return true;
        };
        window->action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
        ASSERT_TRUE(manager->isEditMode());
        editor = EditGuiDialog::instance();
        ASSERT_TRUE(editor->isVisible());
        settleScreenLayouts();
    }

    void TearDown() override
    {
        EditGuiDialog::dragRunner = nullptr;
        TableWidgetsFactory::dialogRunner = nullptr;
        WidgetBase::scriptFilePicker = shippedScriptPicker;
        WidgetFactory::useEngine(nullptr);
        window.reset();
        setCurrentProfileName(QString());
    }

    // A splitter, a tab widget, a scroll area and a group box with a form layout, each holding a
    // check box, put into the left column and saved; the screen is then read back from its file.
    void addContainersToTheScreen()
    {
        const WidgetFactory factory;
        const auto make = [&](const char *type, const char *id) {
            QWidget *w = factory.createWidget(QString::fromLatin1(type), nullptr, QJsonObject());
            EXPECT_TRUE(dynamic_cast<WidgetBase *>(w)->setId(QString::fromLatin1(id)));
            return w;
        };
        QWidget *splitter = make("Splitter", "fixSplitter");
        LayoutOrganizer::fromWidget(splitter)->appendWidgets(
                {make("CheckBox", "boxInSplitter"), make("Label", "labelInSplitter")});
        auto *tabs = qobject_cast<TabWidget *>(make("TabWidget", "fixTabs"));
        ASSERT_TRUE(tabs);
        containers::innerLayout(tabs->page(0))->appendWidgets({make("CheckBox", "boxInTab")});
        QWidget *scroll = make("ScrollArea", "fixScroll");
        containers::innerLayout(scroll)->appendWidgets({make("CheckBox", "boxInScroll")});
        QWidget *formBox = make("GroupBox", "fixFormBox");
        containers::setLayoutKind(formBox, FormLayoutKind);
        containers::innerLayout(formBox)->appendWidgets({make("Label", "labelInForm"), make("CheckBox", "boxInForm")});
        auto *left = LayoutOrganizer::fromWidget(WidgetBase::findById(QStringLiteral("leftColumn"))->qwidget());
        ASSERT_TRUE(left);
        left->appendWidgets({splitter, tabs, scroll, formBox});
        ASSERT_TRUE(manager->saveScreen(QStringLiteral("default")));
        manager->executeScreen(true);
        ASSERT_TRUE(testutil::waitUntil([this] { return setUps == 2; }));
        for (const char *id : {"boxInSplitter", "boxInTab", "boxInScroll", "boxInForm", "fixFormBox"})
            ASSERT_TRUE(WidgetBase::findById(QString::fromLatin1(id))) << id;
    }

    // Picks the widgets in the editor's tree as the operator does (the first alone, the others
    // added) and waits for the property table of that selection.
    TableWidget *pick(const QList<WidgetBase *> &widgets)
    {
        const QPointer<TableWidget> old(editor->propertyTable());
        WidgetTreeWidget *tree = editor->treeWidget();
        tree->setCurrentItem(widgets.first());
        for (int i = 1; i < widgets.size(); ++i)
            tree->setCurrentItem(widgets.at(i), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(LayoutOrganizer::selectionCount(), widgets.size());
        const bool shown = testutil::waitUntil([&] {
            TableWidget *t = editor->propertyTable();
            return t && t != old.data() && t->rowCount() > 0;
        });
        EXPECT_TRUE(shown);
        // Table rebuilds asked for earlier end first, so the table handed out stays.
        settleScreenLayouts();
        return editor->propertyTable();
    }

    // The editor of the table's row `row` and its caption.
    static QWidget *rowEditorAt(TableWidget *table, int row, QString *caption)
    {
        auto *label = qobject_cast<QLabel *>(table->cellWidget(row, 0));
        if (!label)
            return nullptr;
        *caption = label->text();
        return table->cellWidget(row, 1);
    }

    // Changes what the editor shows as the operator would, committing it; false for an editor
    // this sweep does not drive (the colour, font, icon and pixmap choosers and the binding
    // entries that ask for a target open dialogs: see the dialog sweep).
    bool changeEditor(QWidget *editorWidget, int serial)
    {
        if (auto *line = qobject_cast<QLineEdit *>(editorWidget)) {
            // A whole number for the number rows, a fresh name for the name rows, else a text.
            const auto *validator = qobject_cast<const QRegExpValidator *>(line->validator());
            const bool number = validator && validator->regExp().pattern() == QLatin1String("\\d+");
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, number ? QString::number(line->text().toInt() + 3)
                                          : QStringLiteral("edited%1").arg(serial));
            QTest::keyClick(line, Qt::Key_Return);
            return true;
        }
        if (auto *check = qobject_cast<QCheckBox *>(editorWidget)) {
            check->click();
            return true;
        }
        if (auto *spin = qobject_cast<QSpinBox *>(editorWidget)) {
            spin->setValue(spin->value() < spin->maximum() ? spin->value() + 1 : spin->value() - 1);
            Q_EMIT spin->editingFinished();
            return true;
        }
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(editorWidget)) {
            spin->setValue(spin->value() + 1);
            Q_EMIT spin->editingFinished();
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(editorWidget)) {
            combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
            return true;
        }
        if (auto *binding = qobject_cast<InOutConfWidget *>(editorWidget)) {
            QComboBox *combo = binding->comboBox();
            for (int i = 1; i < combo->count(); ++i) {
                if (i == combo->currentIndex() || entryNeedsTarget(combo->itemText(i)))
                    continue;
                combo->setCurrentIndex(i);
                Q_EMIT combo->activated(i);
                return true;
            }
            return false;
        }
        if (auto *text = qobject_cast<QPlainTextEdit *>(editorWidget)) {
            text->setPlainText(QStringLiteral("QWidget { margin: 1px; }"));
            return true;
        }
        return false;
    }

    // One edit made by `change` (false when it drives no editor) of the target widget, then Ctrl+Z,
    // Ctrl+Y and Ctrl+Z again: the undo gives the widget back its place, its definition and the
    // widgets it held; the redo gives it the edited ones; the screen ends as it was. The steps the
    // edit recorded (0: nothing changed), the edited definition in `edited`.
    int editUndoRedoInPlace(WidgetBase *target, const std::function<bool()> &change, QJsonObject *edited = nullptr)
    {
        QWidget *focus = editor->treeWidget();
        QWidget *targetWidget = target->qwidget();
        const WidgetPlace before = placeOfWidget(targetWidget);
        const QJsonObject beforeJson = target->toJson();
        const QList<QTreeWidgetItem *> held = heldItems(target);
        const int index = GuiOperationsHistory::instance().index();
        if (!change())
            return 0;
        const int steps = GuiOperationsHistory::instance().index() - index;
        if (steps == 0)
            return 0; // an editor already at its end (a spin box at its only value)
        // One edit is one step: an editor that committed again what an earlier undo took back
        // would show here.
        EXPECT_EQ(steps, 1);
        settleScreenLayouts();
        const WidgetPlace editedPlace = placeOfWidget(targetWidget);
        const QJsonObject editedJson = target->toJson();
        if (edited)
            *edited = editedJson;
        const QList<QTreeWidgetItem *> heldEdited = heldItems(target);
        EXPECT_TRUE(editedPlace.placed) << describePlace(editedPlace);

        for (int i = 0; i < steps; ++i)
            editorChord(focus, Qt::Key_Z);
        EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(targetWidget) == before; }))
                << "after undo " << describePlace(placeOfWidget(targetWidget)) << ", was " << describePlace(before);
        settleScreenLayouts();
        EXPECT_TRUE(withoutPaneSizes(target->toJson()) == withoutPaneSizes(beforeJson))
                << differingKeys(target->toJson(), beforeJson);
        EXPECT_EQ(heldItems(target), held);
        EXPECT_EQ(WidgetBase::findById(beforeJson.value(QStringLiteral("id")).toString()), target);

        for (int i = 0; i < steps; ++i)
            editorChord(focus, Qt::Key_Y);
        EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(targetWidget) == editedPlace; }))
                << "after redo " << describePlace(placeOfWidget(targetWidget)) << ", edited "
                << describePlace(editedPlace);
        settleScreenLayouts();
        EXPECT_TRUE(heldInIdOrder(withoutPaneSizes(target->toJson())) == heldInIdOrder(withoutPaneSizes(editedJson)))
                << differingKeys(target->toJson(), editedJson);
        // What it held before and after the edit it still holds (a tab page the undo removed
        // comes back as a new one).
        for (QTreeWidgetItem *item : held) {
            if (heldEdited.contains(item)) {
                EXPECT_TRUE(heldItems(target).contains(item));
            }
        }

        // Back to the screen as it was for the next edit.
        for (int i = 0; i < steps; ++i)
            editorChord(focus, Qt::Key_Z);
        EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(targetWidget) == before; }));
        return steps;
    }

    // Every row of the property table that the operator fills in (texts, numbers, names,
    // switches, enumerations, bindings, style text) of each target widget, one after the other.
    // After each edit, Ctrl+Z gives the widget back its place, its definition and the widgets it
    // held; Ctrl+Y gives it the edited ones; the next row starts from the screen as it was.
    void sweepEditorRows(const QStringList &targets)
    {
        int serial = 0;
        for (const QString &id : targets) {
            SCOPED_TRACE(id.toStdString());
            WidgetBase *target = WidgetBase::findById(id);
            ASSERT_TRUE(target);
            TableWidget *table = pick({target});
            ASSERT_TRUE(table);
            const int rows = table->rowCount();
            int exercised = 0;
            for (int r = 0; r < rows; ++r) {
                // The table is built anew after every undo and redo: its editors are taken each time.
                settleScreenLayouts();
                table = editor->propertyTable();
                ASSERT_TRUE(table);
                ASSERT_EQ(table->rowCount(), rows);
                QString caption;
                QWidget *rowEditor = rowEditorAt(table, r, &caption);
                if (!rowEditor)
                    continue;
                SCOPED_TRACE(caption.toStdString());
                if (editUndoRedoInPlace(target, [&] { return changeEditor(rowEditor, ++serial); }) > 0)
                    ++exercised;
            }
            EXPECT_GE(exercised, 8) << "rows edited";
        }
        EXPECT_TRUE(asked.isEmpty());
    }

    enginetest::EngineRig rig;
    std::unique_ptr<MainWindow> window;
    ScreenManager *manager = nullptr;
    EditGuiDialog *editor = nullptr;
    const std::function<QString(const QString &, const QString &, const QString &)> shippedScriptPicker
            = WidgetBase::scriptFilePicker;
    QStringList asked;
    int setUps = 0;
};

// The operator's case: a check box dropped from the palette, its "stateChanged" output set to
// "Key Control" in the property table, then Ctrl+Z and Ctrl+Y. The box stays in the left column
// where it was dropped, never at the screen's corner over the tool-path view.
TEST_F(PropertyUndoPlace, ABindingPickedForADroppedCheckBoxUndoesAndRedoesInPlace)
{
    EditGuiWidgetBase *entry = nullptr;
    for (EditGuiWidgetBase *e : editor->paletteEntries())
        if (e->getTypeStr() == QLatin1String("CheckBox"))
            entry = e;
    ASSERT_TRUE(entry);
    auto *left = dynamic_cast<BoxLayout *>(WidgetBase::findById(QStringLiteral("leftColumn")));
    ASSERT_TRUE(left);
    EditGuiDialog::dragRunner = [&](QDrag *drag) {
        const QPoint at(left->width() / 2, left->height() - 3);
        QDragEnterEvent enter(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(left, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(left, &move);
        QDropEvent drop(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(left, &drop);
        return drop.dropAction();
    };
    editor->paletteContents()->adjustSize();
    QCoreApplication::processEvents();
    auto *palette = editor->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    ASSERT_TRUE(palette);
    palette->ensureWidgetVisible(entry);
    QCoreApplication::processEvents();
    const QPoint onEntry = entry->mapTo(editor, entry->rect().center());
    QWidget *pressed = editor->childAt(onEntry);
    ASSERT_TRUE(pressed);
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(editor, onEntry));
    EditGuiDialog::dragRunner = nullptr;
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    auto *box = dynamic_cast<WidgetBase *>(LayoutOrganizer::selectedWidgets(left).value(0));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->getJsonValue(QStringLiteral("typeStr")).toString(), QStringLiteral("CheckBox"));
    QWidget *boxWidget = box->qwidget();
    settleScreenLayouts();
    const WidgetPlace dropped = placeOfWidget(boxWidget);
    ASSERT_EQ(dropped.parent, static_cast<QWidget *>(left));
    ASSERT_TRUE(dropped.placed);
    const QJsonObject beforeBinding = box->toJson();

    // The binding picked from the chooser's list as the operator does: open it, go to the entry,
    // Return.
    TableWidget *table = nullptr;
    ASSERT_TRUE(testutil::waitUntil([&] {
        table = editor->propertyTable();
        return table && table->rowCount() > 0;
    }));
    InOutConfWidget *stateChanged = nullptr;
    for (int r = 0; r < table->rowCount(); ++r) {
        QString caption;
        QWidget *e = rowEditorAt(table, r, &caption);
        if (caption == QLatin1String("Output: stateChanged"))
            stateChanged = qobject_cast<InOutConfWidget *>(e);
    }
    ASSERT_TRUE(stateChanged);
    QComboBox *combo = stateChanged->comboBox();
    const int keyControl = combo->findText(QStringLiteral("Key Control"));
    ASSERT_GE(keyControl, 0);
    combo->showPopup();
    ASSERT_TRUE(testutil::waitUntil([&] { return combo->view()->isVisible(); }));
    combo->view()->setCurrentIndex(combo->view()->model()->index(keyControl, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 2);
    const QJsonObject bound = box->toJson();
    ASSERT_NE(bound, beforeBinding);
    settleScreenLayouts();
    EXPECT_EQ(placeOfWidget(boxWidget), dropped);

    QWidget *focus = editor->treeWidget();
    editorChord(focus, Qt::Key_Z);
    settleScreenLayouts();
    EXPECT_TRUE(box->toJson() == beforeBinding);
    EXPECT_EQ(placeOfWidget(boxWidget), dropped) << describePlace(placeOfWidget(boxWidget));
    EXPECT_TRUE(window->grab().save(testutil::artefactPath(QStringLiteral("screen-editor-binding-undone.png"))));
    editorChord(focus, Qt::Key_Y);
    settleScreenLayouts();
    EXPECT_TRUE(box->toJson() == bound);
    EXPECT_EQ(placeOfWidget(boxWidget), dropped) << describePlace(placeOfWidget(boxWidget));

    // Undo of the binding and of the drop, redo of both: the box comes back where it was dropped.
    // The undone drop deletes the box: its id is read before.
    const QString boxId = box->getId();
    editorChord(focus, Qt::Key_Z);
    editorChord(focus, Qt::Key_Z);
    EXPECT_EQ(WidgetBase::findById(boxId), nullptr);
    editorChord(focus, Qt::Key_Y);
    editorChord(focus, Qt::Key_Y);
    settleScreenLayouts();
    WidgetBase *again = WidgetBase::findById(QString(bound.value(QStringLiteral("id")).toString()));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->toJson() == bound);
    EXPECT_EQ(placeOfWidget(again->qwidget()), dropped) << describePlace(placeOfWidget(again->qwidget()));
    EXPECT_TRUE(asked.isEmpty());
}

// Widgets placed by a grid, a horizontal and a vertical layout of the shipped default screen.
TEST_F(PropertyUndoPlace, EditorRowsOfTheDefaultScreensWidgetsUndoAndRedoInPlace)
{
    sweepEditorRows({"axisX", "froSlider", "btnStart", "offsetTable", "gcodeList"});
}

// The default screen's holders themselves: group boxes with a grid and a horizontal layout, and
// a vertical layout; their own rows and those of the layouts inside them.
TEST_F(PropertyUndoPlace, EditorRowsOfTheDefaultScreensHoldersUndoAndRedoInPlace)
{
    sweepEditorRows({"positionsBox", "programBox", "leftColumn"});
}

// Widgets held by a splitter, a tab page, a scroll area and a group box's form layout.
TEST_F(PropertyUndoPlace, EditorRowsOfWidgetsInEveryContainerUndoAndRedoInPlace)
{
    sweepEditorRows({"boxInSplitter", "boxInTab", "boxInScroll", "boxInForm", "labelInForm"});
    window->grab().save(testutil::artefactPath(QStringLiteral("screen-editor-after-property-undo.png")));
}

// The splitter, the tab widget, the scroll area and the group box with its form layout.
TEST_F(PropertyUndoPlace, EditorRowsOfTheContainersUndoAndRedoInPlace)
{
    sweepEditorRows({"fixSplitter", "fixTabs", "fixScroll", "fixFormBox"});
}

// The rows whose value is chosen in a dialog, each on a widget of another holder (a grid, a
// horizontal layout, a form, a splitter, a scroll area, a tab page): the colour, font, icon and
// pixmap choosers answered as the operator accepts them, and the binding entries whose target is
// picked in the pin, signal or parameter chooser (the machine on the simulator) or the script
// file picker. An entry's pick is one step and so is a new target asked for with the row's
// button; each undo gives back the widget's place and the value it had, each redo the chosen one.
TEST_F(PropertyUndoPlace, RowsChosenInDialogsUndoAndRedoInPlace)
{
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    WidgetFactory::useEngine(rig.engine.get());
    settleScreenLayouts();

    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString imagePath = images.filePath(QStringLiteral("chosen.png"));
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 90));
    ASSERT_TRUE(image.save(imagePath));
    QDir().mkpath(currentScreenScriptsDir());
    int choice = 1;
    // The chooser's answer: another colour, a larger bold font, the image, the `choice`th pin of
    // the second port, signal or parameter 40 + `choice`, script "probe<choice>".
    TableWidgetsFactory::dialogRunner = [&](QDialog *dialog) {
        if (auto *colors = qobject_cast<QColorDialog *>(dialog)) {
            colors->setCurrentColor(colors->currentColor() == QColor(Qt::magenta) ? Qt::cyan : Qt::magenta);
        } else if (auto *fonts = qobject_cast<QFontDialog *>(dialog)) {
            QFont font = fonts->currentFont();
            font.setPointSize(font.pointSize() > 0 ? font.pointSize() + 5 : 21);
            font.setBold(!font.bold());
            fonts->setCurrentFont(font);
        } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            files->selectFile(imagePath);
        } else {
            ADD_FAILURE() << dialog->metaObject()->className();
            return int(QDialog::Rejected);
        }
        dialog->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    WidgetBase::scriptFilePicker = [&](const QString &, const QString &folder, const QString &) {
        return QDir(folder).filePath(QStringLiteral("probe%1.py").arg(choice));
    };
    QString signalChosen;
    // Fills the chooser and applies it; a chooser it cannot fill is cancelled, so that no failure
    // leaves a dialog open.
    const auto answerChooser = [&](QWidget *modal) {
        const auto fill = [&] {
            if (auto *port = modal->findChild<QComboBox *>(QStringLiteral("cbPort"))) {
                auto *pin = modal->findChild<QComboBox *>(QStringLiteral("cbPin"));
                if (port->count() < 2 || !pin)
                    return false;
                port->setCurrentIndex(1);
                if (pin->count() <= choice)
                    return false;
                pin->setCurrentIndex(choice);
                return true;
            }
            if (auto *signal = qobject_cast<IOSignalSelectionDialog *>(modal)) {
                if (signal->chooser()->count() <= choice)
                    return false;
                signal->chooser()->setCurrentIndex(choice);
                // The list holds "None" as well when it is as long as the chooser.
                const QList<IOSignalDescriptor> &list = signal->signalList();
                signalChosen = list.at(list.size() == signal->chooser()->count() ? choice : choice - 1).toString();
                return true;
            }
            if (auto *param = qobject_cast<ParamNrSelectionDialog *>(modal)) {
                param->editor()->setText(QString::number(40 + choice));
                return true;
            }
            return false;
        };
        auto *apply = modal->findChild<QPushButton *>(QStringLiteral("apply"));
        if (fill() && apply) {
            apply->click();
            return;
        }
        ADD_FAILURE() << "chooser not answered: " << modal->metaObject()->className();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
    // The row's editor in the property table as it is now (it is built anew after each step).
    const auto rowEditor = [&](const QString &row) -> QWidget * {
        settleScreenLayouts();
        TableWidget *table = editor->propertyTable();
        for (int r = 0; table && r < table->rowCount(); ++r) {
            QString caption;
            QWidget *e = rowEditorAt(table, r, &caption);
            if (caption == row)
                return e;
        }
        return nullptr;
    };
    // Chooses as the operator does and answers the chooser (a script's file picker is no dialog).
    const auto chooseAnswering = [&](const std::function<void()> &act, bool chooser) {
        const std::unique_ptr<QTimer> answer = answerNextModal(answerChooser);
        act();
        EXPECT_EQ(answer->isActive(), !chooser) << "chooser answered";
    };

    const struct
    {
        const char *target;
        const char *row;
        const char *entry; // the binding entry, none for a chooser of the property's value
    } cases[] = {
            {"ledRunning", "color", nullptr},
            {"axisX", "font", nullptr},
            {"axisX", "pixmap", nullptr},
            {"labelInForm", "pixmap", nullptr},
            {"btnStart", "icon", nullptr},
            {"btnStart", "font", nullptr},
            {"boxInSplitter", "font", nullptr},
            {"axisX", "Input: text", "IO pin value"},
            {"froSlider", "Input: value", "IO pin value"},
            {"boxInForm", "Input: checkbox state", "Signal value"},
            {"boxInScroll", "Input: checkbox state", "Machine param"},
            // The output pickers ("Set IO pin value", "Set machine param") are left out: an output's
            // record keeps the pin or parameter of its last pin or parameter binding whatever binding
            // follows, so the undo of such a pick leaves that target in the record by design.
            {"btnStart", "Output: clicked", "Run script"},
    };
    WidgetBase *picked = nullptr;
    for (const auto &c : cases) {
        const QString row = QString::fromLatin1(c.row);
        SCOPED_TRACE(std::string(c.target) + " " + c.row + " " + (c.entry ? c.entry : ""));
        WidgetBase *target = WidgetBase::findById(QString::fromLatin1(c.target));
        ASSERT_TRUE(target);
        // The selection stays over the steps; picked again, the same widget would build no new table.
        if (target != picked) {
            ASSERT_TRUE(pick({target}));
        }
        picked = target;
        const QJsonObject original = target->toJson();
        const WidgetPlace originalPlace = placeOfWidget(target->qwidget());
        QJsonObject edited;
        choice = 1;

        if (!c.entry) {
            auto *button = qobject_cast<QPushButton *>(rowEditor(row));
            ASSERT_TRUE(button);
            ASSERT_EQ(editUndoRedoInPlace(
                              target,
                              [&] {
                                  button->click();
                                  return true;
                              },
                              &edited),
                      1);
            EXPECT_NE(edited.value(row), original.value(row));
            continue;
        }

        // The binding's record and the text of its target.
        const bool output = row.startsWith(QLatin1String("Output: "));
        const QString event = row.mid(row.indexOf(QLatin1String(": ")) + 2);
        const auto record = [&](const QJsonObject &definition) {
            return definition.value(output ? bindingkeys::outputs : bindingkeys::inputs)
                    .toObject()
                    .value(event)
                    .toObject();
        };
        const QString entry = QString::fromLatin1(c.entry);
        const bool byChooser = entry != QLatin1String("Run script");
        const auto targetOf = [&](const QJsonObject &definition) {
            const QJsonObject rec = record(definition);
            if (entry.contains(QLatin1String("param")))
                return QString::number(rec.value(bindingkeys::paramNr).toInt());
            if (entry == QLatin1String("Signal value"))
                return rec.value(bindingkeys::sigDesc).toString();
            if (entry == QLatin1String("Run script"))
                return rec.value(bindingkeys::scriptName).toString();
            return rec.value(bindingkeys::pinDesc).toString();
        };
        const auto expectedTarget = [&] {
            if (entry.contains(QLatin1String("param")))
                return QString::number(40 + choice);
            if (entry == QLatin1String("Signal value"))
                return signalChosen;
            if (entry == QLatin1String("Run script"))
                return QStringLiteral("probe%1").arg(choice);
            return QString(); // a pin: checked to be set and new
        };
        const auto pickEntry = [&] {
            auto *binding = qobject_cast<InOutConfWidget *>(rowEditor(row));
            ASSERT_TRUE(binding);
            QComboBox *combo = binding->comboBox();
            const int index = combo->findText(entry);
            ASSERT_GE(index, 0);
            ASSERT_NE(index, combo->currentIndex());
            chooseAnswering(
                    [&] {
                        combo->setCurrentIndex(index);
                        Q_EMIT combo->activated(index);
                    },
                    byChooser);
        };
        const auto checkTarget = [&](const QString &notThis) {
            const QString chosen = targetOf(edited);
            EXPECT_NE(chosen, notThis);
            if (expectedTarget().isEmpty()) {
                EXPECT_NE(chosen, bindingkeys::unsetPinText());
            } else {
                EXPECT_EQ(chosen, expectedTarget());
            }
        };

        // The entry picked from the list and its target from the chooser.
        ASSERT_EQ(editUndoRedoInPlace(
                          target,
                          [&] {
                              pickEntry();
                              return true;
                          },
                          &edited),
                  1);
        ASSERT_NE(record(edited), record(original));
        const int entryId = record(edited).value(bindingkeys::id).toInt();
        EXPECT_NE(entryId, record(original).value(bindingkeys::id).toInt());
        checkTarget(targetOf(original));
        const QString firstTarget = targetOf(edited);

        // With the entry picked, another target asked for with the row's button.
        pickEntry();
        ASSERT_EQ(target->toJson(), edited);
        choice = 2;
        ASSERT_EQ(editUndoRedoInPlace(
                          target,
                          [&] {
                              auto *binding = qobject_cast<InOutConfWidget *>(rowEditor(row));
                              if (!binding || !binding->chooseButton()->isVisible())
                                  return false;
                              chooseAnswering([&] { binding->chooseButton()->click(); }, byChooser);
                              return true;
                          },
                          &edited),
                  1);
        EXPECT_EQ(record(edited).value(bindingkeys::id).toInt(), entryId);
        checkTarget(firstTarget);

        // The entry's pick undone as well: the binding as it was, the widget in its place.
        editorChord(editor->treeWidget(), Qt::Key_Z);
        EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(target->qwidget()) == originalPlace; }))
                << describePlace(placeOfWidget(target->qwidget()));
        settleScreenLayouts();
        EXPECT_TRUE(target->toJson() == original) << differingKeys(target->toJson(), original);
    }
    EXPECT_TRUE(asked.isEmpty());
}

// The screen as the program reads it is the reference for an edit: a group box whose grid is
// changed into a form in the property table looks, with everything it holds, as it does once the
// screen is saved, the editor closed and the screen read again from its file.
TEST_F(PropertyUndoPlace, AHoldersLayoutChangedIntoAFormLooksAsTheSavedScreenReadAgain)
{
    const QString boxId = QStringLiteral("positionsBox");
    const auto placesInBox = [&] {
        QMap<QString, QRect> out;
        WidgetBase *box = WidgetBase::findById(boxId);
        if (!box || !box->qwidget())
            return out;
        QWidget *boxWidget = box->qwidget();
        out.insert(boxId, QRect(boxWidget->mapTo(LayoutOrganizer::mainLayout(), QPoint(0, 0)), boxWidget->size()));
        for (QWidget *w : boxWidget->findChildren<QWidget *>())
            if (auto *wb = dynamic_cast<WidgetBase *>(w))
                out.insert(wb->getId(), QRect(w->mapTo(boxWidget, QPoint(0, 0)), w->size()));
        return out;
    };
    WidgetBase *box = WidgetBase::findById(boxId);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->getJsonValue(QStringLiteral("layout type")).toInt(), int(GridLayoutKind));
    TableWidget *table = pick({box});
    ASSERT_TRUE(table);
    QComboBox *kind = nullptr;
    for (int r = 0; r < table->rowCount(); ++r) {
        QString caption;
        QWidget *e = rowEditorAt(table, r, &caption);
        if (caption == QLatin1String("layout type"))
            kind = qobject_cast<QComboBox *>(e);
    }
    ASSERT_TRUE(kind);
    kind->setCurrentIndex(kind->findText(QStringLiteral("Form Layout")));
    settleScreenLayouts();
    ASSERT_EQ(box->getJsonValue(QStringLiteral("layout type")).toInt(), int(FormLayoutKind));
    const QMap<QString, QRect> edited = placesInBox();
    ASSERT_GT(edited.size(), 3);
    EXPECT_TRUE(
            window->grab().save(testutil::artefactPath(QStringLiteral("screen-editor-grid-changed-into-form.png"))));

    auto *save = editor->findChild<QPushButton *>(QStringLiteral("saveB"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    const int before = setUps;
    editor->close();
    ASSERT_TRUE(testutil::waitUntil([&] { return !manager->isEditMode() && setUps > before; }));
    settleScreenLayouts();
    ASSERT_EQ(WidgetBase::findById(boxId)->getJsonValue(QStringLiteral("layout type")).toInt(), int(FormLayoutKind));
    const QMap<QString, QRect> read = placesInBox();
    EXPECT_EQ(read.keys(), edited.keys());
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        EXPECT_TRUE(read.value(it.key()) == it.value())
                << it.key().toStdString() << " read " << describeRect(read.value(it.key())) << ", edited "
                << describeRect(it.value());
    EXPECT_TRUE(asked.isEmpty());
}

// Several widgets picked in different holders (a splitter, a tab page, a form, a scroll area): one
// edit of a shared row is one step, and its undo and redo leave every one of them in its place.
TEST_F(PropertyUndoPlace, SeveralPickedWidgetsUndoAndRedoInPlace)
{
    QList<WidgetBase *> boxes;
    for (const char *id : {"boxInSplitter", "boxInTab", "boxInForm", "boxInScroll"})
        boxes << WidgetBase::findById(QString::fromLatin1(id));
    ASSERT_FALSE(boxes.contains(nullptr));
    QWidget *focus = editor->treeWidget();
    for (const char *row : {"text", "Output: stateChanged", "horizontal size policy", "minimum height"}) {
        SCOPED_TRACE(row);
        TableWidget *table = pick(boxes);
        ASSERT_TRUE(table);
        QWidget *shared = nullptr;
        for (int r = 0; r < table->rowCount(); ++r) {
            QString caption;
            QWidget *e = rowEditorAt(table, r, &caption);
            if (caption == QLatin1String(row))
                shared = e;
        }
        ASSERT_TRUE(shared);
        settleScreenLayouts();
        QList<WidgetPlace> before;
        QList<QJsonObject> beforeJson;
        for (WidgetBase *b : boxes) {
            before << placeOfWidget(b->qwidget());
            beforeJson << b->toJson();
        }
        const int index = GuiOperationsHistory::instance().index();
        ASSERT_TRUE(changeEditor(shared, 1));
        ASSERT_EQ(GuiOperationsHistory::instance().index(), index + 1);
        settleScreenLayouts();
        QList<WidgetPlace> edited;
        for (WidgetBase *b : boxes) {
            EXPECT_FALSE(b->toJson() == beforeJson.at(edited.size())) << b->getId().toStdString();
            edited << placeOfWidget(b->qwidget());
        }

        editorChord(focus, Qt::Key_Z);
        for (int i = 0; i < boxes.size(); ++i) {
            QWidget *w = boxes.at(i)->qwidget();
            EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(w) == before.at(i); }))
                    << boxes.at(i)->getId().toStdString() << " after undo " << describePlace(placeOfWidget(w));
            EXPECT_TRUE(boxes.at(i)->toJson() == beforeJson.at(i));
        }
        editorChord(focus, Qt::Key_Y);
        for (int i = 0; i < boxes.size(); ++i) {
            QWidget *w = boxes.at(i)->qwidget();
            EXPECT_TRUE(testutil::waitUntil([&] { return placeOfWidget(w) == edited.at(i); }))
                    << boxes.at(i)->getId().toStdString() << " after redo " << describePlace(placeOfWidget(w));
        }
        editorChord(focus, Qt::Key_Z);
    }
}

// A container's layout kind chosen in the property table: the table is built again for the
// container at once, showing the new layout's rows and none of the replaced one's (whose layout
// is deleted), and every row it shows edits the container or its new layout as one step. Each
// kind of container goes through every layout kind; then the steps are undone back to the start.
TEST_F(PropertyUndoPlace, EveryRowAfterALayoutKindChangeEditsTheNewLayout)
{
    // A frame and a grid cell's frame join the containers of the screen.
    const WidgetFactory factory;
    auto *left = LayoutOrganizer::fromWidget(WidgetBase::findById(QStringLiteral("leftColumn"))->qwidget());
    ASSERT_TRUE(left);
    QWidget *frame = factory.createWidget(QStringLiteral("Frame"), nullptr, QJsonObject());
    QWidget *autoFrame = factory.createWidget(QStringLiteral("AutoFrame"), nullptr, QJsonObject());
    containers::innerLayout(frame)->appendWidgets({factory.createWidget(QStringLiteral("Label"), nullptr, {})});
    containers::innerLayout(autoFrame)->appendWidgets({factory.createWidget(QStringLiteral("CheckBox"), nullptr, {})});
    left->appendWidgets({frame, autoFrame});
    settleScreenLayouts();
    auto *tabs = dynamic_cast<TabWidget *>(WidgetBase::findById(QStringLiteral("fixTabs")));
    ASSERT_TRUE(tabs);
    const QList<WidgetBase *> holders
            = {WidgetBase::findById(QStringLiteral("stateBox")), WidgetBase::findById(QStringLiteral("fixScroll")),
               tabs->page(0), dynamic_cast<WidgetBase *>(frame), dynamic_cast<WidgetBase *>(autoFrame)};
    ASSERT_FALSE(holders.contains(nullptr));

    // The rows each layout kind adds to its container's rows.
    const QStringList lineRows = {"spacing", "stretch"};
    const QStringList polyRows = {"horizontal spacing", "vertical spacing"};
    const QMap<int, QStringList> kindRows = {{FreeLayoutKind, {}},
                                             {HorizontalLayoutKind, lineRows},
                                             {VerticalLayoutKind, lineRows},
                                             {GridLayoutKind, polyRows + QStringList{"column stretch", "row stretch"}},
                                             {FormLayoutKind, polyRows}};
    QStringList allLayoutRows;
    for (const QStringList &rows : kindRows)
        allLayoutRows << rows;

    const auto captions = [](TableWidget *table) {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QString caption;
            rowEditorAt(table, r, &caption);
            out << caption;
        }
        return out;
    };
    int serial = 0;
    for (WidgetBase *holder : holders) {
        const QString holderId = holder->getId();
        SCOPED_TRACE(holderId.toStdString());
        auto *container = dynamic_cast<LayoutContainer *>(holder);
        ASSERT_TRUE(container);
        const QJsonObject original = holder->toJson();
        const int startIndex = GuiOperationsHistory::instance().index();
        const int startKind = original.value(QStringLiteral("layout type")).toInt();
        for (int step = 1; step <= 5; ++step) {
            const int kind = (startKind + step) % 5;
            SCOPED_TRACE(kind);
            // The container picked once; after each change the table is the one built for it.
            TableWidget *table = step == 1 ? pick({holder}) : editor->propertyTable();
            ASSERT_TRUE(table);
            QComboBox *kindBox = nullptr;
            for (int r = 0; r < table->rowCount(); ++r) {
                QString caption;
                QWidget *e = rowEditorAt(table, r, &caption);
                if (caption == QLatin1String("layout type"))
                    kindBox = qobject_cast<QComboBox *>(e);
            }
            ASSERT_TRUE(kindBox);
            const QPointer<TableWidget> old(table);
            kindBox->setCurrentIndex(kind);
            ASSERT_EQ(holder->getJsonValue(QStringLiteral("layout type")).toInt(), kind);
            ASSERT_TRUE(testutil::waitUntil([&] { return editor->propertyTable() && editor->propertyTable() != old; }))
                    << "the table still shows the replaced layout's rows";
            settleScreenLayouts();
            table = editor->propertyTable();
            const QStringList shown = captions(table);
            for (const QString &row : allLayoutRows)
                EXPECT_EQ(shown.contains(row), kindRows.value(kind).contains(row)) << row.toStdString();
            if (holderId == QLatin1String("stateBox") && kind == FreeLayoutKind) {
                EXPECT_TRUE(editor->grab().save(
                        testutil::artefactPath(QStringLiteral("screen-editor-group-box-made-free.png"))));
            }

            // Every row, edited as the operator does; a number of the layout's own rows lands in
            // the layout the container holds now.
            for (int r = 0; r < shown.size(); ++r) {
                settleScreenLayouts();
                table = editor->propertyTable();
                ASSERT_TRUE(table);
                ASSERT_EQ(captions(table), shown);
                QString caption;
                QWidget *rowEditor = rowEditorAt(table, r, &caption);
                if (!rowEditor || caption == QLatin1String("layout type"))
                    continue;
                SCOPED_TRACE(caption.toStdString());
                if (!changeEditor(rowEditor, ++serial))
                    continue;
                auto *layout = dynamic_cast<WidgetBase *>(container->getLayout());
                ASSERT_TRUE(layout);
                EXPECT_EQ(layout->getJsonValue(QStringLiteral("typeStr")).toString(),
                          QStringList(
                                  {"Free Layout", "Horizontal Layout", "Vertical Layout", "Grid Layout", "Form Layout"})
                                  .at(kind));
                if (kindRows.value(kind).contains(caption) && caption.endsWith(QLatin1String("spacing"))) {
                    const int typed = qobject_cast<QLineEdit *>(rowEditor)->text().toInt();
                    EXPECT_EQ(layout->getJsonValue(caption).toInt(), typed);
                }
            }
        }
        // Back to the start, one step at a time.
        const int steps = GuiOperationsHistory::instance().index() - startIndex;
        for (int i = 0; i < steps; ++i)
            editorChord(editor->treeWidget(), Qt::Key_Z);
        settleScreenLayouts();
        EXPECT_EQ(holder->getId(), holderId);
        EXPECT_TRUE(withoutPaneSizes(holder->toJson()) == withoutPaneSizes(original))
                << differingKeys(holder->toJson(), original);
    }
    EXPECT_TRUE(window->grab().save(testutil::artefactPath(QStringLiteral("screen-editor-layout-kinds-edited.png"))));
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
