/*
 * Builds the About window in code and manages its single-instance lifetime. The constructor
 * registers the window in file-level variables, lays out the widgets without texts, then fills all
 * texts through one function that also serves later language changes. The close button and done()
 * both lead to close(), whose event schedules the deletion; the destructor then takes the window
 * out of the file-level variables.
 */
#include "mainwindow/aboutwindow.h"

#include "base/ui/languagechange.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor, not by closing: until the deferred
// deletion has run, getInstance still returns the closed window.
AboutWindow *s_instance = nullptr;
int s_count = 0;

QFrame *line(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// Equal expanding spacers on both sides keep the widget in the middle at any window width. The row
// is returned without a parent, so the caller must add it to a layout, which then owns it.
QHBoxLayout *centredRow(const char *name, QWidget *middle)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(middle);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

} // namespace

// The logo lives in the UI library, which is static: its resource is made known by the window
// that shows it. Outside any namespace, as the resource's registration function is global.
static void initAboutImages()
{
    Q_INIT_RESOURCE(mainwindowimages);
}

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    s_instance = this;
    ++s_count;
    // Must come before the logo's pixmap is loaded, as the ":/gfx" path is found only once its
    // resource is registered.
    initAboutImages();

    setObjectName(QStringLiteral("AboutWindow"));
    resize(381, 476);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("lbKestrinLogo"));
    logo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    logo->setMinimumSize(140, 140);
    logo->setMaximumSize(140, 140);
    logo->setPixmap(QPixmap(QStringLiteral(":/gfx/Kestrin_app_icon.png")));
    // Together with the fixed 140 by 140 size this scales the image to the label, whatever its own
    // resolution.
    logo->setScaledContents(true);
    layout->addLayout(centredRow("horizontalLayout_2", logo));
    layout->addWidget(line(this, "line"));

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("label_2"));
    m_header->setTextFormat(Qt::RichText);
    layout->addWidget(m_header);
    layout->addWidget(line(this, "line_2"));

    // The dot only fills the label until texts() runs further down.
    m_version = new QLabel(QStringLiteral("."), this);
    m_version->setObjectName(QStringLiteral("lbVersion"));
    layout->addWidget(m_version);
    layout->addWidget(line(this, "line_3"));

    auto *thanks = new QGroupBox(this);
    thanks->setObjectName(QStringLiteral("groupBox"));
    auto *form = new QFormLayout(thanks);
    form->setObjectName(QStringLiteral("formLayout"));
    auto *name = new QLabel(thanks);
    name->setObjectName(QStringLiteral("label"));
    auto *credit = new QLabel(thanks);
    credit->setObjectName(QStringLiteral("label_3"));
    credit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(name, credit);
    layout->addWidget(thanks);

    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addLayout(centredRow("horizontalLayout", close));
    connect(close, &QPushButton::clicked, this, &AboutWindow::btnCloseClicked_SLOT);

    // Chosen once, from the application's palette at construction, and used for both labels.
    const QString style = labelStyleFor(QApplication::palette().color(QPalette::Window).valueF());
    m_header->setStyleSheet(style);
    m_version->setStyleSheet(style);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(25);
    shadow->setColor(Qt::black);
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    // The label takes ownership of the effect.
    logo->setGraphicsEffect(shadow);

    // The captured pointers are children of this window, so they stay valid for as long as the
    // window can receive a language change. A new translatable text belongs in here; set
    // elsewhere, it would keep the language it was created in.
    const auto texts = [this, thanks, name, credit, close] {
        setWindowTitle(tr("About"));
        m_header->setText(tr("<p align=\"center\"><span style=\" font-size:18pt;\">Kestrin\u2122</span><br/>"
                             "Kestrin developers<br/>CNC Machine Control Software<br/>"
                             "Dedicated solution for Zerbin/IP devices family</p>"));
        m_version->setText(versionText());
        thanks->setTitle(tr("Thanks to:"));
        name->setText(tr("The screen set contributors"));
        credit->setText(tr("for the operator screen sets"));
        close->setText(tr("Close"));
    };
    texts();
    languagechange::follow(this, texts);
}

AboutWindow::~AboutWindow()
{
    --s_count;
    // Cleared without comparing it to this, which relies on the rule that at most one window
    // exists.
    s_instance = nullptr;
}

AboutWindow *AboutWindow::getInstance()
{
    return s_instance;
}

int AboutWindow::getInstancesCount()
{
    return s_count;
}

QString AboutWindow::labelStyleFor(double windowValue)
{
    // The limit itself counts as light. A window colour of #202020 has the value 32/255, about
    // 0.13, and gets light grey text; #F0F0F0 has about 0.94 and gets dark grey.
    return windowValue < 0.4 ? QStringLiteral("QLabel {color: #C0C0C0;}") : QStringLiteral("QLabel {color: #505050;}");
}

QString AboutWindow::versionText()
{
    // The patch number is padded to two digits and joined to the minor number: 1, 2 and 3 give
    // "1.203". Date and time are those of compiling this source file, and the framework numbers
    // come from the Qt headers used for the build, not from the library loaded at run time.
    return tr("Version")
           + QString::asprintf(": %d.%d%02d", KESTRIN_VERSION_MAJOR, KESTRIN_VERSION_MINOR, KESTRIN_VERSION_PATCH)
           + QLatin1Char('\n') + tr("Build Date:") + QLatin1Char(' ') + QStringLiteral(__DATE__) + QLatin1Char(' ')
           + QStringLiteral(__TIME__) + QLatin1Char('\n')
           + QStringLiteral("Framework version: %1.%2.%3")
                     .arg(QT_VERSION_MAJOR)
                     .arg(QT_VERSION_MINOR)
                     .arg(QT_VERSION_PATCH);
}

void AboutWindow::btnCloseClicked_SLOT()
{
    close();
}

void AboutWindow::done(int result)
{
    QDialog::done(result);
    close();
}

void AboutWindow::closeEvent(QCloseEvent *event)
{
    // Deletion waits for the event loop, so the close() and done() calls still on the stack return
    // into a live object. The base class handler is left out on purpose of control flow: for a
    // visible dialog it would call reject() and so enter done() again.
    deleteLater();
    event->accept();
}
