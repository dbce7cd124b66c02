#pragma once

#include <QByteArray>
#include <QString>

// Helpers of the configuration file form (ConfigList::read and ConfigList::write).

// Environment variable that replaces the key of enciphered configuration sections. It must
// hold exactly 32 bytes; when it is unset or empty the built-in default key is used, so files
// written with either key setting load as long as both sides use the same key.
inline constexpr const char *configCipherKeyVariable = "KESTRIN_CONFIG_KEY";

// The AES-256 key of enciphered sections (the setting above, or the default). Never log it.
QByteArray configCipherKey();

// AES-256-CBC with a zero initialisation vector. aesEncrypt pads the plaintext with zero bytes
// to a multiple of 16; aesDecrypt returns as many bytes as it is given. Both throw
// TextException ("... AES key length != 32") for a key that is not 32 bytes long; aesDecrypt
// also throws for a ciphertext that is not a whole number of blocks.
QByteArray aesEncrypt(const QByteArray &plaintext, const QByteArray &key);
QByteArray aesDecrypt(const QByteArray &ciphertext, const QByteArray &key);

// Enciphered section text: Base64 of AES(Base64 of the section's UTF-8 XML text).
QString encipherConfigSection(const QString &xml, const QByteArray &key);
// The section's XML text, or a null string when it cannot be deciphered.
QString decipherConfigSection(const QString &text, const QByteArray &key);

// Keys of older profile files and what they are loaded as ("arcOk" -> "THCTorchOnMode",
// "THCArcOn" -> "THCTorchOnDigital"). Both return their input unchanged when there is no
// mapping. Matching is exact and case-sensitive on the element name as written in the file.
QString renameLegacyKey(const QString &elementName);
QString renameLegacyValue(const QString &elementName, const QString &text);
