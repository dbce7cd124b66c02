/*
 * Passes each editing key action to the watched screen manager, to its current root layout, or to
 * state that belongs to no one manager. Save and the clipboard actions look the manager up on each
 * call and do nothing once it is gone; undo, redo, delete and copy-drag skip that check.
 */
#include "screen/screenmanagerkeytarget.h"

#include "screen/boxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/screenmanager.h"

namespace {
std::shared_ptr<ScreenManagerKeyTarget> &attachedTarget()
{
    // Built on first use, so attaching works even during static initialisation.
    static std::shared_ptr<ScreenManagerKeyTarget> target;
    return target;
}

std::function<void(bool)> &editorHook()
{
    static std::function<void(bool)> hook;
    return hook;
}
} // namespace

ScreenManagerKeyTarget::ScreenManagerKeyTarget(ScreenManager *manager) : m_manager(manager) { }

ScreenManager *ScreenManagerKeyTarget::manager() const
{
    // The downcast holds because the constructor accepts only a ScreenManager; a cleared pointer
    // stays null through it.
    return static_cast<ScreenManager *>(m_manager.data());
}

ScreenManager *ScreenManagerKeyTarget::screenManager() const
{
    return manager();
}

bool ScreenManagerKeyTarget::isEditing() const
{
    return manager() && manager()->isEditMode();
}

void ScreenManagerKeyTarget::undo()
{
    GuiOperationsHistory::instance().undo();
}

void ScreenManagerKeyTarget::redo()
{
    GuiOperationsHistory::instance().redo();
}

void ScreenManagerKeyTarget::save()
{
    if (ScreenManager *m = manager())
        m->saveScreen_SLOT();
}

void ScreenManagerKeyTarget::copy()
{
    // Null without a manager or without a root layout, so the key is then ignored.
    if (BoxLayout *root = manager() ? manager()->rootLayout() : nullptr)
        root->copy();
}

void ScreenManagerKeyTarget::cut()
{
    if (BoxLayout *root = manager() ? manager()->rootLayout() : nullptr)
        root->cut();
}

void ScreenManagerKeyTarget::paste()
{
    if (BoxLayout *root = manager() ? manager()->rootLayout() : nullptr)
        root->paste();
}

void ScreenManagerKeyTarget::deleteSelected()
{
    LayoutOrganizer::deleteSelected();
}

void ScreenManagerKeyTarget::copyDragOn()
{
    BoxLayout::setCopyDragKeyHeld(true);
}

void ScreenManagerKeyTarget::copyDragOff()
{
    BoxLayout::setCopyDragKeyHeld(false);
}

void ScreenManagerKeyTarget::attach(std::shared_ptr<ScreenManagerKeyTarget> target)
{
    attachedTarget() = std::move(target);
}

std::shared_ptr<ScreenManagerKeyTarget> ScreenManagerKeyTarget::attached()
{
    // Returns a shared copy: a caller's target outlives its replacement by attach.
    return attachedTarget();
}

void ScreenManagerKeyTarget::setEditorOpenHook(std::function<void(bool)> hook)
{
    editorHook() = std::move(hook);
}

void ScreenManagerKeyTarget::editorOpened(bool open)
{
    // Calling an empty std::function throws; an announcement made before a hook is set is dropped,
    // not replayed.
    if (editorHook())
        editorHook()(open);
}
