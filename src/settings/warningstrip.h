#pragma once

#include <QLabel>
#include <QTimer>

// A line of warning text under a field that hides itself after a while.
class WarningStrip : public QLabel
{
public:
    explicit WarningStrip(QWidget *parent = nullptr);
    void showWarning(const QString &text, int ms);

private:
    QTimer m_hide;
};
