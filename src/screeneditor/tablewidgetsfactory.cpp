/*
 * Builds the editors for a property table: a make method creates a Qt widget showing a value read
 * from the row's delegate and connects its edit signal to the row's setter. An edit runs in a
 * fixed order: the delegate's state goes to the undo history, the setter gets the new value, then
 * the delegate updates its parent. Input and output binding editors are instead given a sorted
 * list of choices, taken from two static registries that the constructor indexes by type and by
 * id. The undo history and the static dialog runner are shared by all factories, so the factory's
 * own maps are only read once it is constructed.
 */
#include "screeneditor/tablewidgetsfactory.h"

#include "base/boundedfile.h"
#include "base/ui/fonttext.h"
#include "screen/guioperationshistory.h"
#include "screen/screenlog.h"
#include "screen/storedpicture.h"
#include "screen/widgetbase.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/regexpvalidator.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QToolTip>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

// One bindable signal: the number that identifies it and the text the chooser shows. Both are
// plain literals, so the tables need no allocation until fill turns the captions into QStrings.
struct RegistryEntry
{
    // Key of the names map, so it must be unique within its whole table, not just within its
    // group: a second entry with the same id would replace the first one's caption under both
    // types.
    int id;
    // Read as Latin-1 by fill, so a character outside that set would come out wrong. Captions also
    // decide the order of the choices, and two that differ only in case count as one when they are
    // offered together.
    const char *caption;
};

// All signals of one value type. An initializer_list does not own its elements; here the backing
// arrays last as long as the namespace-scope tables. A group assembled at run time and kept would
// be left pointing at elements already gone.
struct RegistryGroup
{
    // Matched exactly, case included, against the type names a caller asks for; a type with no
    // group simply contributes no choices.
    const char *type;
    std::initializer_list<RegistryEntry> entries;
};

// What a property can be bound to as a source. A new signal of a listed type belongs inside that
// type's group, because a second group with the same type would replace the first when the maps
// are filled. The order of entries does not matter, since choices are sorted by caption before
// they are offered.
const RegistryGroup kInputGroups[] = {
        {"QString",
         {{10, "GCode file path"},
          {60, "Jog mode"},
          {70, "Screen name"},
          {240, "Calculated path time"},
          {250, "Remain path time"},
          {1370, "THC mode"},
          {1460, "Torch on mode"}}},
        {"int",
         {{20, "Fro"},
          {100, "Sro"},
          {140, "Tool offset number"},
          {160, "Spindle tool number"},
          {170, "Selected tool number"},
          {230, "Gcode line number"},
          {930, "Work offset number"}}},
        {"double",
         {{30, "Feedrate override"},
          {90, "Current velocity"},
          {110, "Override spindle speed"},
          {120, "Current spindle speed"},
          {130, "Tool diameter"},
          {200, "Feedrate"},
          {210, "Spindle speed"},
          {270, "Axis X abs position"},
          {280, "Axis Y abs position"},
          {290, "Axis Z abs position"},
          {300, "Axis A abs position"},
          {310, "Axis B abs position"},
          {320, "Axis C abs position"},
          {330, "Axis X velocity"},
          {340, "Axis Y velocity"},
          {350, "Axis Z velocity"},
          {360, "Axis A velocity"},
          {370, "Axis B velocity"},
          {380, "Axis C velocity"},
          {660, "Axis X display position"},
          {670, "Axis Y display position"},
          {680, "Axis Z display position"},
          {690, "Axis A display position"},
          {700, "Axis B display position"},
          {710, "Axis C display position"},
          {720, "Axis X prog position"},
          {730, "Axis Y prog position"},
          {740, "Axis Z prog position"},
          {750, "Axis A prog position"},
          {760, "Axis B prog position"},
          {770, "Axis C prog position"},
          {890, "Tool diameter wear"},
          {1010, "Axis X tool wear offset"},
          {1020, "Axis Y tool wear offset"},
          {1030, "Axis Z tool wear offset"},
          {1070, "Axis X tool offset"},
          {1080, "Axis Y tool offset"},
          {1090, "Axis Z tool offset"},
          {1100, "Axis A tool offset"},
          {1110, "Axis B tool offset"},
          {1120, "Axis C tool offset"},
          {1140, "Axis X current work offset"},
          {1150, "Axis Y current work offset"},
          {1160, "Axis Z current work offset"},
          {1170, "Axis A current work offset"},
          {1180, "Axis B current work offset"},
          {1190, "Axis C current work offset"},
          {1380, "THC velocity"},
          {1390, "THC max deviation negative"},
          {1400, "THC max deviation positive"},
          {1410, "THC voltage deadband"},
          {1420, "THC smart-analog amplification"},
          {1440, "Anti-dive velocity"},
          {1450, "Anti-dive delay"},
          {1480, "Torch on voltage min"},
          {1490, "Torch on voltage max"},
          {1500, "Torch voltage threshold"},
          {1510, "Torch voltage division factor"},
          {1520, "Torch voltage potentiometer min"},
          {1530, "Torch voltage potentiometer max"},
          {1540, "Current torch voltage"},
          {1570, "THC position deviation"},
          {1580, "THC init position"}}},
        {"float", {{50, "Jog step"}, {810, "spindle CW percent"}, {820, "spindle CCW percent"}, {860, "Jog speed"}}},
        {"bool",
         {{80, "Global soft limit disabled"},
          {180, "Ref position displayed"},
          {190, "Prog position displayed"},
          {260, "Key Control"},
          {450, "Calculate path time"},
          {780, "Pause"},
          {830, "Flood on"},
          {840, "Mist on"},
          {850, "Zerbin enable"},
          {1200, "GCode Is Running"},
          {1350, "THC state is on"},
          {1360, "THC works"},
          {1430, "Anti-dive is blocking"},
          {1470, "Torch is on"},
          {1590, "Torch voltage threshold from potentiometer"},
          {1600, "THC reverse direction"},
          {1610, "THC direction is positive"},
          {1620, "THC direction is negative"}}},
        {"IOSigDescVal", {{520, "Signal value"}}},
        {"IOPinDescVal", {{530, "IO pin value"}}},
        {"Param", {{1340, "Machine param"}}},
};
// What a widget's event can be bound to. The ids are counted separately from the input table: 20
// is "Start trajectory" here and "Fro" there, so an id means nothing without knowing which table
// it came from.
const RegistryGroup kOutputGroups[] = {
        {"GuiEventScript", {{10, "Run script"}}},
        {"void",
         {{20, "Start trajectory"},
          {30, "Stop trajectory"},
          {40, "Set Pause On/Off"},
          {50, "Rewind trajectory"},
          {60, "Run Spindle Clockwise"},
          {70, "Run Spindle Counter-Clockwise"},
          {80, "Set Flood On/Off"},
          {90, "Set Mist On/Off"},
          {100, "Switch to Estop/Idle State"},
          {130, "Path simulation"},
          {150, "Set jog mode"},
          {200, "Close Kestrin"},
          {210, "Open settings window"},
          {220, "Execute probing script"},
          {230, "Ref all axes"},
          {240, "Tool table"},
          {260, "Jog X+ pressed"},
          {270, "Jog X+ released"},
          {280, "Jog X- pressed"},
          {290, "Jog X- released"},
          {300, "Jog Y+ pressed"},
          {310, "Jog Y+ released"},
          {320, "Jog Y- pressed"},
          {330, "Jog Y- released"},
          {340, "Jog Z+ pressed"},
          {350, "Jog Z+ released"},
          {360, "Jog Z- pressed"},
          {370, "Jog Z- released"},
          {380, "Jog A+ pressed"},
          {390, "Jog A+ released"},
          {400, "Jog A- pressed"},
          {410, "Jog A- released"},
          {420, "Jog B+ pressed"},
          {430, "Jog B+ released"},
          {440, "Jog B- pressed"},
          {450, "Jog B- released"},
          {460, "Jog C+ pressed"},
          {470, "Jog C+ released"},
          {480, "Jog C- pressed"},
          {490, "Jog C- released"},
          {670, "Edit G-Code"},
          {690, "Ref X axis"},
          {700, "Ref Y Axis"},
          {710, "Ref Z Axis"},
          {720, "Ref A Axis"},
          {730, "Ref B Axis"},
          {740, "Ref C Axis"},
          {1110, "Show real trajectory"},
          {1400, "Set THC off"},
          {1410, "Set THC on"}}},
        {"int",
         {{110, "Set FRO"},
          {590, "Set spindle tool number"},
          {600, "Set tool number offset"},
          {630, "Set SRO"},
          {640, "Set selected tool number"},
          {750, "Set work offset number"}}},
        {"float", {{160, "Set jog step"}, {680, "Set Jog Speed"}}},
        {"bool",
         {{170, "Disable global soft limit"},
          {180, "Set position display to ref"},
          {190, "Set position display to prog"},
          {250, "Key Control"},
          {560, "Calculate path time"},
          {1390, "Set THC reverse direction"}}},
        {"double",
         {{500, "Set axis X prog position"},
          {510, "Set axis Y prog position"},
          {520, "Set axis Z prog position"},
          {530, "Set axis A prog position"},
          {540, "Set axis B prog position"},
          {550, "Set axis C prog position"},
          {570, "Set spindle speed"},
          {580, "Set feedrate"},
          {610, "Set current tool diameter"},
          {790, "Set current tool diameter wear"},
          {960, "Set axis X current tool wear offset"},
          {970, "Set axis Y current tool wear offset"},
          {980, "Set axis Z current tool wear offset"},
          {1000, "Set axis X current tool offset"},
          {1010, "Set axis Y current tool offset"},
          {1020, "Set axis Z current tool offset"},
          {1040, "Set axis X current work offset"},
          {1050, "Set axis Y current work offset"},
          {1060, "Set axis Z current work offset"},
          {1070, "Set axis A current work offset"},
          {1080, "Set axis B current work offset"},
          {1090, "Set axis C current work offset"},
          {1220, "Set THC velocity"},
          {1230, "Set THC max deviation negative"},
          {1240, "Set THC max deviation positive"},
          {1250, "Set THC voltage deadband"},
          {1260, "Set THC smart-analog amplification"},
          {1270, "Set anti-dive velocity"},
          {1280, "Set anti-dive delay"},
          {1310, "Set torch voltage threshold"},
          {1320, "Set torch voltage division factor"},
          {1330, "Set torch voltage potentiometer min"},
          {1340, "Set torch voltage potentiometer max"},
          {1350, "Set torch on voltage min"},
          {1360, "Set torch on voltage max"}}},
        {"IOPinDescVal", {{660, "Set IO pin value"}}},
        {"Param", {{1210, "Set machine param"}}},
};

// Turns a static table into two lookups: type to ids, and id to caption. It is called once per
// table with that table's own pair of maps, which keeps equal input and output ids from
// overwriting each other.
void fill(QMap<QString, QList<int>> &byType, QHash<int, QString> &names, const RegistryGroup *begin,
          const RegistryGroup *end)
{
    for (const RegistryGroup *g = begin; g != end; ++g) {
        QList<int> ids;
        for (const RegistryEntry &e : g->entries) {
            ids.append(e.id);
            names.insert(e.id, QString::fromLatin1(e.caption));
        }
        // Insert replaces an existing key, so the ids are gathered for the whole group first and
        // stored in one go.
        byType.insert(QString::fromLatin1(g->type), ids);
    }
}

// Caption order of the choosers: UTF-16 code units folded to lower case one by one, a prefix first.
bool captionLess(const QString &a, const QString &b)
{
    // Only the common length is compared unit by unit. "Tool diameter" and "Tool diameter wear"
    // agree over all 13 shared units, so the sizes decide, 13 against 18, and the shorter one
    // comes first.
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const QChar ca = a.at(i).toLower();
        const QChar cb = b.at(i).toLower();
        // The first difference settles the order. Because both sides are folded, "spindle CW
        // percent" sorts with the other captions in S; by raw code units its small s would put it
        // after every capital letter.
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

// Equality is derived from the sort order itself, so the two cannot disagree. The removal of
// duplicates in offered depends on that: captions that are equal here are certain to be neighbours
// after sorting.
bool captionEqual(const QString &a, const QString &b)
{
    return !captionLess(a, b) && !captionLess(b, a);
}

// The mark an editor carries of the last history entry it recorded: a merged row reads it to
// tell whether the edit it forwards was recorded by its own editor.
const char kRecordMark[] = "kestrinRecordMark";

// Stores the undo entry and then stamps the editor with the history's record count as it stands
// after that entry. It must run before the setter, because the entry is a snapshot of the
// delegate's current state.
void recordFrom(QObject *editor, const DelegatePtr &d)
{
    TableWidgetsFactory::recordUndo(d);
    // The mark is a dynamic property, so any QObject can carry it without a common base class.
    // With a null editor the entry is still recorded and only the mark is left out.
    if (editor)
        editor->setProperty(kRecordMark,
                            QVariant::fromValue<qulonglong>(GuiOperationsHistory::instance().recordCount()));
}

// A change made in a row: recorded for undo, applied with the store written, widget repainted.
template<class T, class V>
void applyChange(QObject *editor, const DelegatePtr &d, const RowSetter<T> &set, const V &value)
{
    // Has to stay ahead of the setter: recorded afterwards, the entry would hold the new value and
    // undoing it would bring nothing back.
    recordFrom(editor, d);
    set(value, true);
    d->updateParent();
}

// The marker entry of a merged combo box is no value of its own: choosing it changes nothing.
bool isMarkerEntry(const QComboBox *combo, int index)
{
    // Both the text and the last position are required, so an ordinary entry that happened to
    // carry the same caption further up would still count as a value. The range check comes first,
    // which makes -1, a combo box's "nothing selected", a plain false.
    return index >= 0 && index < combo->count() && combo->itemText(index) == TableWidgetsFactory::differentValuesText()
           && index == combo->count() - 1;
}

// A combo box of fixed entries: `shown` picks the entry of the stored value (-1 for none), `value`
// turns the chosen entry back into the value passed on. The stored value is shown before the
// commit is connected, so building the box records nothing.
template<class T>
QWidget *makeEnumCombo(const QStringList &items, const QString &key, const DelegatePtr &d, const RowSetter<T> &set,
                       const std::function<int(int)> &shown, const std::function<int(int)> &value, QWidget *parent)
{
    // The combo box is also the context object of its connection, so the captured raw pointer is
    // not used after the box is destroyed.
    auto *combo = new QComboBox(parent);
    for (const QString &item : items)
        combo->addItem(QObject::tr(item.toUtf8().constData()));
    // An index of -1 leaves the box blank, which is how a stored value outside the known entries
    // is shown; the store keeps that value until the user picks an entry.
    combo->setCurrentIndex(shown(d->getInt(key)));
    QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo,
                     [combo, d, set, value, n = items.size()](int i) {
                         // n is the number of entries at construction, so an entry appended later
                         // has i >= n and is ignored even if it is not the marker. With three
                         // items, indexes 0 to 2 are passed on and an added index 3 is not. A
                         // cleared selection arrives as -1 and is dropped too.
                         if (i < 0 || i >= n || isMarkerEntry(combo, i))
                             return;
                         applyChange(combo, d, set, static_cast<T>(value(i)));
                     });
    return combo;
}

// Maps a stored number to an entry for lists whose entries are numbered from zero. With count 3, a
// stored 2 selects entry 2, while 3 or -1 gives -1 and so a blank box.
int positionOf(int stored, int count)
{
    return (stored >= 0 && stored < count) ? stored : -1;
}

// A name or number line edit's validator, with the tooltip that explains a refused keystroke.
void addValidator(QLineEdit *edit, const QString &pattern, const char *message, QWidget *parent)
{
    // The validator belongs to the parent when there is one and to the edit otherwise. In the
    // first case it can outlive the edit, which is why the handler below holds the edit through a
    // QPointer and not a raw pointer.
    auto *validator = new RegExpValidator(QRegExp(pattern), parent ? static_cast<QObject *>(parent) : edit);
    edit->setValidator(validator);
    // The message pointer is captured as it is and translated only when the tooltip is shown. It
    // must therefore point at text that lives on, such as a string literal; a temporary buffer
    // would dangle.
    QObject::connect(validator, &RegExpValidator::inputRejected, parent ? static_cast<QObject *>(parent) : edit,
                     [edit = QPointer<QLineEdit>(edit), message]() {
                         if (edit)
                             QToolTip::showText(edit->mapToGlobal(QPoint(0, 0)), QObject::tr(message), edit);
                     });
}

// The spin boxes record the first change of an edit and let the rest of it, up to the box's
// editingFinished, fall into that entry. The flag belongs to the box, so a box destroyed in the
// middle of an edit cannot keep any other box from recording.
template<class Spin, class T, class V>
void connectGroupedSpin(Spin *spin, const DelegatePtr &d, const RowSetter<T> &set, std::function<V(V)> convert)
{
    // True means that the next change starts a new undo entry. Both handlers share the flag
    // through the shared_ptr, which is freed with the connections when the box goes.
    auto grouping = std::make_shared<bool>(true);
    QObject::connect(spin, &Spin::editingFinished, spin, [grouping]() { *grouping = true; });
    // Stepping a box from 5 to 8 raises three changes: the first records an entry holding 5 and
    // clears the flag, the other two only set 6 to 8 step by step. Enter or loss of focus then
    // raises the flag, and the next change records again.
    QObject::connect(spin, QOverload<V>::of(&Spin::valueChanged), spin, [spin, d, set, grouping, convert](V v) {
        // Only the recording is grouped. Setting the value and updating the parent happen on every
        // change, so the widget follows the box while it is being stepped.
        if (*grouping) {
            *grouping = false;
            recordFrom(spin, d);
        }
        set(convert(v), true);
        d->updateParent();
    });
}

// Image chooser shared by the icon and pixmap rows.
QString chooseImage(QWidget *parent, const QString &caption)
{
    // A dialog object is used, not QFileDialog's static helper, because runDialog needs an
    // instance to hand on.
    QFileDialog dialog(parent, caption, QString(), QStringLiteral("Image Files (*.png *.jpg *.bmp)"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty path is the one answer for both a cancelled dialog and an accepted one with nothing
    // selected, and the callers treat it as "leave the property alone".
    if (TableWidgetsFactory::runDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

// Replaces the running of dialogs when set: it receives the dialog and its return value is taken
// as the dialog's result. It is static, so setting it affects every factory, and it stays in force
// until it is cleared.
std::function<int(QDialog *)> TableWidgetsFactory::dialogRunner;

// Every dialog opened by this code passes through here, including the warning box for a refused
// picture. A new dialog that called exec itself would bypass dialogRunner and wait for a user.
int TableWidgetsFactory::runDialog(QDialog *dialog)
{
    return dialogRunner ? dialogRunner(dialog) : dialog->exec();
}

// The text is translated, so code that looks for the marker has to compare with this function's
// result; a comparison with the English literal would fail as soon as a translation is loaded.
QString TableWidgetsFactory::differentValuesText()
{
    return QObject::tr("(different values)");
}

// The binding lists depend on these maps, so they are filled before any editor can be requested.
TableWidgetsFactory::TableWidgetsFactory()
{
    fill(inputIdsByType, inputNames, std::begin(kInputGroups), std::end(kInputGroups));
    fill(outputIdsByType, outputNames, std::begin(kOutputGroups), std::end(kOutputGroups));
}

// Collects the entries of the requested types, sorts them by caption and drops repeated captions.
// For {"float"} the result runs Jog speed, Jog step, spindle CCW percent, spindle CW percent. An
// empty type list or unknown types give an empty result.
BindingChoices TableWidgetsFactory::offered(const QMap<QString, QList<int>> &byType, const QHash<int, QString> &names,
                                            const QStringList &types) const
{
    BindingChoices pairs;
    for (const QString &t : types)
        for (int id : byType.value(t))
            pairs.append({names.value(id), id});
    // The sort is stable so that entries with equal captions keep the order of the types list; the
    // first requested type then wins when duplicates are dropped.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return captionLess(a.first, b.first); });
    BindingChoices unique;
    // Comparing with the last kept entry is enough, because sorting has put equal captions side by
    // side. Asking for {"int", "int"} yields "Fro" twice in a row with id 20, and one of them is
    // kept.
    for (const auto &p : pairs)
        if (unique.isEmpty() || !captionEqual(unique.last().first, p.first))
            unique.append(p);
    return unique;
}

BindingChoices TableWidgetsFactory::offeredInputs(const QStringList &types) const
{
    return offered(inputIdsByType, inputNames, types);
}

BindingChoices TableWidgetsFactory::offeredOutputs(const QStringList &types) const
{
    return offered(outputIdsByType, outputNames, types);
}

// Captures the widget's id and its properties as JSON at the moment of the call. The operation is
// owned by the shared pointer passed to the history, so nothing has to be released here.
void TableWidgetsFactory::recordUndo(const DelegatePtr &d)
{
    GuiOperationsHistory::instance().addOperation(
            QSharedPointer<GuiOperation>(new PropertyGuiOperation(d->getId(), d->toJson())));
}

// Makes the file-local recordFrom available to editors implemented elsewhere, so that they leave
// the same mark as the ones built here.
void TableWidgetsFactory::recordUndoFrom(QObject *editor, const DelegatePtr &d)
{
    recordFrom(editor, d);
}

QWidget *TableWidgetsFactory::makeLineEditToNameWidget(const QString &key, DelegatePtr d,
                                                       RowSetter<const QString &> set, QWidget *parent) const
{
    auto *edit = new QLineEdit(d->getString(key), parent);
    addValidator(edit, QStringLiteral("[\\w\\s]*"),
                 QT_TRANSLATE_NOOP("QObject", "Valid characters are letters, numbers and '_'"), parent);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, key, d, set]() {
        const QString text = edit->text();
        // editingFinished comes on Enter and again when the focus leaves, so an unchanged text
        // must not create a second undo entry. The marker text is refused as well, as otherwise
        // merely leaving a merged row would write it into the property.
        if (text != d->getString(key) && text != differentValuesText())
            applyChange(edit, d, set, text);
    });
    return edit;
}

// Line edit for a whole number. The pattern admits digits only, so a minus sign cannot be typed,
// although a negative stored value would still be displayed.
QWidget *TableWidgetsFactory::makeLineEditToIntWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                      QWidget *parent) const
{
    auto *edit = new QLineEdit(QString::number(d->getInt(key)), parent);
    addValidator(edit, QStringLiteral("\\d+"), QT_TRANSLATE_NOOP("QObject", "Valid numbers"), parent);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, key, d, set]() {
        bool ok = false;
        const int v = edit->text().toInt(&ok, 10);
        // Digits alone do not guarantee a number that fits: 3000000000 passes the pattern but
        // exceeds a 32-bit int, so toInt fails. The stored value is then shown again and nothing
        // is recorded.
        if (!ok) {
            edit->setText(QString::number(d->getInt(key)));
            return;
        }
        // The numbers are compared, not the texts, so typing 007 over a stored 7 makes no undo
        // entry.
        if (v == d->getInt(key))
            return;
        applyChange(edit, d, set, v);
    });
    return edit;
}

// Free text without a validator; otherwise it commits under the same conditions as the name edit.
QWidget *TableWidgetsFactory::makeLineEditWidget(const QString &key, DelegatePtr d, RowSetter<const QString &> set,
                                                 QWidget *parent) const
{
    auto *edit = new QLineEdit(d->getString(key), parent);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, key, d, set]() {
        const QString text = edit->text();
        if (text != d->getString(key) && text != differentValuesText())
            applyChange(edit, d, set, text);
    });
    return edit;
}

QWidget *TableWidgetsFactory::makePlainTextEditWidget(const QString &key, DelegatePtr d, RowSetter<const QString &> set,
                                                      QWidget *parent) const
{
    auto *edit = new QPlainTextEdit(d->getString(key), parent);
    edit->setMinimumHeight(60);
    // Commits on every text change and not at the end of an edit, because QPlainTextEdit has no
    // editingFinished signal. Each change that differs from the store therefore makes its own undo
    // entry.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, key, d, set]() {
        const QString text = edit->toPlainText();
        // Keeps a change signal that leaves the text equal to the store from recording anything,
        // for instance when the editor is refreshed with the stored text.
        if (text != d->getString(key))
            applyChange(edit, d, set, text);
    });
    return edit;
}

QWidget *TableWidgetsFactory::makeCheckBoxWidget(const QString &key, DelegatePtr d, RowSetter<bool> set,
                                                 QWidget *parent) const
{
    auto *box = new QCheckBox(parent);
    // Set before the signal is connected, so showing the stored state is not taken for an edit.
    box->setChecked(d->getBool(key));
    // Any state other than Unchecked is passed on as true, so a partially checked box counts as
    // checked.
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     [box, d, set](int state) { applyChange(box, d, set, state != Qt::Unchecked); });
    return box;
}

QWidget *TableWidgetsFactory::makeSpinBoxWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                QWidget *parent) const
{
    auto *spin = new QSpinBox(parent);
    // The range must be set before the value: a QSpinBox starts with a maximum of 99 and would cut
    // a stored 250 down to that. A stored value outside the range appears clamped, -5 as 0, but
    // the store is untouched until an edit, since the signal is connected last.
    spin->setRange(0, 1000000);
    spin->setValue(d->getInt(key));
    connectGroupedSpin<QSpinBox, int, int>(spin, d, set, [](int v) { return v; });
    return spin;
}

// A double box over whole numbers: the value is read with getInt, and the converter cuts off the
// fraction before the setter sees it, so 2.75 is passed on as 2.0.
QWidget *TableWidgetsFactory::makeDoubleSpinBoxWidget(const QString &key, DelegatePtr d, RowSetter<double> set,
                                                      QWidget *parent) const
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(0, 1000000);
    spin->setValue(d->getInt(key));
    connectGroupedSpin<QDoubleSpinBox, double, double>(spin, d, set, [](double v) { return std::trunc(v); });
    return spin;
}

QWidget *TableWidgetsFactory::makeColorSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QColor &> set,
                                                       QWidget *parent) const
{
    Q_UNUSED(key)
    auto *button = new QPushButton(QObject::tr("Color Selection"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [button, d, set]() {
        // Taken before the dialog opens, so the entry holds the state from before the choice.
        recordFrom(button, d);
        // The dialog starts from the colour stored under the fixed name color; the key argument
        // plays no part.
        QColorDialog dialog(d->getColor(QStringLiteral("color")));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (runDialog(&dialog) == QDialog::Accepted) {
            set(dialog.selectedColor(), true);
            d->updateParent();
        }
    });
    return button;
}

QWidget *TableWidgetsFactory::makeFontSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QFont &> set,
                                                      QWidget *parent) const
{
    Q_UNUSED(key)
    auto *button = new QPushButton(QObject::tr("Font Selection"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [button, d, set]() {
        recordFrom(button, d);
        const QString stored = d->getString(QStringLiteral("font"));
        // Built from the stored text first, so that the font object already exists when
        // fontFromText is given the same text together with it.
        QFont font(stored);
        fontFromText(stored, font);
        QFontDialog dialog(font);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (runDialog(&dialog) == QDialog::Accepted) {
            set(dialog.selectedFont(), true);
            d->updateParent();
        }
    });
    return button;
}

namespace {

// The picture the operator chose for a screen, read by the rule of outside files and within what a
// screen's pictures may hold together; a null image, the reason said in a box, when it is refused.
QImage chosenScreenPicture(QWidget *parent, const QString &path)
{
    // Two limits apply at once, one on the size of the file in bytes and one on the pixels of the
    // picture. A small, highly compressed file can still unpack to a very large image, so the byte
    // limit alone would not bound the memory.
    const boundedfile::Picture picture
            = boundedfile::readPicture(path, boundedfile::kMaxUiFileBytes, storedpicture::kMaxScreenPixels);
    if (picture.ok())
        return picture.image;
    const QString reason = QObject::tr("The picture %1 was not opened. %2")
                                   .arg(QDir::toNativeSeparators(path), boundedfile::reasonText(picture));
    qCWarning(lcScreen).noquote() << reason;
    // The box is built by hand, not with QMessageBox::warning, so that it can be kept on top and
    // run through runDialog.
    QMessageBox box(QMessageBox::Warning, QObject::tr("Open Image"), reason, QMessageBox::Ok, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    TableWidgetsFactory::runDialog(&box);
    return QImage();
}

} // namespace

// Button that opens the file chooser and then the checked reader. The setter is reached only with
// a picture that was actually read; a cancelled choice or a refused file leaves the property as it
// was.
QWidget *TableWidgetsFactory::makePixmapSelectionWidget(const QString &key, DelegatePtr d,
                                                        RowSetter<const QPixmap &> set, QWidget *parent) const
{
    Q_UNUSED(key)
    auto *button = new QPushButton(QObject::tr("Pixmap Selection"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [button, parent, d, set]() {
        recordFrom(button, d);
        const QString path = chooseImage(parent, QStringLiteral("Open Image"));
        if (path.isEmpty())
            return;
        // The operator's own choice: stored in the screen, held to its budget when it is read.
        const QImage picture = chosenScreenPicture(parent, path);
        // A null image means the file was refused and the user has already been told why, so no
        // second message is needed here.
        if (!picture.isNull()) {
            set(QPixmap::fromImage(picture), true);
            d->updateParent();
        }
    });
    return button;
}

// Works like the pixmap button, with the same limits on the picture, but wraps the result in a
// QIcon for the setter.
QWidget *TableWidgetsFactory::makeIconSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QIcon &> set,
                                                      QWidget *parent) const
{
    Q_UNUSED(key)
    auto *button = new QPushButton(QObject::tr("Icon Selection"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [button, parent, d, set]() {
        recordFrom(button, d);
        const QString path = chooseImage(parent, QStringLiteral("Open Icon"));
        if (path.isEmpty())
            return;
        const QImage picture = chosenScreenPicture(parent, path);
        if (!picture.isNull()) {
            set(QIcon(QPixmap::fromImage(picture)), true);
            d->updateParent();
        }
    });
    return button;
}

// Translates Qt's policy numbers into positions in the combo box, whose order differs from the
// numeric one: 5 (Preferred) is entry 3, while 3 (MinimumExpanding) is entry 5. It must stay in
// step with sizePolicyOfIndex and with the item list of the size policy combo.
int TableWidgetsFactory::sizePolicyIndex(int policy)
{
    switch (policy) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    case 3:
        return 5;
    // Covers Ignored, which is 13 in Qt, and also any number that is no policy: a stored 2 is
    // shown as Ignored, not as a blank box.
    default:
        return 6;
    }
}

// The inverse of sizePolicyIndex for the real policies: entry 4 gives Expanding, whose number 7
// maps back to entry 4. Index 6 and anything out of range give Ignored.
QSizePolicy::Policy TableWidgetsFactory::sizePolicyOfIndex(int index)
{
    static const QSizePolicy::Policy policies[]
            = {QSizePolicy::Fixed,     QSizePolicy::Minimum,   QSizePolicy::Maximum,
               QSizePolicy::Preferred, QSizePolicy::Expanding, QSizePolicy::MinimumExpanding};
    return (index >= 0 && index < 6) ? policies[index] : QSizePolicy::Ignored;
}

// Reads the horizontal part of a stored Qt alignment. The mask removes the vertical bits, so
// AlignCenter, 132 or 0x84, leaves 4 and selects entry 2, "center".
int TableWidgetsFactory::horAlignmentIndex(int stored)
{
    const int masked = stored & 0x1f;
    switch (masked) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default: {
        // Reached when no single one of the four flags stands alone. Nothing set gives 0 and thus
        // "left"; left and right together, 3, gives 1; 16 on its own gives 8, which is past the
        // list and becomes -1.
        const int position = masked >> 1;
        return position < 4 ? position : -1;
    }
    }
}

// Reads the vertical part in the same manner: 132 masked with 0x1e0 leaves 128 and selects entry
// 2. Baseline, 256, shares the default branch with values that have no vertical bit or several, so
// this function has no blank result.
int TableWidgetsFactory::verAlignmentIndex(int stored)
{
    switch (stored & 0x1e0) {
    case 32:
        return 0;
    case 64:
        return 1;
    case 128:
        return 2;
    default:
        return 3;
    }
}

QWidget *TableWidgetsFactory::makeComboBoxToSizepolicyWidget(const QString &key, DelegatePtr d,
                                                             RowSetter<QSizePolicy::Policy> set, QWidget *parent) const
{
    // The order of these names is fixed by the two index functions; a name moved here alone would
    // store a different policy from the one shown.
    return makeEnumCombo<QSizePolicy::Policy>(
            {QStringLiteral("Fixed"), QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Preferred"),
             QStringLiteral("Expanding"), QStringLiteral("Minimum Expanding"), QStringLiteral("Ignored")},
            key, d, set, sizePolicyIndex, [](int i) { return int(sizePolicyOfIndex(i)); }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToLabelpixscalingWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                                  QWidget *parent) const
{
    qCDebug(lcScreen) << Q_FUNC_INFO << d->getInt(key) << key;
    return makeEnumCombo<int>(
            {QStringLiteral("None"), QStringLiteral("Normal"), QStringLiteral("KeepAspect")}, key, d, set,
            [](int v) { return positionOf(v, 3); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToToolbuttonstyleWidget(const QString &key, DelegatePtr d,
                                                                  RowSetter<Qt::ToolButtonStyle> set,
                                                                  QWidget *parent) const
{
    return makeEnumCombo<Qt::ToolButtonStyle>(
            {QStringLiteral("icon only"), QStringLiteral("text only"), QStringLiteral("text beside icon"),
             QStringLiteral("text under icon"), QStringLiteral("follow style")},
            key, d, set, [](int v) { return positionOf(v, 5); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToHoralignmentWidget(const QString &key, DelegatePtr d,
                                                               RowSetter<Qt::Alignment> set, QWidget *parent) const
{
    qCDebug(lcScreen) << Q_FUNC_INFO << d->getInt(key) << key;
    // The entries follow Qt's flag bits, so entry i is 1 << i: "justify", entry 3, gives 8. The
    // setter receives the horizontal flag alone, without the vertical part of the stored value.
    return makeEnumCombo<Qt::Alignment>(
            {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"), QStringLiteral("justify")}, key,
            d, set, horAlignmentIndex, [](int i) { return 1 << i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToVeralignmentWidget(const QString &key, DelegatePtr d,
                                                               RowSetter<Qt::Alignment> set, QWidget *parent) const
{
    // Vertical flags start at 32, so entry i is 32 << i: "center", entry 2, gives 128. As with the
    // horizontal row, the other direction's flag is not included in what the setter gets.
    return makeEnumCombo<Qt::Alignment>(
            {QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("center"), QStringLiteral("baseline")},
            key, d, set, verAlignmentIndex, [](int i) { return 32 << i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToLayouttypeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                             QWidget *parent) const
{
    // The position in the list is itself the stored number, here and in the other combos that use
    // positionOf. Inserting or reordering names would change the meaning of values already stored;
    // a new name goes at the end, with the count raised to match.
    return makeEnumCombo<int>(
            {QStringLiteral("Free Layout"), QStringLiteral("Horizontal Layout"), QStringLiteral("Vertical Layout"),
             QStringLiteral("Grid Layout"), QStringLiteral("Form Layout")},
            key, d, set, [](int v) { return positionOf(v, 5); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToViewWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                       QWidget *parent) const
{
    return makeEnumCombo<int>(
            {QStringLiteral("Top View"), QStringLiteral("Bottom View"), QStringLiteral("Right View"),
             QStringLiteral("Left View"), QStringLiteral("Front View"), QStringLiteral("Rear View"),
             QStringLiteral("Isometric View")},
            key, d, set, [](int v) { return positionOf(v, 7); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToColormodeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                            QWidget *parent) const
{
    return makeEnumCombo<int>(
            {QStringLiteral("None"), QStringLiteral("Color"), QStringLiteral("Grayscale")}, key, d, set,
            [](int v) { return positionOf(v, 3); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToScrollbarpolicyWidget(const QString &key, DelegatePtr d,
                                                                  RowSetter<Qt::ScrollBarPolicy> set,
                                                                  QWidget *parent) const
{
    return makeEnumCombo<Qt::ScrollBarPolicy>(
            {QStringLiteral("As Needed"), QStringLiteral("Always Off"), QStringLiteral("Always On")}, key, d, set,
            [](int v) { return positionOf(v, 3); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToFrameshadowWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                              QWidget *parent) const
{
    // Qt's shadow values are multiples of 16. A stored 48 gives 48 / 16 - 1 = 2, "sunken", and
    // choosing entry 2 passes 16 * 3 = 48 back. Other numbers, 0 included, show a blank box.
    return makeEnumCombo<int>(
            {QStringLiteral("plain"), QStringLiteral("raised"), QStringLiteral("sunken")}, key, d, set,
            [](int v) { return (v == 16 || v == 32 || v == 48) ? v / 16 - 1 : -1; }, [](int i) { return 16 * (i + 1); },
            parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToFrameshapeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                             QWidget *parent) const
{
    return makeEnumCombo<int>(
            {QStringLiteral("no frame"), QStringLiteral("box"), QStringLiteral("panel"), QStringLiteral("styled panel"),
             QStringLiteral("horizontal line"), QStringLiteral("vertical line"),
             QStringLiteral("windows styled panel")},
            key, d, set, [](int v) { return positionOf(v, 7); }, [](int i) { return i; }, parent);
}

QWidget *TableWidgetsFactory::makeComboBoxToOrientationWidget(const QString &key, DelegatePtr d,
                                                              RowSetter<Qt::Orientation> set, QWidget *parent) const
{
    // Qt numbers the orientations 1 and 2, so the entry is the stored value less one; a stored 0
    // is no orientation and leaves the box blank.
    return makeEnumCombo<Qt::Orientation>(
            {QStringLiteral("horizontal"), QStringLiteral("vertical")}, key, d, set,
            [](int v) { return (v == 1 || v == 2) ? v - 1 : -1; }, [](int i) { return i + 1; }, parent);
}

// The choices are worked out when the editor is built, from the value types the property accepts.
QWidget *TableWidgetsFactory::makeInputConfWidget(const QString &key, DelegatePtr d, InputIdSetter set,
                                                  const QStringList &types, QWidget *parent) const
{
    return new InputConfWidget(key, d, std::move(set), offeredInputs(types), parent);
}

QWidget *TableWidgetsFactory::makeOutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set,
                                                   const QStringList &types, QWidget *parent) const
{
    // The empty braces become an empty std::function, so calling ssosbSet without testing it first
    // would throw std::bad_function_call. This form is for events that have no such setter.
    return makeOutputConfWidget(event, std::move(d), std::move(set), {}, types, parent);
}

// The full form, to which the shorter overload forwards; both therefore offer the same choices for
// the same types.
QWidget *TableWidgetsFactory::makeOutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set,
                                                   std::function<void(bool)> ssosbSet, const QStringList &types,
                                                   QWidget *parent) const
{
    return new OutputConfWidget(event, std::move(d), std::move(set), std::move(ssosbSet), offeredOutputs(types),
                                parent);
}
