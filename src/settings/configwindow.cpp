#include "settings/configwindow.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "keys/keycontrolpages.h"
#include "settings/axespage.h"
#include "settings/controllernotice.h"
#include "settings/enginestatewidgets.h"
#include "settings/frosropage.h"
#include "settings/generalpage.h"
#include "settings/homeorderpage.h"
#include "settings/modulespage.h"
#include "settings/motionplannerpage.h"
#include "settings/mpgpage.h"
#include "settings/simulatormodulespage.h"
#include "settings/specialiopage.h"
#include "settings/spindlepage.h"
#include "settings/thcconfigwidget.h"
#include "settings/viewpage.h"

#include "base/ui/languagechange.h"
#include "base/ui/windowfit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page notice; with what the page that went held typed and not confirmed, which comes back
// with the page.
QLabel *controllerNotice(const QList<typededits::Kept> &kept = {})
{
    QString text = controllernotice::pageText();
    if (!kept.isEmpty()) {
        QStringList named;
        for (const typededits::Kept &k : kept)
            named << k.description;
        text += QStringLiteral("\n\n")
                + ConfigWindow::tr(
                          "Typed but not yet confirmed when the controller was disconnected, and not sent: %1. "
                          "Each comes back into its field when a controller is connected again, if the "
                          "field shows the value it was typed over.")
                          .arg(named.join(QStringLiteral("; ")));
    }
    return controllernotice::make(text, "controllerSettingsNotice");
}

} // namespace

ConfigWindow::ConfigWindow(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance()), m_tabs(new QTabWidget)
{
    setObjectName(QStringLiteral("ConfigWindow"));
    Engine *e = m_engine;
    addPage(QT_TR_NOOP("General"), [e] { return new GeneralConfigWidget(nullptr, e); });
    addPage(QT_TR_NOOP("MotionPlanner"), [e] { return new MotionPlannerCfgWidget(nullptr, e); });
    addControllerPage(QT_TR_NOOP("Special IO"), [e] { return new SpecialIOConfigWidget(nullptr, e); });
    addControllerPage(QT_TR_NOOP("FRO/SRO"), [e] { return new FroSroCfgWidget(nullptr, e); });
    addControllerPage(QT_TR_NOOP("Homing order"), [e] { return new ConfigHomeOrderWidget(nullptr, e); });
    addControllerPage(QT_TR_NOOP("Axes"), [e] { return new AxesConfWidget(nullptr, e); });
    addControllerPage(QT_TR_NOOP("Modules"), [e] { return new ModulesConfWidget(nullptr, e); });
    addPage(QT_TR_NOOP("Spindle"), [e] { return new SpindleConfigWidget(nullptr, e); });
    addPage(QT_TR_NOOP("MPG"), [e] {
        auto *mpg = new MPGConfigWidget(nullptr, e);
        mpg->setupWidget(e->getDeviceDelegat());
        return mpg;
    });
    addPage(QT_TR_NOOP("THC"), [e] { return new ThcConfigWidget(nullptr, e); });
    addPage(QT_TR_NOOP("View"), [e] { return new ViewConfigWidget(nullptr, e); });
    addPage(QT_TR_NOOP("Key control"), [] { return new KeyControlConfigWidget(nullptr); });
    addPage(QT_TR_NOOP("Simulator"), [e] { return new VirtConfigWidget(nullptr, e); });

    auto *layout = new QVBoxLayout;
    layout->addWidget(m_tabs);
    setLayout(layout);
    setWindowTitle(tr("Configuration"));
    connect(this, &ConfigWindow::windowWillBeClosed_SIG, m_engine, &Engine::writeConfigurationToConfigXml_SLOT);
    // A connection's end of configuration and a disconnection, as the device model announces
    // them (queued: the pages are made in this thread, after the model has its axes).
    DeviceDelegat *device = m_engine->getDeviceDelegat();
    connect(device, &DeviceDelegat::configurationFinished_SIG, this, &ConfigWindow::showControllerPages,
            Qt::QueuedConnection);
    connect(device, &DeviceDelegat::deviceDisconnected_SIG, this, &ConfigWindow::showControllerPages,
            Qt::QueuedConnection);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(firstSize());

    auto *rebuild = new languagechange::ContentsRebuild(this, [this] { rebuildPages(); });
    // The pages in another language may need more room than they had (longer words).
    rebuild->neededSize = [this] {
        return firstSize();
    };
    rebuild->describe = [this](QLineEdit *edit) {
        for (const Page &p : qAsConst(m_entries)) {
            if (p.scroll && p.scroll->widget() && p.scroll->widget()->isAncestorOf(edit))
                return m_tabs->tabText(m_tabs->indexOf(p.scroll)) + QStringLiteral(" > ")
                       + typededits::describe(p.scroll->widget(), edit);
        }
        return edit->text();
    };
    rebuild->notCarried = [this](const QStringList &edits) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Configuration"),
                                    tr("Typed but not yet confirmed when the language was changed, and not taken: %1")
                                            .arg(edits.join(QStringLiteral("; "))),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("editsNotTaken"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
}

QString ConfigWindow::controllerNoticeText()
{
    return controllernotice::pageText();
}

void ConfigWindow::addControllerPage(const char *title, std::function<QWidget *()> make)
{
    Page page;
    page.title = title;
    page.make = std::move(make);
    page.fromController = true;
    m_entries.append(page);
    m_pages.append(nullptr);
    insertPage(int(m_entries.size()) - 1);
}

void ConfigWindow::addPage(const char *title, std::function<QWidget *()> make, int position)
{
    if (position < 0 || position > m_entries.size())
        position = int(m_entries.size());
    Page page;
    page.title = title;
    page.make = std::move(make);
    m_entries.insert(position, page);
    m_pages.insert(position, nullptr);
    insertPage(position);
}

void ConfigWindow::insertPage(int index)
{
    Page &entry = m_entries[index];
    const bool shown = !entry.fromController || m_engine->getDeviceDelegat()->isConnected();
    QWidget *page = shown ? entry.make() : controllerNotice(entry.kept);
    if (shown && entry.fromController)
        editgate::needsController(page, m_engine->getDeviceDelegat());
    m_pages[index] = page;
    // Every page scrolls: the window fits a small screen whatever a page's least size.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    entry.scroll = scroll;
    m_tabs->insertTab(index, scroll, tr(entry.title));
}

void ConfigWindow::showControllerPages()
{
    const bool connected = m_engine->getDeviceDelegat()->isConnected();
    for (int index = 0; index < m_entries.size(); ++index) {
        Page &entry = m_entries[index];
        if (!entry.fromController)
            continue;
        QWidget *shown = entry.scroll->widget();
        const bool isNotice = shown && shown->objectName() == QLatin1String("controllerSettingsNotice");
        if (connected != isNotice)
            continue;
        // A value typed on the page that goes and not confirmed is kept (nothing of it is sent):
        // the notice names it, and the next connection's page takes it back into its field where
        // that shows the value it was typed over; what it cannot take is said not taken.
        QWidget *page = nullptr;
        if (connected) {
            page = entry.make();
            editgate::needsController(page, m_engine->getDeviceDelegat());
            const QStringList lost = typededits::putBack(page, entry.kept);
            entry.kept.clear();
            if (!lost.isEmpty())
                typededits::sayNotTaken(
                        this, tr("Typed but not yet confirmed when the controller was disconnected, and not taken: %1"),
                        lost);
        } else {
            entry.kept = shown ? typededits::take(shown) : QList<typededits::Kept>();
            page = controllerNotice(entry.kept);
        }
        // The page that goes may hold the focus or an open popup: deleted once this notice's
        // handling has ended.
        entry.scroll->takeWidget();
        shown->hide();
        shown->deleteLater();
        entry.scroll->setWidget(page);
        m_pages[index] = page;
    }
    // The pages made now may want more room than the notices did: within the screen, and off
    // the main window's E-stop.
    if (connected && size() != size().expandedTo(firstSize())) {
        resize(size().expandedTo(firstSize()));
        if (isVisible()) {
            windowfit::keepOnScreen(this);
            windowfit::leaveInSight(this);
        }
    }
}

void ConfigWindow::rebuildPages()
{
    setWindowTitle(tr("Configuration"));
    // Pages in tab order, as the window's end deletes them, then their tabs; nothing of them is on
    // the stack (the rebuild never runs inside their work).
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    const QList<QWidget *> pages = m_pages;
    for (QWidget *page : pages)
        delete page;
    while (m_tabs->count() > 0) {
        QWidget *scroll = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete scroll;
    }
    for (int index = 0; index < m_entries.size(); ++index)
        insertPage(index);
    setUpdatesEnabled(updates);
}

QSize ConfigWindow::firstSize() const
{
    // Room for the largest page without scrolling where the screen has it; the pages scroll
    // on a smaller screen.
    const QMargins outer = layout() ? layout()->contentsMargins() : QMargins();
    const QSize wanted
            = windowfit::unscrolledSize(m_tabs) + QSize(outer.left() + outer.right(), outer.top() + outer.bottom());
    return windowfit::boundedSize(this, wanted);
}

ConfigWindow::~ConfigWindow()
{
    // Pages in tab order, before the tab widget.
    const QList<QWidget *> pages = m_pages;
    m_pages.clear();
    for (QWidget *page : pages)
        delete page;
}

int ConfigWindow::indexOfPage(QWidget *page) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *scroll = qobject_cast<QScrollArea *>(m_tabs->widget(i));
        if (scroll && scroll->widget() == page)
            return i;
    }
    return -1;
}

void ConfigWindow::showPage(QWidget *page)
{
    const int index = indexOfPage(page);
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

void ConfigWindow::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT windowWillBeClosed_SIG();
    deleteLater();
}

void ConfigWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    closing();
}

void ConfigWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConfigWindow::reject()
{
    hide();
    closing();
}

ConfigWindow *openConfigWindow(QWidget *parent, Engine *engine)
{
    static QPointer<ConfigWindow> open;
    if (!open || open->isClosed()) {
        open = new ConfigWindow(parent, engine);
        open->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}
