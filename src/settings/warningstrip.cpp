/*
 * Shows a warning and restarts a single-shot timer, so a newer warning replaces the text and gets
 * its full time.
 */
#include "settings/warningstrip.h"

WarningStrip::WarningStrip(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    setStyleSheet(QStringLiteral("color: #c00000;"));
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, [this] {
        clear();
        hide();
    });
    hide();
}

void WarningStrip::showWarning(const QString &text, int ms)
{
    setText(text);
    show();
    m_hide.start(ms);
}
