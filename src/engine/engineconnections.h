#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// One row of the engine's connection table: who is wired to whom, how, and whether it took.
struct EngineConnectionRow
{
    enum class Kind {
        Unique, // automatic, never made twice for the same pair
        Auto,   // automatic
        Direct, // runs in the emitter's thread
    };
    enum class Outcome {
        Made,
        // The sender or the receiver is not part of this engine (an engine built without its
        // machine model or without the script-connection controller).
        Absent,
        // The signal or the target could not be found or does not fit: logged as a warning.
        Failed,
    };

    QString sender;
    QByteArray signal; // as written in the table (name, or name with argument list)
    QString receiver;
    QByteArray target;
    Kind kind = Kind::Auto;
    bool toSignal = false; // signal-to-signal relay
    bool byPointer = false;
    Outcome outcome = Outcome::Failed;
    QString problem;
    // Resolved at connection time (normalised signatures; empty when not found).
    QByteArray signalSignature;
    QByteArray targetSignature;
    const QObject *senderObject = nullptr;
    const QObject *receiverObject = nullptr;

    // "Sender::signal -> Receiver::target" for messages.
    QString text() const;
};
