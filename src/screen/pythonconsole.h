#pragma once

#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>

class Engine;

// Shows, read-only, what the running Python scripts write to their console (the engine's
// showInConsoleTextField_SIG), appended as it comes; its context menu clears it.
class PythonConsole : public QPlainTextEdit, public WidgetBase
{
    Q_OBJECT
public:
    // Listens to the program's engine.
    explicit PythonConsole(QWidget *parent = nullptr);
    // Listens to `engine` (none when null).
    PythonConsole(QWidget *parent, Engine *engine);
    ~PythonConsole() override;

    void initJson() override;
    void makeUniqueId() override;

    // The context menu with its "Clear All" entry, as the right button shows it (the caller owns it).
    QMenu *makeContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private Q_SLOTS:
    void showInConsoleTextField_SLOT(const QString &txt);
    void actClearAllTrigged_SLOT();
    void fromJson(const QJsonObject &json) override;

private:
    QPointer<Engine> m_engine;
};
