#pragma once

#include "keys/keyfunction.h"

#include <memory>

class ScreenManagerKeyTarget;

// The key group "Screen manager": the screen editor's shortcuts (undo, redo, save, copy, cut,
// paste, delete) and "Copy drag" (Shift alone), none of them reassignable.
class ScreenManagerKeyFunctionsManager : public KeyFunctionsManager
{
    Q_OBJECT
public:
    explicit ScreenManagerKeyFunctionsManager(QObject *parent = nullptr);

Q_SIGNALS:
    void undoPressed_SIG();
    void redoPressed_SIG();
    void savePressed_SIG();
    void copyPressed_SIG();
    void cutPressed_SIG();
    void pastePressed_SIG();
    void deletePressed_SIG();
    void copyDragPressed_SIG();
    void copyDragReleased_SIG();

protected:
    void createKeyFunctions() override;
};

// Carries the screen editor's shortcuts out on the attached screen, only while it is being
// edited; otherwise every key is dropped without a word.
class ScreenManagerKeyControllManager : public KeyControllManager
{
    Q_OBJECT
public:
    static ScreenManagerKeyControllManager *getInstance();
    explicit ScreenManagerKeyControllManager(QObject *parent = nullptr);

    // Replaces the attached target (the screen manager attaches its own at construction).
    void setKeyTarget(std::shared_ptr<ScreenManagerKeyTarget> target);
    std::shared_ptr<ScreenManagerKeyTarget> keyTarget() const;

private Q_SLOTS:
    void undoPressed_SLOT();
    void redoPressed_SLOT();
    void savePressed_SLOT();
    void copyPressed_SLOT();
    void cutPressed_SLOT();
    void pastePressed_SLOT();
    void deletePressed_SLOT();
    void copyDragPressed_SLOT();
    void copyDragReleased_SLOT();

private:
    // The attached target while its screen is being edited, else null.
    ScreenManagerKeyTarget *editingTarget() const;

    ScreenManagerKeyFunctionsManager m_screenManagerKeyFunctionsManager;
};
