#include "config/configfile.h"
#include "config/configlist.h"

#include "base/boundedfile.h"
#include "config/configlog.h"
#include "config/textexception.h"
#include "config/xmldepth.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <mbedtls/aes.h>

#include <vector>

namespace {

// Default key of enciphered sections; files of every installation that keeps the default
// share it, so it must not change.
const char defaultConfigCipherKey[] = "Tk3!Wm9)Qz7@Nv2^Lp6&Hr8*Jd4$Gx1#";

struct LegacyValue
{
    const char *from;
    const char *to;
};

struct LegacyConfigRename
{
    const char *oldKey;
    const char *newKey;
    std::vector<LegacyValue> values;
};

const std::vector<LegacyConfigRename> &legacyConfigRenames()
{
    static const std::vector<LegacyConfigRename> table = {
            {"arcOk", "THCTorchOnMode", {{"false", "off"}, {"true", "digital"}}},
            {"THCArcOn", "THCTorchOnDigital", {}},
    };
    return table;
}

const LegacyConfigRename *findLegacy(const QString &elementName)
{
    for (const LegacyConfigRename &r : legacyConfigRenames()) {
        if (elementName == QLatin1String(r.oldKey))
            return &r;
    }
    return nullptr;
}

void checkKey(const QByteArray &key, const QString &signature)
{
    if (key.size() != 32)
        throw TextException(signature + QStringLiteral(": AES key length != 32"));
}

class AesContext
{
public:
    AesContext() { mbedtls_aes_init(&ctx); }
    ~AesContext() { mbedtls_aes_free(&ctx); }
    AesContext(const AesContext &) = delete;
    AesContext &operator=(const AesContext &) = delete;
    mbedtls_aes_context ctx;
};

bool readsBack(const QString &xml)
{
    // No XML document holds a NUL character: a file written with one would not load again.
    if (xml.contains(QChar(0)))
        return false;
    QDomDocument doc;
    return doc.setContent(xml, false) && !doc.documentElement().isNull();
}

const QString encryptedAttribute = QStringLiteral("encrypted");
const QString trueText = QStringLiteral("true");

} // namespace

QByteArray configCipherKey()
{
    const QByteArray configured = qgetenv(configCipherKeyVariable);
    if (!configured.isEmpty())
        return configured;
    return QByteArray(defaultConfigCipherKey, int(sizeof(defaultConfigCipherKey)) - 1);
}

QByteArray aesEncrypt(const QByteArray &plaintext, const QByteArray &key)
{
    checkKey(key, KESTRIN_SIG);
    QByteArray input = plaintext;
    const int rest = input.size() % 16;
    if (rest != 0)
        input.append(QByteArray(16 - rest, '\0'));

    AesContext aes;
    if (mbedtls_aes_setkey_enc(&aes.ctx, reinterpret_cast<const unsigned char *>(key.constData()), 256) != 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't set key"));
    unsigned char iv[16] = {};
    QByteArray out(input.size(), '\0');
    if (mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_ENCRYPT, size_t(input.size()), iv,
                              reinterpret_cast<const unsigned char *>(input.constData()),
                              reinterpret_cast<unsigned char *>(out.data()))
        != 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": encryption failed"));
    return out;
}

QByteArray aesDecrypt(const QByteArray &ciphertext, const QByteArray &key)
{
    checkKey(key, KESTRIN_SIG);
    if (ciphertext.size() % 16 != 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": ciphertext length is not a multiple of 16"));

    AesContext aes;
    if (mbedtls_aes_setkey_dec(&aes.ctx, reinterpret_cast<const unsigned char *>(key.constData()), 256) != 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't set key"));
    unsigned char iv[16] = {};
    QByteArray out(ciphertext.size(), '\0');
    if (!ciphertext.isEmpty()
        && mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_DECRYPT, size_t(ciphertext.size()), iv,
                                 reinterpret_cast<const unsigned char *>(ciphertext.constData()),
                                 reinterpret_cast<unsigned char *>(out.data()))
                   != 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": decryption failed"));
    return out;
}

QString encipherConfigSection(const QString &xml, const QByteArray &key)
{
    const QByteArray plain = xml.toUtf8().toBase64();
    return QString::fromLatin1(aesEncrypt(plain, key).toBase64());
}

QString decipherConfigSection(const QString &text, const QByteArray &key)
{
    QByteArray plain;
    try {
        plain = aesDecrypt(QByteArray::fromBase64(text.toUtf8()), key);
    } catch (const TextException &) {
        return QString();
    }
    // The plaintext is Base64 text, which never holds a zero byte: every trailing zero is padding.
    int end = plain.size();
    while (end > 0 && plain.at(end - 1) == '\0')
        --end;
    plain.truncate(end);
    return QString::fromUtf8(QByteArray::fromBase64(plain));
}

QString renameLegacyKey(const QString &elementName)
{
    const LegacyConfigRename *r = findLegacy(elementName);
    return r ? QString::fromLatin1(r->newKey) : elementName;
}

QString renameLegacyValue(const QString &elementName, const QString &text)
{
    const LegacyConfigRename *r = findLegacy(elementName);
    if (!r)
        return text;
    for (const LegacyValue &v : r->values) {
        if (text == QLatin1String(v.from))
            return QString::fromLatin1(v.to);
    }
    return text;
}

// Depth-first walk without recursion, driven by the nodes' write cursors. A node with a value
// is written as that value only; a flagged child is written as one enciphered text (its own
// subtree serialised as a tree of its own, so flags nested inside are enciphered again).
QString ConfigList::toXml(QString *error)
{
    try {
        return serialise();
    } catch (const TextException &e) {
        if (error)
            *error = e.text();
        return QString();
    }
}

QString ConfigList::serialise()
{
    resetCursors();
    QDomDocument doc;
    QDomElement rootElement = doc.createElement(m_name);

    struct Frame
    {
        ConfigList *node;
        QDomElement element;
    };
    std::vector<Frame> stack;
    stack.push_back({this, rootElement});

    auto leave = [&stack]() {
        stack.pop_back();
        if (!stack.empty())
            stack.back().node->advanceCursor();
    };

    while (!stack.empty()) {
        ConfigList *node = stack.back().node;
        QDomElement element = stack.back().element;
        if (node->hasValue()) {
            element.appendChild(doc.createTextNode(node->m_value));
            leave();
        } else if (node->m_cursor < node->childCount()) {
            ConfigList *child = node->getChild(node->m_cursor);
            QDomElement childElement = doc.createElement(child->m_name);
            element.appendChild(childElement);
            if (child->m_encrypted) {
                childElement.setAttribute(encryptedAttribute, trueText);
                const QString sectionXml = child->serialise();
                if (!readsBack(sectionXml))
                    throw TextException(KESTRIN_SIG + QStringLiteral(": section ") + child->m_name
                                        + QStringLiteral(" would not read back"));
                childElement.appendChild(doc.createTextNode(encipherConfigSection(sectionXml, configCipherKey())));
                node->advanceCursor();
            } else {
                stack.push_back({child, childElement});
            }
        } else {
            leave();
        }
    }

    doc.appendChild(rootElement);
    return doc.toString(1);
}

bool ConfigList::write(const QString &filePath)
{
    QString error;
    const QString xml = toXml(&error);
    if (xml.isNull()) {
        qCCritical(lcConfig).noquote() << "Can't serialise configuration:" << error;
        return false;
    }
    // A node name that is no XML name would give a file that no longer loads; keep the old one.
    if (!readsBack(xml)) {
        qCCritical(lcConfig).noquote() << "Configuration would not read back, not saved:" << filePath;
        return false;
    }
    const QByteArray bytes = xml.toUtf8();

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCCritical(lcConfig).noquote() << "Can't open XML configuration file for writing:" << filePath
                                       << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        qCCritical(lcConfig).noquote() << "Can't write XML configuration file:" << filePath << file.errorString();
        file.cancelWriting();
        return false;
    }
    // A failed commit leaves the old file in place; the caller must know the save did not happen.
    if (!file.commit()) {
        qCCritical(lcConfig).noquote() << "Can't commit XML configuration file:" << filePath << file.errorString();
        return false;
    }
    return true;
}

// An empty, unreadable or unparseable file is a failed read: the caller must not go on as if
// the profile held no settings, or a later save would replace a damaged profile with defaults.
bool ConfigList::read(const QString &filePath, QString *refusal)
{
    clearChildren();
    if (refusal)
        refusal->clear();

    // Only a regular file of a bounded size: a gigabyte of comment or of zero bytes would keep
    // the reading thread and the waiting engine busy for minutes.
    const boundedfile::Result file = boundedfile::read(filePath, boundedfile::kMaxConfigFileBytes);
    switch (file.status) {
    case boundedfile::Status::Ok:
        break;
    case boundedfile::Status::Missing:
    case boundedfile::Status::OpenFailed:
        qCCritical(lcConfig, "Can't open XML configuration file!");
        return false;
    case boundedfile::Status::ReadFailed:
        qCCritical(lcConfig).noquote() << "Can't read XML configuration file:" << filePath << file.error;
        return false;
    default: {
        const QString reason = boundedfile::reasonText(file, boundedfile::kMaxConfigFileBytes);
        qCCritical(lcConfig).noquote() << "XML configuration file" << filePath << "refused:" << reason;
        if (refusal)
            *refusal = QDir::toNativeSeparators(filePath) + QStringLiteral(": ") + reason;
        return false;
    }
    }
    const QByteArray &bytes = file.bytes;

    // No XML document holds a NUL byte; the parser lets some through into the values, which a
    // save would then write into a file that no longer loads.
    if (bytes.contains('\0')) {
        const QString reason = QStringLiteral("the file holds a NUL byte");
        qCWarning(lcConfig).noquote() << "XML configuration file" << filePath << "refused:" << reason;
        if (refusal)
            *refusal = QDir::toNativeSeparators(filePath) + QStringLiteral(": ") + reason;
        return false;
    }

    // Refused before the DOM parser and the node loader, which both recurse per level.
    const QString nesting = xmlNestingError(bytes);
    if (!nesting.isEmpty()) {
        qCWarning(lcConfig).noquote() << "XML configuration file" << filePath << "refused:" << nesting;
        return false;
    }

    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    const bool parsed = doc.setContent(QString::fromUtf8(bytes), false, &error, &line, &column);
    if (!parsed || doc.childNodes().size() == 0 || doc.documentElement().isNull()) {
        qCWarning(lcConfig, "doc.childNodes().size() == 0");
        if (!parsed && !bytes.isEmpty())
            qCWarning(lcConfig).noquote() << "XML configuration file" << filePath << "does not parse at line" << line
                                          << "column" << column << ":" << error;
        return false;
    }

    if (!loadNode(doc.documentElement(), QString(), true, 1)) {
        clearChildren();
        qCWarning(lcConfig).noquote() << "XML configuration file" << filePath << "refused:"
                                      << QStringLiteral("XML nested deeper than %1 levels").arg(kMaxXmlDepth);
        return false;
    }
    return true;
}

bool ConfigList::loadNode(const QDomNode &node, const QString &enclosingName, bool isRoot, int depth)
{
    if (node.isText()) { // character data, CDATA included; the last text child wins
        m_value = renameLegacyValue(enclosingName, node.nodeValue());
        return true;
    }
    if (!node.isElement())
        return true; // comments and processing instructions carry no configuration

    QDomElement element = node.toElement();
    QDomDocument deciphered;
    if (element.attribute(encryptedAttribute) == trueText) {
        const QString xml = decipherConfigSection(element.text(), configCipherKey());
        if (xml.isEmpty())
            return true; // a section that does not decipher is skipped, the rest loads
        // The section's own levels count on top of the levels around it.
        if (!xmlNestingError(xml.toUtf8(), kMaxXmlDepth - depth + 1).isEmpty())
            return false;
        if (!deciphered.setContent(xml, false) || deciphered.documentElement().isNull())
            return true; // nor one that does not decipher into XML
        element = deciphered.documentElement();
    }
    if (depth > kMaxXmlDepth)
        return false;

    ConfigList *target = this;
    if (!isRoot) {
        target = new ConfigList(renameLegacyKey(element.tagName()), QString());
        addChild(target);
    }
    const QString name = element.tagName();
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!target->loadNode(child, name, false, depth + 1))
            return false;
    }
    return true;
}
