#pragma once

#include "base/ui/typededits.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Engine;
class QKeyEvent;
class QScrollArea;
class QTabWidget;

// Every settings page of the machine in one tabbed, non-modal window. The pages send their edits
// themselves; when the window closes (close button, close() or Escape) it has the engine write
// the profile's config.xml, once, and deletes itself.
//
// The pages of what a connection builds in the device model from the controller (its axes, their
// homing order, its modules, the special and override inputs and outputs on its pins) have
// nothing of the profile to show while no controller is connected: the model holds no axes and no
// modules then, its facade answers with defaults (and offers no pins), and edits of the axes there
// were dropped at the connection's read. Their tabs then hold a notice saying so, and nothing to
// edit; a page is made when a connection has been configured and goes back to the notice at a
// disconnection.
//
// At a change of language the window makes its pages again (languagechange::ContentsRebuild): they
// hold nothing the operator has not confirmed but a field's typed text, which goes over into the
// new page; the tab, page, scroll and focus stay.
class ConfigWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigWindow(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ConfigWindow() override;

    // Adds a page as a tab (at the end, or before the tab at position), made by `make` now and
    // again at each change of language; the window owns it. `title` is the tab's text in the
    // context "ConfigWindow", untranslated (QT_TRANSLATE_NOOP). Pages of other areas take their
    // tab this way.
    void addPage(const char *title, std::function<QWidget *()> make, int position = -1);
    const QList<QWidget *> &pages() const { return m_pages; }
    // A page's tab (each page sits in a scroll area of its own), -1 for a page not here.
    int indexOfPage(QWidget *page) const;
    void showPage(QWidget *page);
    QTabWidget *tabWidget() const { return m_tabs; }
    // The window has closed and waits for its deletion.
    bool isClosed() const { return m_closed; }
    // What a page of the controller's settings shows while no controller is connected.
    static QString controllerNoticeText();

Q_SIGNALS:
    void windowWillBeClosed_SIG();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Return and Enter that a field passes on (it has taken its value already) end there: the
    // window has no default button, which would run its action (a password dialog) on every
    // Return typed into a field of the page it sits on.
    void keyPressEvent(QKeyEvent *event) override;

public Q_SLOTS:
    void reject() override;

private:
    // A tab's page: made by `make`; a page of the controller's settings only while a controller
    // is connected, the notice otherwise (naming what its page held unconfirmed when it went).
    struct Page
    {
        const char *title;
        std::function<QWidget *()> make;
        bool fromController = false;
        // What was typed on the controller page that went and not confirmed: named in the
        // notice, put back into the page the next connection makes.
        QList<typededits::Kept> kept;
        QScrollArea *scroll = nullptr;
    };
    void addControllerPage(const char *title, std::function<QWidget *()> make);
    // Makes the page of entry `index` and puts it into a new tab at that index.
    void insertPage(int index);
    // Puts into each controller page's tab its page or the notice, as the connection stands.
    void showControllerPages();
    // The pages made again, in the language in force, in place of the ones shown.
    void rebuildPages();
    void closing();
    // The largest page's size, bounded by the screen.
    QSize firstSize() const;

    Engine *m_engine;
    QTabWidget *m_tabs;
    // In tab order; m_pages holds each one's page.
    QList<Page> m_entries;
    QList<QWidget *> m_pages;
    bool m_closed = false;
};

// Shows the program's configuration window: the one already open (raised), or a new one made
// with parent as its parent. The window deletes itself when it closes; the next call makes a
// fresh one whose pages read their values anew.
ConfigWindow *openConfigWindow(QWidget *parent, Engine *engine = nullptr);
