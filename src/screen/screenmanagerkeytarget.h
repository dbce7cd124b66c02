#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class ScreenManager;

// What the screen editor's keys act on: the screen a screen manager shows, its edit history
// and clipboard. The screen manager attaches one at its construction; the keyboard layer above
// reads the attached one (a later attach replaces it). A target whose screen manager is gone
// reports no editing, so it stays safe to hold.
class ScreenManagerKeyTarget
{
public:
    explicit ScreenManagerKeyTarget(ScreenManager *manager);

    // True only while the screen manager's current root layout exists and is in edit mode.
    bool isEditing() const;
    void undo();
    void redo();
    void save();
    void copy();
    void cut();
    void paste();
    void deleteSelected();
    // The layouts' copy-drag key state, which a drag samples when it starts.
    void copyDragOn();
    void copyDragOff();

    ScreenManager *screenManager() const;

    static void attach(std::shared_ptr<ScreenManagerKeyTarget> target);
    static std::shared_ptr<ScreenManagerKeyTarget> attached();

    // The screen manager announces the opening and closing of its editor here; the keyboard
    // layer sets the hook (its screen-editor keys then apply in every window).
    static void setEditorOpenHook(std::function<void(bool open)> hook);
    static void editorOpened(bool open);

private:
    // Watched: the screen manager may go first (tests make several).
    QPointer<QObject> m_manager;
    ScreenManager *manager() const;
};
