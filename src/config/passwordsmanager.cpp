/*
 * Derives, checks and stores the password records of the guarded areas. A new password goes
 * through hashPassword(), which turns it into a salted text record; a check copies the stored
 * record, parses it and derives the candidate's key with the record's own salt and iteration
 * count. getConfig() and setConfig() carry the records to and from a configuration node, and clear
 * values are hashed on the way in. m_mutex guards the map of records, and the slow derivations are
 * done while it is not held.
 */
#include "config/passwordsmanager.h"
#include "config/configlog.h"

#include "config/configlist.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringList>

#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

namespace {

// Doubles as the format mark: parseRecord() takes a text for a record only when its first field
// equals this.
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Used for new records only. A stored record carries its own count, so changing this leaves
// existing ones verifiable.
constexpr unsigned int kIterations = 100000;
// Must stay a multiple of four, because hashPassword() fills the salt in whole 32-bit words, four
// of them here.
constexpr int kSaltBytes = 16;
// Also the exact length parseRecord() demands of a stored key, so a change here makes existing
// records unrecognised.
constexpr int kKeyBytes = 32;
// Upper bound on the iteration count accepted from a file, so a crafted section cannot
// stall the engine's thread for minutes.
constexpr unsigned int kMaxIterations = 10000000;

// Returns an empty array on failure; a derived key has kKeyBytes bytes, so callers can tell the
// two apart by size.
QByteArray deriveKey(const QByteArray &password, const QByteArray &salt, unsigned int iterations)
{
    QByteArray out(kKeyBytes, '\0');
    mbedtls_md_context_t ctx;
    mbedtls_md_init(&ctx);
    const mbedtls_md_info_t *info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    // The 1 sets the context up for HMAC, which PBKDF2 runs on. The -1 marks a missing digest as a
    // failure, so the derivation is skipped.
    int rc = info ? mbedtls_md_setup(&ctx, info, 1) : -1;
    if (rc == 0)
        rc = mbedtls_pkcs5_pbkdf2_hmac(
                &ctx, reinterpret_cast<const unsigned char *>(password.constData()),
                static_cast<size_t>(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                static_cast<size_t>(salt.size()), iterations, kKeyBytes, reinterpret_cast<unsigned char *>(out.data()));
    // Reached on failure too; the init call above makes it valid to free a context whose setup did
    // not succeed.
    mbedtls_md_free(&ctx);
    if (rc != 0)
        return QByteArray();
    return out;
}

// Equal-length comparison whose time does not depend on where the bytes differ.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects differing bits with OR, so a later equal pair cannot clear an earlier difference:
    // 0x41 against 0x43 leaves 0x02. volatile keeps the compiler from cutting the loop short.
    volatile unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff = diff | static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

struct HashRecord
{
    unsigned int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Writes to the record only after every check has passed; on false it is left as it was.
bool parseRecord(const QString &stored, HashRecord *record)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 text contains no '$', so a well-formed record splits into exactly four fields.
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    const uint iterations = parts.at(1).toUInt(&ok);
    if (!ok || iterations == 0 || iterations > kMaxIterations)
        return false;
    // Without the abort flag, invalid characters would be skipped and a damaged field could still
    // decode.
    const auto opts = QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), opts);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), opts);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return false;
    record->iterations = iterations;
    record->salt = salt.decoded;
    record->key = key.decoded;
    return true;
}

// A value read from a file: a hash record stays as it is, anything else is a clear password
// of an older file and is hashed now.
QString storedFormOf(const QString &fileValue)
{
    if (fileValue.isEmpty() || PasswordsManager::isHashRecord(fileValue))
        return fileValue;
    return PasswordsManager::hashPassword(fileValue);
}

} // namespace

PasswordsManager::PasswordsManager(QObject *parent) : QObjectConf(parent)
{
    // Lets the type travel as an argument of queued signals between threads.
    qRegisterMetaType<PasswordType>("PasswordType");
    setObjectName(QStringLiteral("PasswordsManager"));
    // getConfig() and setConfig() find their section by this name, so it has to be set before
    // either runs.
    PasswordsManager::setDefaultConfigName();
    connect(this, &PasswordsManager::setPassword_SIG, this, &PasswordsManager::setPassword_SLOT);
    setDefaults();
}

PasswordsManager::~PasswordsManager()
{
    qCDebug(lcConfig) << "~~" << objectName();
}

void PasswordsManager::setDefaultConfigName()
{
    m_configName = QStringLiteral("PasswordsManager");
}

void PasswordsManager::setDefaults()
{
    QMutexLocker lock(&m_mutex);
    m_passwords.clear();
    // These texts are the element names in the saved section; a renamed one would no longer find
    // its stored password.
    m_passwords.insert(PASSWORD_CONFIGURATION, qMakePair(QStringLiteral("configuration"), QString()));
    m_passwords.insert(PASSWORD_GUI_EDITOR, qMakePair(QStringLiteral("guiEditor"), QString()));
}

QString PasswordsManager::hashPassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, '\0');
    // The two pointers span the salt's own buffer as 32-bit words, filled from the system's
    // generator. With a fresh salt each time, hashing one password twice gives two different
    // records.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + salt.size()));
    const QByteArray key = deriveKey(password.toUtf8(), salt, kIterations);
    if (key.isEmpty()) {
        qCCritical(lcConfig) << "password key derivation failed";
        return QString();
    }
    // With a 16-byte salt and a 32-byte key the Base64 fields have 24 and 44 characters, so a
    // record is 13+1+6+1+24+1+44 = 90 characters long.
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool PasswordsManager::isHashRecord(const QString &stored)
{
    HashRecord record;
    return parseRecord(stored, &record);
}

bool PasswordsManager::verifyHashedPassword(const QString &stored, const QString &candidate)
{
    return matches(stored, candidate);
}

bool PasswordsManager::matches(const QString &stored, const QString &candidate)
{
    if (stored.isEmpty())
        return candidate.isEmpty();
    HashRecord record;
    // Text that is no valid record matches nothing, not even an identical candidate: clear values
    // are not compared here.
    if (!parseRecord(stored, &record))
        return false;
    const QByteArray key = deriveKey(candidate.toUtf8(), record.salt, record.iterations);
    if (key.size() != record.key.size())
        return false;
    return constantTimeEqual(key, record.key);
}

bool PasswordsManager::hasPassword(PasswordType type) const
{
    QMutexLocker lock(&m_mutex);
    // value() gives an empty pair for an unknown type and does not insert it.
    return !m_passwords.value(type).second.isEmpty();
}

bool PasswordsManager::verifyPassword(PasswordType type, const QString &candidate) const
{
    QString stored;
    {
        QMutexLocker lock(&m_mutex);
        stored = m_passwords.value(type).second;
    }
    // The slow derivation runs outside the lock, so a check in the interface thread never
    // holds up the engine's thread.
    return matches(stored, candidate);
}

void PasswordsManager::setPassword_SLOT(PasswordType type, QString value)
{
    const QString stored = hashPassword(value);
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_passwords.find(type);
        if (it == m_passwords.end())
            m_passwords.insert(type, qMakePair(QString(), stored));
        else
            it->second = stored;
    }
    // Sent after the lock is released: a directly connected slot may call hasPassword(), which
    // takes the same non-recursive mutex.
    Q_EMIT passwordChanged_SIG(type);
}

ConfigList *PasswordsManager::getConfig()
{
    // Newly allocated on each call; the manager keeps no pointer to it.
    auto *node = new ConfigList(m_configName, QString());
    node->setEncrypted(true);
    QMutexLocker lock(&m_mutex);
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it) {
        // A type set without a key of its own has no element name to be saved under; writing
        // it would make the file unreadable.
        if (!it->first.isEmpty())
            node->addChild(new ConfigList(it->first, it->second));
    }
    return node;
}

// A null config or a missing section changes nothing and emits nothing. An area whose element is
// missing from the section keeps its current password.
void PasswordsManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    // Hash legacy clear values before taking the lock: the derivation is slow.
    QList<QPair<PasswordType, QString>> found;
    int total = 0;
    {
        QMutexLocker lock(&m_mutex);
        total = m_passwords.size();
        for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it) {
            if (it->first.isEmpty())
                continue;
            if (ConfigList *child = node->findChild(it->first))
                found.append(qMakePair(it.key(), child->getValue()));
        }
    }
    for (auto &entry : found)
        entry.second = storedFormOf(entry.second);
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &entry : found) {
            // Looked up again because the lock was released during the hashing and the map may
            // have changed; a type that has gone is not put back.
            auto it = m_passwords.find(entry.first);
            if (it != m_passwords.end())
                it->second = entry.second;
        }
    }
    // With the two default areas and a section that holds only "guiEditor", this reports 2 and 1.
    Q_EMIT passwordsRead_SIG(total, found.size());
}
