/*
 * Assembles the torch-height settings pages into one scrolling column, each page in its own titled
 * group box. A local table pairs object names with a function that creates the page, and one loop
 * builds the boxes in table order and stores them in the form. The titles are assigned afterwards
 * by index, so the table, the title list and the form's array must agree in order and length.
 */
#include "settings/thcconfigwidget.h"

#include "settings/thcmodepages.h"
#include "settings/thcsignalpages.h"
#include "settings/thcvaluepages.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

// Holds plain pointers only: the widgets and layouts belong to their Qt parents, and destroying
// the form deletes none of them.
struct ThcConfigWidget::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_9 = nullptr;
    QGroupBox *groups[7] = {};
};

ThcConfigWidget::ThcConfigWidget(QWidget *parent, Engine *engine)
    : EnableWhenEstopWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigWidget"));
    resize(528, 434);
    setWindowTitle(tr("Form"));
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);
    f.scrollArea = new QScrollArea(this);
    f.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    f.scrollArea->setWidgetResizable(true);
    f.scrollAreaWidgetContents = new QWidget;
    f.scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    f.scrollAreaWidgetContents->setGeometry(0, 0, 526, 432);
    f.verticalLayout_9 = new QVBoxLayout(f.scrollAreaWidgetContents);
    f.verticalLayout_9->setObjectName(QStringLiteral("verticalLayout_9"));

    Engine *e = this->engine();
    using Make = std::function<QWidget *(QWidget *)>;
    const struct
    {
        const char *box;
        const char *layout;
        const char *page;
        Make make;
    } groups[] = {
            {"groupBox", "verticalLayout_2", "widget",
             [e](QWidget *p) {
                 return new ThcConfigModeWidget(p, e);
             }},
            {"groupBox_2", "verticalLayout_3", "widget_2",
             [e](QWidget *p) {
                 return new ThcConfigSignalsWidget(p, e);
             }},
            {"groupBox_3", "verticalLayout_4", "widget_3",
             [e](QWidget *p) {
                 return new ThcConfigParametersWidget(p, e);
             }},
            {"groupBox_4", "verticalLayout_5", "widget_4",
             [e](QWidget *p) {
                 return new ThcConfigAntiDiveWidget(p, e);
             }},
            {"groupBox_5", "verticalLayout_6", "widget_5",
             [e](QWidget *p) {
                 return new ThcConfigTorchOnVoltageWidget(p, e);
             }},
            {"groupBox_6", "verticalLayout_7", "widget_6",
             [e](QWidget *p) {
                 return new ThcConfigMoveDynamicsWidget(p, e);
             }},
            {"groupBox_7", "verticalLayout_8", "widget_7",
             [e](QWidget *p) {
                 return new ThcConfigPlasmaWidget(p, e);
             }},
    };
    int i = 0;
    for (const auto &g : groups) {
        auto *box = new QGroupBox(f.scrollAreaWidgetContents);
        box->setObjectName(QLatin1String(g.box));
        auto *layout = new QVBoxLayout(box);
        layout->setObjectName(QLatin1String(g.layout));
        QWidget *page = g.make(box);
        // Replaces the class name that a page may have given itself in its constructor, so from
        // here on the page is found under the table's name.
        page->setObjectName(QLatin1String(g.page));
        layout->addWidget(page);
        f.verticalLayout_9->addWidget(box);
        // The index is not checked against the array, so another table entry also needs a larger
        // array, a further title and a higher bound in the title loop.
        f.groups[i++] = box;
    }
    // Hands the so far parentless contents widget to the scroll area, which then owns it. Its
    // layout must be in place before this call, or the contents would not become visible.
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    f.verticalLayout->addWidget(f.scrollArea);

    const QString titles[] = {tr("Mode"),      tr("Signals"),          tr("Parameters"),
                              tr("Anti-Dive"), tr("Torch on voltage"), tr("Movement dynamics"),
                              tr("Plasma")};
    // Index 3, for example, is groupBox_4 with the anti-dive page and receives "Anti-Dive".
    for (int g = 0; g < 7; ++g)
        f.groups[g]->setTitle(titles[g]);
}

// Defined here because the unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
ThcConfigWidget::~ThcConfigWidget() = default;
