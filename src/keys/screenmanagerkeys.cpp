/*
 * Carries a shortcut in two steps: the functions manager turns a key into a signal, and the
 * control manager's slot turns that signal into a call on the attached target. The target is not
 * stored in either object but at the static attach point of ScreenManagerKeyTarget. It is looked
 * up again for each key, so a new target or a change of its editing state counts from the next key
 * on.
 */
#include "keys/screenmanagerkeys.h"

#include "screen/screenmanagerkeytarget.h"

ScreenManagerKeyFunctionsManager::ScreenManagerKeyFunctionsManager(QObject *parent)
    : KeyFunctionsManager(QStringLiteral("Screen manager"), parent)
{
    // Started from this constructor because createKeyFunctions is virtual, and the base
    // constructor could not reach this class's version.
    initKeyFunctions();
}

void ScreenManagerKeyFunctionsManager::createKeyFunctions()
{
    using F = ScreenManagerKeyFunctionsManager;
    // One row per shortcut that acts on the press alone. The last column is a signal, which is an
    // ordinary member function in Qt, so calling it through the pointer emits it.
    const struct
    {
        const char *name;
        const char *sequence;
        void (F::*pressed)();
    } rows[] = {
            {"Undo", "Ctrl+Z", &F::undoPressed_SIG},     {"Redo", "Ctrl+Y", &F::redoPressed_SIG},
            {"Save", "Ctrl+S", &F::savePressed_SIG},     {"Copy", "Ctrl+C", &F::copyPressed_SIG},
            {"Cut", "Ctrl+X", &F::cutPressed_SIG},       {"Paste", "Ctrl+V", &F::pastePressed_SIG},
            {"Delete", "Delete", &F::deletePressed_SIG},
    };
    for (const auto &row : rows) {
        // Copied so that the lambda holds the pointer by value; the table is gone when the key is
        // pressed.
        const auto pressed = row.pressed;
        addKeyFunction(QString::fromLatin1(row.name),
                       QKeySequence(QString::fromLatin1(row.sequence), QKeySequence::NativeText), false,
                       [this, pressed] { (this->*pressed)(); }, {});
    }
    // Shift alone has no key part, so the sequence is built from the modifier's number rather than
    // from text. This function needs the release as well, since the target is switched on by one
    // signal and off by the other.
    addKeyFunction(
            QStringLiteral("Copy drag"), QKeySequence(int(Qt::ShiftModifier)), false,
            [this] { Q_EMIT copyDragPressed_SIG(); }, [this] { Q_EMIT copyDragReleased_SIG(); });
}

ScreenManagerKeyControllManager *ScreenManagerKeyControllManager::getInstance()
{
    // Built on the first call and kept until the program ends. It has no parent, and callers must
    // not delete the pointer.
    static ScreenManagerKeyControllManager manager;
    return &manager;
}

ScreenManagerKeyControllManager::ScreenManagerKeyControllManager(QObject *parent) : KeyControllManager(parent)
{
    using F = ScreenManagerKeyFunctionsManager;
    using C = ScreenManagerKeyControllManager;
    // The functions manager is a member and is therefore built after the base class, which is why
    // it is handed to the base in the body and not through the base's constructor.
    F *f = &m_screenManagerKeyFunctionsManager;
    // The signals are connected before the manager is handed over, so no key function can fire
    // into an unconnected signal.
    connect(f, &F::undoPressed_SIG, this, &C::undoPressed_SLOT);
    connect(f, &F::redoPressed_SIG, this, &C::redoPressed_SLOT);
    connect(f, &F::savePressed_SIG, this, &C::savePressed_SLOT);
    connect(f, &F::copyPressed_SIG, this, &C::copyPressed_SLOT);
    connect(f, &F::cutPressed_SIG, this, &C::cutPressed_SLOT);
    connect(f, &F::pastePressed_SIG, this, &C::pastePressed_SLOT);
    connect(f, &F::deletePressed_SIG, this, &C::deletePressed_SLOT);
    connect(f, &F::copyDragPressed_SIG, this, &C::copyDragPressed_SLOT);
    connect(f, &F::copyDragReleased_SIG, this, &C::copyDragReleased_SLOT);
    setKeyFunctionsManager(f);
}

void ScreenManagerKeyControllManager::setKeyTarget(std::shared_ptr<ScreenManagerKeyTarget> target)
{
    // The attach point is static, so the target set here is seen by every instance of this class.
    ScreenManagerKeyTarget::attach(std::move(target));
}

std::shared_ptr<ScreenManagerKeyTarget> ScreenManagerKeyControllManager::keyTarget() const
{
    return ScreenManagerKeyTarget::attached();
}

ScreenManagerKeyTarget *ScreenManagerKeyControllManager::editingTarget() const
{
    // The attach point lives with the screen manager, which attaches before this layer exists.
    ScreenManagerKeyTarget *target = ScreenManagerKeyTarget::attached().get();
    // Null covers both cases, nothing attached and a target that is not being edited, so the slots
    // need a single test.
    return target && target->isEditing() ? target : nullptr;
}

// clang-format off
void ScreenManagerKeyControllManager::undoPressed_SLOT() { if (auto *t = editingTarget()) t->undo(); }
void ScreenManagerKeyControllManager::redoPressed_SLOT() { if (auto *t = editingTarget()) t->redo(); }
void ScreenManagerKeyControllManager::savePressed_SLOT() { if (auto *t = editingTarget()) t->save(); }
void ScreenManagerKeyControllManager::copyPressed_SLOT() { if (auto *t = editingTarget()) t->copy(); }
void ScreenManagerKeyControllManager::cutPressed_SLOT() { if (auto *t = editingTarget()) t->cut(); }
void ScreenManagerKeyControllManager::pastePressed_SLOT() { if (auto *t = editingTarget()) t->paste(); }
void ScreenManagerKeyControllManager::deletePressed_SLOT() { if (auto *t = editingTarget()) t->deleteSelected(); }
void ScreenManagerKeyControllManager::copyDragPressed_SLOT() { if (auto *t = editingTarget()) t->copyDragOn(); }
void ScreenManagerKeyControllManager::copyDragReleased_SLOT() { if (auto *t = editingTarget()) t->copyDragOff(); }
// clang-format on
