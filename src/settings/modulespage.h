#pragma once

#include "config/descriptor.h"
#include "settings/enginestatewidgets.h"
#include "settings/pagedialog.h"

#include <QList>

class QTabWidget;

// The "Modules" tab: one tab per main controller or encoder module of the connected controller,
// read once when the window opens. A module's tab holds its motion-kit pages and the probe
// inputs' editors.
class ModulesConfWidget : public PageDialog
{
    Q_OBJECT
public:
    explicit ModulesConfWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
    QList<QWidget *> m_pages;
};

class ModuleConfWidget : public PageDialog
{
    Q_OBJECT
public:
    ModuleConfWidget(const ModuleDescriptor &module, QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

// One tab per motion kit of a module ("MotionKit 0", ...).
class MksConfWidget : public PageDialog
{
public:
    MksConfWidget(const ModuleDescriptor &module, int kitsCount, QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

// The editors of every probe input of the device, whichever module owns it. Editable only in
// E-stop.
class ModuleIOsWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    ModuleIOsWidget(const ModuleDescriptor &module, QWidget *parent = nullptr, Engine *engine = nullptr);
};
