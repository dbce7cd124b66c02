#pragma once

#include <QByteArray>
#include <QString>

// Controller firmware images ("*.hnfmw"): a 256-byte header enciphered with AES-256-CBC, then the
// body that the bootloader protocol sends as it is. Deciphered, the header starts with the CRC-32
// (little-endian) of the header with those four bytes zero, and holds the board identifier, a
// zero-ended ASCII text, from byte 50 on. Both programs (the firmware upload dialog of kestrin and
// hnuploader) check images with these functions.
//
// The header check is a validation against damaged or foreign files, not a proof of origin: the
// controller's bootloader decides whether it takes an image.

// Environment variables that replace the header's key (exactly 32 bytes) and initialisation vector
// (exactly 16 bytes). Unset or empty, the built-in values apply, with which the images in
// circulation are made; a value of the wrong length is ignored with a warning. Never log them.
inline constexpr const char *firmwareKeyVariable = "KESTRIN_FIRMWARE_KEY";
inline constexpr const char *firmwareIvVariable = "KESTRIN_FIRMWARE_IV";

// The key and initialisation vector in force (the settings above, or the built-in values).
QByteArray firmwareHeaderKey();
QByteArray firmwareHeaderIv();

// Deciphers (or, for the tool that makes images, enciphers) the first 256 bytes in place with
// the key and initialisation vector in force, a fresh copy of the vector each time. The body is
// not touched. False, and the image unchanged, when it is shorter than its header.
bool decipherFirmwareHeader(QByteArray &image);
bool encipherFirmwareHeader(QByteArray &image);

// True when the deciphered header's CRC word matches the header (false for a short image).
bool firmwareHeaderCrcMatches(const QByteArray &image);

// The board identifier of a deciphered header: the bytes from 50 up to the first zero byte, which
// must lie within the header. A null text when there is no zero byte there or the image is short.
QString firmwareBoardId(const QByteArray &image);

// The controller kind an image's board identifier is made for (compared in lower case):
// "zerbin-ip-kv2" 0, "zerbin-ip-wv2" 1, "zerbin-ip-rv2" 2, "zerbin-ip-rio" 3, "zerbin-ip-t" 4,
// "zerbin-ip-wx2" 5; -1 for any other text.
int firmwareKindFromBoardId(const QString &boardId);

// The model name the uploader shows for a controller kind ("Zerbin/IP-K" ...), or
// "unknown (<kind>)".
QString firmwareModelName(int kind);

// What a firmware file's check found.
enum class FirmwareCheck {
    Accepted,     // header deciphered, CRC matches, board known
    Corrupted,    // shorter than its header, or the CRC does not match
    Unrecognised, // the board identifier is not one of the known ones
};

// Deciphers the header of a whole file's bytes in place and checks it. On Accepted, *kind (when
// given) is the board's controller kind. The CRC word is left as the file had it.
FirmwareCheck checkFirmwareImage(QByteArray &image, int *kind = nullptr);
