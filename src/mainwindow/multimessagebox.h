#pragma once

#include <QDialog>
#include <QStyle>

class QScrollArea;
class QVBoxLayout;

// The window in which the main window gathers the messages it shows without waiting for an
// answer: one scrolling list of rows (icon, time stamp, bold title, body) instead of one box per
// message. Stays on top, not modal; its title counts the messages. It only grows: rows are never
// removed, and once the list is full further messages are dropped. It is as wide as its widest
// message needs, a message's lines at most 80 characters long.
class MultiMessageBox : public QDialog
{
    Q_OBJECT
public:
    // Entries (rows and the separator lines between them) the list holds at most before further
    // messages are dropped: 51 messages.
    static constexpr int MaxEntries = 101;

    explicit MultiMessageBox(QWidget *parent = nullptr);
    ~MultiMessageBox() override;

    void information(const QString &title, const QString &text);
    void warning(const QString &title, const QString &text);
    void addMessage(const QString &title, const QString &text, QStyle::StandardPixmap icon);

    // The rich text of one message: time stamp, bold title, then the body with "<" escaped and
    // line feeds as line breaks. The title is taken as markup.
    static QString messageText(const QString &title, const QString &text);

    // Number of messages shown.
    int messageCount() const { return m_messages; }
    // The rows and separator lines, in order (for the owner's checks and for tests).
    QVBoxLayout *messageList() const { return m_list; }

private:
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    int m_messages = 0;
};
