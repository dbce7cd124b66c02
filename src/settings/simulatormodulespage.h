#pragma once

#include "config/descriptor.h"

#include <QWidget>

class Engine;
class QLineEdit;
class QTabWidget;

// The virtual switches of one motion kit on the simulated controller: the positions at which it
// reports the home switch and the two limit switches. Editable in every engine state.
class VirtMkConfWidget : public QWidget
{
    Q_OBJECT
public:
    VirtMkConfWidget(const MotionKitDescriptor &kit, QWidget *parent = nullptr, Engine *engine = nullptr);

private:
    const MotionKitDescriptor m_kit;
};

// "Motion Kits" of the module pages, one "MotionKit n" tab per kit.
class VirtMksConfWidget : public QWidget
{
public:
    VirtMksConfWidget(const ModuleDescriptor &module, int kitsCount, QWidget *parent = nullptr,
                      Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

class VirtModuleConfWidget : public QWidget
{
    Q_OBJECT
public:
    VirtModuleConfWidget(const ModuleDescriptor &module, QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

// One tab per main controller or encoder module of the connected controller, read once.
class VirtModulesConfWidget : public QWidget
{
public:
    explicit VirtModulesConfWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

// The "Simulator" tab: the simulator switch page ("General") and the kits' virtual switches
// ("Modules").
class VirtConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VirtConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};
