#pragma once

#include <QWidget>

class QLabel;

// The script editor's status line: file name (full path as tool tip), modified state and run
// state, in grey; the window sets the texts.
class ScriptEditStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit ScriptEditStatusBar(QWidget *parent = nullptr);

    void setFileNameText(const QString &text);
    void setFileNameToolTip(const QString &text);
    void setModStateText(const QString &text);
    void setRunStateText(const QString &text);

    QString fileNameText() const;
    QString modStateText() const;
    QString runStateText() const;

private:
    QLabel *m_fileName = nullptr;
    QLabel *m_modState = nullptr;
    QLabel *m_runState = nullptr;
};
