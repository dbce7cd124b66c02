/*
 * The dialog turns a configuration tree into text fields and back into a new tree. One table of
 * rows drives the form, the check of each value and the choice of node it is written to, so the
 * key strings tie the table, the fields and the tree together. The constructor builds the fields
 * first and then fills them from the tree it was given. Load checks the fields one after another
 * while it builds an "interpreter" tree, and calls the apply function once after the last field
 * has passed.
 */
#include "lasercam/ui/configcaminterpdialog.h"

#include "config/configlist.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

// Where a value goes and what it accepts.
enum class Range { Positive, NotNegative, Count };

// One setting of the form. The key is at once the object name of the field, the lookup key of
// field() and rowOf(), and the name of the configuration node, so changing it changes the saved
// format too.
struct Row
{
    const char *label;
    const char *unit;
    const char *key;
    // The two flags choose the nodes Load writes the value to: grind for "grindPathMaker", gts for
    // "GTSPathMaker". With both set, as for safeDist and prec, the same text goes into both.
    bool grind;
    bool gts;
    Range range;
};

// In the order of the form.
const Row kRows[] = {
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Safe dist"), "mm", "safeDist", true, true, Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Start allow"), "mm", "startAllow", true, false,
         Range::NotNegative},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Allow decr per round"), "mm", "allowDecrPerRound", true, false,
         Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Almost finish cycles"), "cycles", "almostFinishCyclesNr", true,
         false, Range::Count},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Almost finish Velocity"), "mm/s", "almostFinishVelocity", true,
         false, Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Finish cycles"), "cycles", "finishCyclesNr", true, false,
         Range::Count},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Finish cycles velocity"), "mm/s", "finishVelocity", true, false,
         Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "After finish cycles"), "cycles", "afterFinishCyclesNr", true,
         false, Range::Count},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "After finish Velocity"), "mm/s", "afterFinishVelocity", true,
         false, Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "After finish Allow"), "mm", "afterFinishAllow", true, false,
         Range::NotNegative},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Grinding velocity"), "mm/s", "linSpeed", true, false,
         Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Go to start pos velocity"), "mm/s", "gtsSpeed", false, true,
         Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Go to start pos arc velocity"), "mm/s", "gtsArcSpeed", false, true,
         Range::Positive},
        {QT_TRANSLATE_NOOP("ConfigCamInterpDialog", "Precision"), "mm", "prec", true, true, Range::NotNegative},
};

// The order Load reads and writes the rows in (keys).
const char *const kLoadOrder[] = {"safeDist",
                                  "gtsSpeed",
                                  "gtsArcSpeed",
                                  "allowDecrPerRound",
                                  "startAllow",
                                  "afterFinishAllow",
                                  "finishCyclesNr",
                                  "afterFinishCyclesNr",
                                  "linSpeed",
                                  "prec",
                                  "finishVelocity",
                                  "almostFinishVelocity",
                                  "afterFinishVelocity",
                                  "almostFinishCyclesNr"};

// Returns a pointer into the static table, so it stays valid for the whole run; null for a key
// without a row. A key added to kLoadOrder needs a row here as well, because Load uses the result
// without a null check.
const Row *rowOf(const QString &key)
{
    for (const Row &r : kRows) {
        if (key == QLatin1String(r.key))
            return &r;
    }
    return nullptr;
}

// Looks at direct children and returns the first with that name. A null node gives null, so
// lookups can be chained and the result tested once at the end.
ConfigList *childOf(ConfigList *node, const char *name)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String(name))
            return node->getChild(i);
    }
    return nullptr;
}

// A field's text as the configuration writes it; null when it is no value of the row.
QString acceptedText(const QString &text, Range range)
{
    const QString t = text.trimmed();
    if (range == Range::Count) {
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        // A null string means refused, which is what Load tests with isNull(). Zero is a valid
        // count, while "2.5" or "-1" is refused.
        return ok && v >= 0 ? QString::number(v) : QString();
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return QString();
    if (range == Range::Positive ? !(v > 0.0) : !(v >= 0.0))
        return QString();
    // Six significant digits are kept: 0.12345678 is written as 0.123457.
    return QString::number(v, 'g', 6);
}

} // namespace

ConfigCamInterpDialog::ConfigCamInterpDialog(ConfigList *tree, ApplyFunction apply, QWidget *parent)
    : QDialog(parent), m_apply(std::move(apply))
{
    // Taking ownership first frees the tree on every way out of the constructor. The fields copy
    // their texts from it, so nothing points into it afterwards.
    std::unique_ptr<ConfigList> owned(tree);
    setWindowTitle(tr("Cam grinding"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    for (const Row &r : kRows) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(r.key));
        auto *unit = new QLabel(tr(r.unit), this);
        // The same width for every unit keeps the fields in one column.
        unit->setFixedWidth(56);
        edit->setMinimumWidth(110);
        auto *cell = new QHBoxLayout();
        cell->addWidget(edit, 3);
        cell->addWidget(unit, 1);
        form->addRow(tr(r.label), cell);
        // fillFromConfig() and Load find the fields through this list, so it has to be complete
        // before either runs.
        m_fields.append({QString::fromLatin1(r.key), edit});
    }
    m_reverse = new QCheckBox(this);
    m_reverse->setObjectName(QStringLiteral("reverseCB"));
    form->addRow(tr("Reverse"), m_reverse);
    outer->addLayout(form);
    m_load = new QPushButton(tr("Load"), this);
    m_load->setObjectName(QStringLiteral("loadB"));
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    resize(430, 560);
    fillFromConfig(owned.get());
    connect(m_load, &QPushButton::clicked, this, &ConfigCamInterpDialog::loadButtonClicked_SLOT);
}

QLineEdit *ConfigCamInterpDialog::field(const QString &key) const
{
    for (const auto &f : m_fields) {
        if (f.first == key)
            return f.second;
    }
    return nullptr;
}

// Fills the form from a "camInterpreter" node, given either as the tree itself or as its direct
// child. If that node or one of its two path maker nodes is missing, the form stays blank and the
// reverse box unticked.
void ConfigCamInterpDialog::fillFromConfig(ConfigList *tree)
{
    ConfigList *cam
            = tree && tree->getName() == QLatin1String("camInterpreter") ? tree : childOf(tree, "camInterpreter");
    ConfigList *grind = childOf(cam, "grindPathMaker");
    ConfigList *gts = childOf(cam, "GTSPathMaker");
    if (!cam || !grind || !gts)
        return;
    if (ConfigList *reverse = childOf(cam, "reverse"))
        m_reverse->setChecked(reverse->getValue() == QLatin1String("true"));
    // Copies one value into its field in the format Load writes. A missing or unreadable value
    // leaves the field empty. The range is not checked here: a stored safeDist of -1 is shown, and
    // Load then refuses it.
    const auto fill = [this](ConfigList *node, const char *key) {
        ConfigList *value = childOf(node, key);
        const Row *row = rowOf(QString::fromLatin1(key));
        if (!value || !row)
            return;
        const QString text = value->getValue().trimmed();
        if (row->range == Range::Count) {
            bool ok = false;
            const int v = text.toInt(&ok, 10);
            if (ok)
                field(QString::fromLatin1(key))->setText(QString::number(v));
            return;
        }
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && std::isfinite(v))
            field(QString::fromLatin1(key))->setText(QString::number(v, 'g', 6));
    };
    // safeDist is read from the go-to-start node and prec from the grinding node, although Load
    // writes both values to both nodes. If the two nodes differ, the value shown here replaces the
    // other one on Load.
    for (const char *key : {"safeDist", "gtsSpeed", "gtsArcSpeed"})
        fill(gts, key);
    for (const char *key :
         {"allowDecrPerRound", "startAllow", "afterFinishAllow", "finishCyclesNr", "afterFinishCyclesNr", "linSpeed",
          "prec", "finishVelocity", "almostFinishVelocity", "afterFinishVelocity", "almostFinishCyclesNr"})
        fill(grind, key);
}

void ConfigCamInterpDialog::loadButtonClicked_SLOT()
{
    // The nodes are held by unique pointers until they are joined, so the early return on a
    // refused field frees what was built so far.
    auto interpreter = std::make_unique<ConfigList>(QStringLiteral("interpreter"));
    auto cam = std::make_unique<ConfigList>(QStringLiteral("camInterpreter"));
    auto grind = std::make_unique<ConfigList>(QStringLiteral("grindPathMaker"));
    auto gts = std::make_unique<ConfigList>(QStringLiteral("GTSPathMaker"));
    cam->addChild(new ConfigList(QStringLiteral("reverse"),
                                 m_reverse->isChecked() ? QStringLiteral("true") : QStringLiteral("false")));
    for (const char *key : kLoadOrder) {
        const Row *row = rowOf(QString::fromLatin1(key));
        const QString text = acceptedText(field(QString::fromLatin1(key))->text(), row->range);
        // The first refused field ends Load with the dialog still open and the texts untouched,
        // before the apply function has seen anything.
        if (text.isNull())
            return;
        if (row->grind)
            grind->addChild(new ConfigList(QString::fromLatin1(key), text));
        if (row->gts)
            gts->addChild(new ConfigList(QString::fromLatin1(key), text));
    }
    // release() hands a node to its parent, so the filled nodes are joined from the inside
    // outwards and the root alone remains owned here.
    cam->addChild(grind.release());
    cam->addChild(gts.release());
    interpreter->addChild(cam.release());
    // The apply function borrows the tree for the length of the call; it is deleted when this slot
    // returns, so the function must not keep the pointer.
    if (m_apply)
        m_apply(interpreter.get());
    accept();
}
