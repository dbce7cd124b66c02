#pragma once

#include "config/qobjectconf.h"

#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QPair>
#include <QString>

// The two areas that can be guarded by a password of their own.
enum PasswordType : int {
    PASSWORD_CONFIGURATION = 0, // configuration window, key "configuration"
    PASSWORD_GUI_EDITOR = 1,    // screen editor, key "guiEditor"
};
Q_DECLARE_METATYPE(PasswordType)

// Keeps the configuration and screen-editor passwords of the profile.
//
// Passwords are never kept as text: each is held and saved as a salted PBKDF2-HMAC-SHA256
// record inside the enciphered "PasswordsManager" section. A clear password read from an
// older file is accepted and turned into such a record at once, so the next write stores it
// hashed. An empty password means the guarded area opens without asking.
//
// The manager lives in the engine's thread; other threads change a password through
// setPassword_SIG (queued) and may call hasPassword()/verifyPassword() directly.
class PasswordsManager : public QObjectConf
{
    Q_OBJECT
public:
    explicit PasswordsManager(QObject *parent = nullptr);
    ~PasswordsManager() override;

    // True when a non-empty password guards the area (false for an unknown type).
    bool hasPassword(PasswordType type) const;
    // True when the candidate is the area's password. An unguarded area accepts only the
    // empty text. The derived keys are compared in constant time.
    bool verifyPassword(PasswordType type, const QString &candidate) const;

    // Back to two empty passwords.
    void setDefaults();

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

    // Stored form of one password: "" for none, else
    // "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
    static QString hashPassword(const QString &password);
    static bool isHashRecord(const QString &stored);
    // True when the candidate is the password of a stored form made by hashPassword() ("" only
    // for ""); the derived keys are compared in constant time. Other guarded secrets of the
    // profile use it too.
    static bool verifyHashedPassword(const QString &stored, const QString &candidate);

public Q_SLOTS:
    void setPassword_SLOT(PasswordType type, QString value);

Q_SIGNALS:
    void setPassword_SIG(PasswordType type, QString value);
    // A password of that type has been set; the text itself is never handed out.
    void passwordChanged_SIG(PasswordType type);
    void passwordsRead_SIG(int passwordsNr, int passwordsOkNr);

private:
    static bool matches(const QString &stored, const QString &candidate);

    mutable QMutex m_mutex;
    // type -> (configuration key, stored record)
    QMap<PasswordType, QPair<QString, QString>> m_passwords;
};
