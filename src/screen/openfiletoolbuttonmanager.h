#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

// The one recent-files menu that every open-file button of the screens and the main window's
// "Recent Files" action show, and the signal by which any open-file button asks the main window
// to open a file. The main window fills the menu; the manager never reads or changes its entries.
class OpenFileToolButtonManager : public QObject
{
    Q_OBJECT
public:
    static OpenFileToolButtonManager *getInstance();
    ~OpenFileToolButtonManager() override;

    QMenu *menu() const { return m_menu.data(); }

Q_SIGNALS:
    void open();

private:
    OpenFileToolButtonManager();

    // Owned; the application may take it first when it goes before the manager.
    QPointer<QMenu> m_menu;
};
