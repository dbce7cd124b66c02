/*
 * Lays out three grey labels in one row, parted by sunken vertical lines, and hands texts to and
 * from them. The constructor creates all three labels, so the setters and getters use the pointers
 * without a check. No state is kept beside the labels: a getter returns whatever text was set
 * last, already translated.
 */
#include "editors/scripteditstatusbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

ScriptEditStatusBar::ScriptEditStatusBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScriptEditStausBar"));
    resize(724, 35);
    setWindowTitle(tr("Form"));
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(9, 0, 9, 0);
    // Adds a label with stretch 1 at the end of the row; the order of the calls below is therefore
    // the order on screen.
    const auto label = [this, row](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("QLabel {\n\tcolor: rgb(100, 100, 100);\n};\n"));
        row->addWidget(l, 1);
        return l;
    };
    const auto line = [this, row](const char *name) {
        auto *f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        row->addWidget(f, 0);
    };
    m_fileName = label("lbFileName", tr("FileName"));
    m_fileName->setToolTip(tr("test123"));
    line("line");
    m_modState = label("lbModState", tr("Not Modified"));
    line("line_2");
    m_runState = label("lbRunState", tr("Idle"));
    line("line_3");
    row->addItem(new QSpacerItem(475, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Index 6 is the spacer, after three labels (0, 2, 4) and three lines (1, 3, 5). With stretch
    // 2 against 1 for each label it takes two fifths of the spare width; an item added before it
    // shifts this index.
    row->setStretch(6, 2);
}

void ScriptEditStatusBar::setFileNameText(const QString &text)
{
    m_fileName->setText(text);
}

void ScriptEditStatusBar::setFileNameToolTip(const QString &text)
{
    m_fileName->setToolTip(text);
}

void ScriptEditStatusBar::setModStateText(const QString &text)
{
    m_modState->setText(text);
}

void ScriptEditStatusBar::setRunStateText(const QString &text)
{
    m_runState->setText(text);
}

QString ScriptEditStatusBar::fileNameText() const
{
    return m_fileName->text();
}

QString ScriptEditStatusBar::modStateText() const
{
    return m_modState->text();
}

QString ScriptEditStatusBar::runStateText() const
{
    return m_runState->text();
}
