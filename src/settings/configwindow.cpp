#include "settings/configwindow.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "keys/keycontrolpages.h"
#include "settings/axespage.h"
#include "settings/controllernotice.h"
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

#include "base/ui/windowfit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

ConfigWindow::ConfigWindow(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance()), m_tabs(new QTabWidget)
{
    setObjectName(QStringLiteral("ConfigWindow"));
    addPage(tr("General"), new GeneralConfigWidget(nullptr, m_engine));
    addPage(tr("MotionPlanner"), new MotionPlannerCfgWidget(nullptr, m_engine));
    Engine *e = m_engine;
    addControllerPage(tr("Special IO"), [e] { return new SpecialIOConfigWidget(nullptr, e); });
    addControllerPage(tr("FRO/SRO"), [e] { return new FroSroCfgWidget(nullptr, e); });
    addControllerPage(tr("Homing order"), [e] { return new ConfigHomeOrderWidget(nullptr, e); });
    addControllerPage(tr("Axes"), [e] { return new AxesConfWidget(nullptr, e); });
    addControllerPage(tr("Modules"), [e] { return new ModulesConfWidget(nullptr, e); });
    addPage(tr("Spindle"), new SpindleConfigWidget(nullptr, m_engine));
    auto *mpg = new MPGConfigWidget(nullptr, m_engine);
    addPage(tr("MPG"), mpg);
    addPage(tr("THC"), new ThcConfigWidget(nullptr, m_engine));
    addPage(tr("View"), new ViewConfigWidget(nullptr, m_engine));
    addPage(tr("Key control"), new KeyControlConfigWidget(nullptr));
    addPage(tr("Simulator"), new VirtConfigWidget(nullptr, m_engine));

    auto *layout = new QVBoxLayout;
    layout->addWidget(m_tabs);
    setLayout(layout);
    setWindowTitle(tr("Configuration"));
    mpg->setupWidget(m_engine->getDeviceDelegat());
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
}

namespace {

// The page notice; with what the page that went held unconfirmed, which was not taken.
QLabel *controllerNotice(const QStringList &notTaken = {})
{
    QString text = controllernotice::pageText();
    if (!notTaken.isEmpty())
        text += QStringLiteral("\n\n")
                + ConfigWindow::tr(
                          "Typed but not yet confirmed when the controller was disconnected, and not taken: %1")
                          .arg(notTaken.join(QStringLiteral("; ")));
    return controllernotice::make(text, "controllerSettingsNotice");
}

bool layoutHolds(QLayoutItem *item, const QWidget *w)
{
    if (!item)
        return false;
    if (item->widget())
        return item->widget() == w || item->widget()->isAncestorOf(w);
    if (const QLayout *layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            if (layoutHolds(layout->itemAt(i), w))
                return true;
        }
    }
    return false;
}

// The caption of a field: the label of its row in a form or a grid of one of its parents.
QString captionOf(const QWidget *field)
{
    for (const QWidget *p = field->parentWidget(); p; p = p->parentWidget()) {
        for (const QFormLayout *form : p->findChildren<QFormLayout *>()) {
            for (int r = 0; r < form->rowCount(); ++r) {
                if (!layoutHolds(form->itemAt(r, QFormLayout::FieldRole), field))
                    continue;
                QLayoutItem *label = form->itemAt(r, QFormLayout::LabelRole);
                if (const auto *l = label ? qobject_cast<const QLabel *>(label->widget()) : nullptr)
                    return l->text();
            }
        }
        for (const QGridLayout *grid : p->findChildren<QGridLayout *>()) {
            for (int i = 0; i < grid->count(); ++i) {
                if (!layoutHolds(grid->itemAt(i), field))
                    continue;
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                QLayoutItem *label = column > 0 ? grid->itemAtPosition(row, 0) : nullptr;
                if (const auto *l = label ? qobject_cast<const QLabel *>(label->widget()) : nullptr)
                    return l->text();
            }
        }
    }
    return QString();
}

// The fields of a page that go with it holding text the operator typed and has not confirmed (nor
// had refused): "X > Soft limit plus: 250", the tabs inside the page first. Their ends of editing
// are silenced: the page goes with a controller no longer there, and an edit sent now would be lost
// at the next connection's read all the same.
QStringList unconfirmedEdits(QWidget *page)
{
    QStringList edits;
    for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        if (!edit->isModified() || edit->isReadOnly() || qobject_cast<QComboBox *>(edit->parentWidget()))
            continue;
        edit->blockSignals(true);
        QStringList where;
        for (QWidget *p = edit; p && p != page; p = p->parentWidget()) {
            auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
            if (tabs && tabs->indexOf(p) >= 0)
                where.prepend(tabs->tabText(tabs->indexOf(p)));
        }
        const QString caption = captionOf(edit);
        if (!caption.isEmpty())
            where << caption;
        edits << (where.isEmpty() ? edit->text()
                                  : where.join(QStringLiteral(" > ")) + QStringLiteral(": ") + edit->text());
    }
    return edits;
}

} // namespace

QString ConfigWindow::controllerNoticeText()
{
    return controllernotice::pageText();
}

void ConfigWindow::addControllerPage(const QString &title, std::function<QWidget *()> make)
{
    const bool connected = m_engine->getDeviceDelegat()->isConnected();
    QWidget *page = connected ? make() : controllerNotice();
    addPage(title, page);
    m_controllerPages.append({qobject_cast<QScrollArea *>(m_tabs->widget(indexOfPage(page))), std::move(make)});
}

void ConfigWindow::showControllerPages()
{
    const bool connected = m_engine->getDeviceDelegat()->isConnected();
    for (const ControllerPage &c : m_controllerPages) {
        QWidget *shown = c.scroll->widget();
        const bool isNotice = shown && shown->objectName() == QLatin1String("controllerSettingsNotice");
        if (connected != isNotice)
            continue;
        // A value typed on the page that goes and not confirmed is lost with it: the notice says
        // so, as the edit was not taken.
        QWidget *page = connected ? c.make() : controllerNotice(shown ? unconfirmedEdits(shown) : QStringList());
        // The page that goes may hold the focus or an open popup: deleted once this notice's
        // handling has ended.
        const int index = int(m_pages.indexOf(shown));
        c.scroll->takeWidget();
        shown->hide();
        shown->deleteLater();
        c.scroll->setWidget(page);
        if (index >= 0)
            m_pages[index] = page;
    }
    // The pages made now may want more room than the notices did.
    if (connected)
        resize(size().expandedTo(firstSize()));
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

void ConfigWindow::addPage(const QString &title, QWidget *page, int position)
{
    if (position < 0 || position > m_pages.size())
        position = m_pages.size();
    m_pages.insert(position, page);
    // Every page scrolls: the window fits a small screen whatever a page's least size.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    m_tabs->insertTab(position, scroll, title);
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
