#pragma once

#include <QObject>
#include <QString>

// The program-wide owner of the machine side. It grows with the machine side; for now it is
// the sink of operator warnings and information texts.
class Engine : public QObject
{
    Q_OBJECT
public:
    // The one engine, constructed on first use.
    static Engine *getInstance();

Q_SIGNALS:
    void warning_SIG(QString text);
    void info_SIG(QString text);

private:
    explicit Engine(QObject *parent = nullptr);
};
