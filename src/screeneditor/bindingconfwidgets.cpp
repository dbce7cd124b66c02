/*
 * Lets the editor pick what a widget's property or event is bound to: a combo box for the id and,
 * for entries that need one, a button for the target. The base class runs the row and shows what
 * the store holds; InputConfWidget and OutputConfWidget supply the reads and writes through the
 * delegate and a setter callback. An operator's pick goes through choose, a click on the target
 * button through chooseTarget, and the button text is then read back from the store. Both paths
 * record an undo step for a change and call the delegate's updateParent.
 */
#include "screeneditor/bindingconfwidgets.h"

#include "config/datapaths.h"
#include "screen/guioperationshistory.h"
#include "screen/widgetbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// These captions are also the keys by which the row decides which buttons to show and which target
// to read, so the choices given to fill must carry these exact texts.
const QString kPinIn = QStringLiteral("IO pin value");
const QString kPinOut = QStringLiteral("Set IO pin value");
const QString kSignal = QStringLiteral("Signal value");
const QString kScript = QStringLiteral("Run script");
const QString kParamIn = QStringLiteral("Machine param");
const QString kParamOut = QStringLiteral("Set machine param");

// Any other entry, "(none)" included, is complete with its id alone.
bool needsTarget(const QString &caption)
{
    return caption == kPinIn || caption == kPinOut || caption == kSignal || caption == kScript || caption == kParamIn
           || caption == kParamOut;
}

QString signalUserText(const QString &stored)
{
    return IOSignalDescriptor(stored).toUserString();
}

// A page with a pencil across it, drawn here where the resource icon is not built in.
QIcon scriptEditIcon()
{
    QIcon icon(QStringLiteral(":/gfx/HugeBlackIcons/PNG/32/"
                              "146141 - document edit file note notes paper pen pencil pla.png"));
    // An icon made from a missing resource has no sizes, which leads to the drawing below.
    if (!icon.availableSizes().isEmpty())
        return icon;
    QPixmap page(32, 32);
    page.fill(Qt::transparent);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 3, 18, 25));
    p.setPen(QPen(Qt::black, 1.5));
    for (int y = 9; y <= 21; y += 4)
        p.drawLine(QPointF(9, y), QPointF(18, y));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(14, 27), QPointF(28, 11));
    // The narrower white line over the black one leaves a black outline round the pencil.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(15, 26), QPointF(27, 12));
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(page);
}

// Text that the descriptor's constructor rejects counts as an unset pin, so the comparisons in
// chooseTarget need no error path of their own.
IOPinDescriptor parsedPin(const QString &text)
{
    try {
        return IOPinDescriptor(text);
    } catch (...) {
        return IOPinDescriptor();
    }
}

} // namespace

// Builds the controls but adds no entries: filling reads the record through getters the subclasses
// override, and inside this constructor the base versions would still answer. Each subclass calls
// fill from its own constructor instead.
InOutConfWidget::InOutConfWidget(const QString &n, DelegatePtr d, QWidget *parent)
    : QFrame(parent), name(n), delegate(std::move(d))
{
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    layout_->setContentsMargins(0, 0, 0, 0);
    combo = new QComboBox(this);
    choose_ = new QPushButton(this);
    choose_->setObjectName(QStringLiteral("choose"));
    edit = new QPushButton(this);
    edit->setObjectName(QStringLiteral("editScript"));
    edit->setToolTip(tr("Show script editor"));
    edit->setIcon(scriptEditIcon());
    stop = new QCheckBox(tr("Stopped by \"stop button\""), this);
    layout_->addWidget(combo);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(choose_, 1);
    buttons->addWidget(edit, 0);
    layout_->addLayout(buttons);
    layout_->addWidget(stop);
    choose_->hide();
    edit->hide();
    stop->hide();

    // currentIndexChanged also fires when code sets the index, so its slot only shows or hides
    // controls and passes the signal on. Writing to the store hangs on `activated` and `clicked`,
    // which setting an index or a check state from code does not emit.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InOutConfWidget::selectionChanged);
    connect(choose_, &QPushButton::clicked, this, &InOutConfWidget::buttonClicked);
    connect(edit, &QPushButton::clicked, this, &InOutConfWidget::editButtonClicked);
    connect(stop, &QCheckBox::clicked, this, &InOutConfWidget::stopOnStopButtonClicked_SIG);
    // The operator's pick; a merged row's marker entry stands for no id and goes with the next pick.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const int last = combo->count() - 1;
        // The marker is known by its text together with its missing data; an ordinary choice
        // carries an id.
        if (combo->itemText(last) == TableWidgetsFactory::differentValuesText() && !combo->itemData(last).isValid()) {
            if (index == last)
                return;
            // The marker is the last entry, so `index` still points to the picked one after the
            // removal. The blocker keeps the removal from reporting an index change.
            const QSignalBlocker block(combo);
            combo->removeItem(last);
        }
        const int id = combo->itemData(index).toInt();
        // The record is written first, since the button text is read from it; listeners hear of
        // the id last.
        choose(id);
        updateButtonText();
        Q_EMIT idChosen(id);
    });
}

// An id that is not among the choices shows as "(none)", while the record keeps it.
void InOutConfWidget::fill(const BindingChoices &choices, int current)
{
    combo->addItem(tr("(none)"), 0);
    for (const auto &c : choices)
        combo->addItem(c.first, c.second);
    const int idx = combo->findData(current);
    combo->setCurrentIndex(idx >= 0 ? idx : 0);
    // Called directly because setCurrentIndex emits nothing when the index is already current.
    // "(none)" at 0 is such a case: it became current when it was added to the empty box.
    selectionChanged(combo->currentIndex());
    updateButtonText();
}

// Gives 0 for "(none)" and also for the marker of differing values, which has no data.
int InOutConfWidget::currentId() const
{
    return combo->currentData().toInt();
}

int InOutConfWidget::currentIndex() const
{
    return combo->currentIndex();
}

QString InOutConfWidget::currentText() const
{
    return combo->currentText();
}

// A pick made by code: it goes through choose like the operator's but does not emit idChosen. An
// unknown id changes nothing.
void InOutConfWidget::chooseId(int id)
{
    const int idx = combo->findData(id);
    if (idx < 0)
        return;
    combo->setCurrentIndex(idx);
    choose(id);
    updateButtonText();
}

// Changes the display only; the store stays as it is. With the combo's signals blocked
// selectionChanged does not run, so the buttons are hidden by hand.
void InOutConfWidget::markDifferentValues()
{
    const QSignalBlocker block(combo);
    combo->addItem(TableWidgetsFactory::differentValuesText());
    combo->setCurrentIndex(combo->count() - 1);
    choose_->hide();
    edit->hide();
    stop->hide();
}

void InOutConfWidget::selectionChanged(int index)
{
    const QString caption = combo->currentText();
    const bool target = needsTarget(caption);
    choose_->setVisible(target);
    edit->setVisible(caption == kScript);
    stop->setVisible(caption == kScript);
    Q_EMIT currentIndexChanged(index);
}

// Takes its texts from the store, so it has to run after a write, not before.
void InOutConfWidget::updateButtonText()
{
    const QString caption = combo->currentText();
    if (caption == kPinIn || caption == kPinOut) {
        // An output without a pin gives an empty text, an input the unset pin's text; both lead to
        // the request to choose one.
        const QString t = getPinDesc();
        setButtonText(t.isEmpty() || t == bindingkeys::unsetPinText() ? tr("Choose IO Pin") : t, false);
    } else if (caption == kSignal) {
        const QString t = signalUserText(getSigDesc());
        setButtonText(t.isEmpty() || t == IOSignalDescriptor().toUserString() ? tr("Choose signal") : t, false);
    } else if (caption == kScript) {
        const QString n = getScript().scriptName;
        if (n.isEmpty())
            setButtonText(tr("Choose script"), false);
        else
            setButtonText(QLatin1Char('\'') + n + QLatin1Char('\''), true);
        // setChecked does not emit `clicked`, so showing the flag does not write it back.
        stop->setChecked(getSsosb());
    } else if (caption == kParamIn || caption == kParamOut) {
        const int n = getParamNr();
        // -1 means no parameter; 12 shows as "Param number: 12".
        setButtonText(n == -1 ? tr("Choose machine param") : tr("Param number: ") + QString::number(n), false);
    } else {
        setButtonText(QString(), false);
    }
}

// Sets style and font in both cases, so a button that showed a script loses its blue italics when
// the next text is plain.
void InOutConfWidget::setButtonText(const QString &text, bool highlighted)
{
    choose_->setText(text);
    choose_->setStyleSheet(highlighted ? QStringLiteral("QPushButton{color: blue;}") : QString());
    QFont f = choose_->font();
    f.setItalic(highlighted);
    choose_->setFont(f);
}

// Gives the target of the kind now selected, unpolished for display. chooseTarget compares it
// before and after the setter call, so the selected entry must not change in between.
QString InOutConfWidget::targetText() const
{
    const QString caption = combo->currentText();
    if (caption == kPinIn || caption == kPinOut)
        return getPinDesc();
    if (caption == kSignal)
        return getSigDesc();
    if (caption == kScript)
        return getScript().scriptName;
    if (caption == kParamIn || caption == kParamOut)
        return QString::number(getParamNr());
    return QString();
}

void InOutConfWidget::buttonClicked()
{
    // Asked again for the target: a change is one undo step; a cancelled chooser keeps the target.
    const QJsonObject before = delegate->toJson();
    // False means there is no setter. A cancelled chooser gives true with the old target put back,
    // so the comparison of the two snapshots decides whether anything is recorded.
    if (!chooseTarget(currentId()))
        return;
    const QJsonObject after = delegate->toJson();
    if (after != before) {
        // Recorded after the change but with the snapshot from before it, as only now is it known
        // that something changed.
        GuiOperationsHistory::instance().addOperation(
                QSharedPointer<GuiOperation>(new PropertyGuiOperation(delegate->getId(), before)));
        delegate->updateParent();
    }
    updateButtonText();
}

void InOutConfWidget::editButtonClicked()
{
    const ScriptNameAndLocation s = getScript();
    // No script yet, or a name that is not one file of the scripts folders: nothing to open.
    if (s.scriptName.isEmpty() || !WidgetBase::isPlainScriptName(s.scriptName))
        return;
    Q_EMIT showScriptEditor_SIG(s.location == Profile ? profileScriptPath(s.scriptName)
                                                      : screenScriptPath(s.scriptName));
}

// The base getters answer with an unset target, and the subclasses override those their records
// hold. Inputs leave the script getters as they are, outputs the signal getter.
QString InOutConfWidget::getPinDesc() const
{
    return bindingkeys::unsetPinText();
}

QString InOutConfWidget::getSigDesc() const
{
    return IOSignalDescriptor().toString();
}

ScriptNameAndLocation InOutConfWidget::getScript() const
{
    return ScriptNameAndLocation();
}

int InOutConfWidget::getParamNr() const
{
    return -1;
}

bool InOutConfWidget::getSsosb() const
{
    return true;
}

InputConfWidget::InputConfWidget(const QString &k, DelegatePtr d, InputIdSetter set, const BindingChoices &choices,
                                 QWidget *parent)
    : InOutConfWidget(k, std::move(d), parent), setter(std::move(set))
{
    // By now `setter` is in place and this class's getters are the ones fill reaches.
    fill(choices, delegate->getInputId(name));
}

void InputConfWidget::choose(int id)
{
    // `activated` also comes when the current entry is picked again; stopping here keeps its
    // target and adds no undo step.
    if (id == delegate->getInputId(name))
        return;
    // The order matters: undo is recorded while the store still holds the old binding, the reset
    // clears the old id's signal and pin before the setter gets the new id, and the parent is
    // updated last.
    TableWidgetsFactory::recordUndoFrom(this, delegate);
    delegate->resetInputTargets(name);
    if (setter)
        setter(id, false, IOSignalDescriptor(), IOPinDescriptor(), -1);
    delegate->updateParent();
}

// Calls the setter with unset values and reads the store to learn the outcome. If parameter 12 was
// chosen and the chooser is cancelled, the store holds -1; "-1" differs from "12", so the setter
// is called again with the saved 12. If nothing was set before, the texts are equal and nothing
// needs restoring.
bool InputConfWidget::chooseTarget(int id)
{
    if (!setter)
        return false;
    const QString old = targetText();
    // Saved before the setter call, which can overwrite the stored target.
    const IOSignalDescriptor sig(getSigDesc());
    const IOPinDescriptor pin = parsedPin(getPinDesc());
    const int nr = getParamNr();
    setter(id, false, IOSignalDescriptor(), IOPinDescriptor(), -1);
    const IOSignalDescriptor newSig(getSigDesc());
    // Signal, pin and parameter are all tested, so the check need not know which of them this id
    // uses.
    const bool unset = newSig == IOSignalDescriptor()
                       && parsedPin(getPinDesc()).toString() == bindingkeys::unsetPinText() && getParamNr() == -1;
    if (unset && targetText() != old)
        setter(id, true, sig, pin, nr); // the chooser was cancelled: the old target again
    return true;
}

QString InputConfWidget::getPinDesc() const
{
    return delegate->getInputPinDesc(name);
}

QString InputConfWidget::getSigDesc() const
{
    return delegate->getInputSigDesc(name);
}

int InputConfWidget::getParamNr() const
{
    return delegate->getInputParamNr(name);
}

OutputConfWidget::OutputConfWidget(const QString &e, DelegatePtr d, OutputIdSetter set,
                                   std::function<void(bool)> ssosbSet, const BindingChoices &choices, QWidget *parent)
    : InOutConfWidget(e, std::move(d), parent), setter(std::move(set)), ssosbSetter(std::move(ssosbSet))
{
    fill(choices, delegate->getOutputId(name));
    // Without this callback the check box writes nothing. Undo is recorded before the flag is
    // written, as in choose.
    if (ssosbSetter) {
        connect(this, &InOutConfWidget::stopOnStopButtonClicked_SIG, this, [this](bool checked) {
            TableWidgetsFactory::recordUndoFrom(this, delegate);
            ssosbSetter(checked);
            delegate->updateParent();
        });
    }
}

void OutputConfWidget::choose(int id)
{
    if (id == delegate->getOutputId(name))
        return;
    TableWidgetsFactory::recordUndoFrom(this, delegate);
    // Clears the script, signal and pin left by the old id before the new id is passed to the
    // setter.
    delegate->resetOutputTargets(name);
    if (setter)
        setter(id, false, ScriptNameAndLocation(), IOPinDescriptor(), -1);
    delegate->updateParent();
}

// Follows the input version, with the script in place of the signal and the stop flag saved as
// well.
bool OutputConfWidget::chooseTarget(int id)
{
    if (!setter)
        return false;
    const QString old = targetText();
    const ScriptNameAndLocation script = getScript();
    const IOPinDescriptor pin = parsedPin(getPinDesc());
    const int nr = getParamNr();
    const bool ssosb = getSsosb();
    setter(id, false, ScriptNameAndLocation(), IOPinDescriptor(), -1);
    const bool unset = getScript().scriptName.isEmpty()
                       && parsedPin(getPinDesc()).toString() == bindingkeys::unsetPinText() && getParamNr() == -1;
    // For a script only the name is compared; its location goes back with the saved struct.
    if (unset && targetText() != old) {
        setter(id, true, script, pin, nr); // the chooser was cancelled: the old target again
        // The setter takes no stop flag, so the flag is restored on its own, and only if it
        // differs from the saved one.
        if (ssosbSetter && getSsosb() != ssosb)
            ssosbSetter(ssosb);
    }
    return true;
}

QString OutputConfWidget::getPinDesc() const
{
    return delegate->getOutputPinDesc(name);
}

ScriptNameAndLocation OutputConfWidget::getScript() const
{
    return delegate->getOutputScript(name);
}

int OutputConfWidget::getParamNr() const
{
    return delegate->getOutputParamNr(name);
}

// False where the record has no flag, while the base version answers true.
bool OutputConfWidget::getSsosb() const
{
    return delegate->getOutputSsosb(name);
}
