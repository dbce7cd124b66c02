#pragma once

#include "engine/keyeventsmanager.h"
#include "keys/keyfunction.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class KeyEventsRouter;
class KeySequencesManager;
class QTabWidget;
class QVBoxLayout;

// A page of tabs built from getTabs: each tab a title and the widgets it shows from the top.
// The derived constructor calls createTabWidget once its own members are set.
class KeyTabWidgetBase : public QWidget
{
    Q_OBJECT
public:
    using Tab = QPair<QString, QList<QWidget *>>;

    explicit KeyTabWidgetBase(QWidget *parent = nullptr);
    int tabCount() const;
    QTabWidget *tabWidget() const { return m_tabWidget; }

protected:
    virtual QList<Tab> getTabs() = 0;
    void createTabWidget();

private:
    QVBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
};

// A line edit that reports the keys typed into it instead of editing its text.
class KeyHandleLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyHandleLineEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void keyPressed_SIG(int key, Qt::KeyboardModifiers modifiers);
    void keyReleased_SIG(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// One row of the key control page: the function's label and the field that captures a chord.
// Escape, Backspace or a modifier key alone clear it.
class KeySequenceSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KeySequenceSelectionWidget(const QString &label, QWidget *parent = nullptr);

    void setKeySequence(const QKeySequence &sequence);
    void clear() { setKeySequence(QKeySequence()); }
    QKeySequence keySequence() const { return m_keySequence; }
    KeyHandleLineEdit *lineEdit() const { return m_lineEdit; }
    QString labelText() const;

    // A key that makes a chord of its own: not a modifier key, not Escape or Backspace.
    static bool isAcceptableKey(int key);

Q_SIGNALS:
    void keySequenceChanged_SIG(QKeySequence keySequence);

public Q_SLOTS:
    void setKeySequence_SLOT(int key, Qt::KeyboardModifiers modifiers);

private:
    KeyHandleLineEdit *m_lineEdit = nullptr;
    class QLabel *m_label = nullptr;
    QKeySequence m_keySequence;
};

// One window's tab: a tab per key group with a row per configurable function. A captured chord
// is bound at once; a chord another function of the window holds is refused with a message, and
// the row is emptied, which leaves the function without a sequence.
class DialogKeyControlConfigWidget : public KeyTabWidgetBase
{
    Q_OBJECT
public:
    DialogKeyControlConfigWidget(KeyEventParent window, QWidget *parent = nullptr, KeyEventsRouter *router = nullptr);

    QList<KeySequenceSelectionWidget *> rows() const { return m_rows; }
    // The refusal's message box; tests replace it.
    std::function<void(QWidget *parent, const QString &title, const QString &text)> inform;
    static QString occupiedText(const QKeySequence &sequence, const KeyFunctionId &holder);

protected:
    QList<Tab> getTabs() override;

private:
    Tab createGroupTab(const QString &group);
    QList<QWidget *> createSelectionWidgets(const QList<KeyFunctionId> &ids);
    void sequenceChosen(const KeyFunctionId &id, KeySequenceSelectionWidget *row, const QKeySequence &sequence);
    void showSequenceOccupied(const QKeySequence &sequence);

    KeyEventsRouter *m_router = nullptr;
    KeySequencesManager *m_keySequencesManager = nullptr;
    QList<KeySequenceSelectionWidget *> m_rows;
};

// The "Key control" page: a tab per window that has configurable key functions. Standalone, so
// the configuration window takes it as one of its tabs.
class KeyControlConfigWidget : public KeyTabWidgetBase
{
    Q_OBJECT
public:
    explicit KeyControlConfigWidget(QWidget *parent = nullptr, KeyEventsRouter *router = nullptr);

    QList<DialogKeyControlConfigWidget *> windowPages() const { return m_pages; }

protected:
    QList<Tab> getTabs() override;

private:
    KeyEventsRouter *m_router = nullptr;
    QList<DialogKeyControlConfigWidget *> m_pages;
};
