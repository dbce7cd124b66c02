#pragma once

#include "config/enginesink.h"

#include <QStringList>

// An engine sink for tests of the low layers: records the texts and requests it gets and
// answers the machine facts as the test sets them. Installed while it lives.
class RecordingSink : public EngineSink
{
public:
    RecordingSink() { installEngineSink(this); }
    ~RecordingSink() override { removeEngineSink(this); }
    RecordingSink(const RecordingSink &) = delete;
    RecordingSink &operator=(const RecordingSink &) = delete;

    void warning(const QString &text) override { warnings << text; }
    void info(const QString &text) override { infos << text; }
    bool isConnected() const override { return connected; }
    bool isInEStop() const override { return inEStop; }
    void requestProfileChange(bool doNotSaveConfig) override
    {
        profileChanges << (doNotSaveConfig ? QStringLiteral("no save") : QStringLiteral("save"));
    }
    void setDefaultDeviceMac(const QString &mac) override { macs << mac; }
    PasswordsManager *getPasswordsManager() const override { return passwords; }

    QStringList warnings;
    QStringList infos;
    QStringList profileChanges;
    QStringList macs;
    bool connected = false;
    bool inEStop = true;
    PasswordsManager *passwords = nullptr;
};
