#pragma once
// What the fuzz targets share: a Qt application object, a quiet log, input framing and loopback
// sockets. Every target is built with libFuzzer and the address and undefined-behaviour
// sanitizers; a fault the sanitizers do not see is reported through fuzzCheck.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Creates the QCoreApplication once and silences the log (a fatal message still aborts), so a run
// spends its time on parsing rather than on printing. Call it first in LLVMFuzzerTestOneInput.
void initQt();

// Template path for QTemporaryDir: in memory (/dev/shm) where possible, since the readers under
// test save files with fsync and a disk would slow every run down to a crawl.
QString scratchTemplate();

// Fails the run (abort, so libFuzzer saves the input) when the condition does not hold.
void check(bool condition, const char *what);

// Splits an input into records: each is a 2-byte little-endian length and that many bytes; the
// last record takes what is left when its length runs past the end. Seeds are written in this
// form, so mutations keep the record borders most of the time.
QList<QByteArray> splitRecords(const uint8_t *data, size_t size);

// A socket bound to 127.0.0.1 on a free port; null when no port could be had.
QUdpSocket *bindLoopback(QObject *parent = nullptr);

// Discards every datagram waiting on the socket.
void drain(QUdpSocket &socket);

// Waits (bounded) until the socket has a datagram: loopback delivery is immediate on Linux, the
// wait only covers a scheduler hiccup.
bool waitDatagram(QUdpSocket &socket, int timeoutMs = 200);

} // namespace fuzz
