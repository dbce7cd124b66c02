#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QVector>
#include <cstdint>

// A small controller written from the record tables: it walks each request payload by the
// request lengths, records the opcodes and trajectory points it received, and answers the polls
// with reply records. Used as the responder of a FakeController; thread-safe.
class ControllerModel
{
public:
    struct Point
    {
        int32_t line;
        uint8_t kind;
        uint8_t value;
        uint16_t aux;
        double coords[12];
    };

    // A module as the controller reports it: its kind, index, IO ports and motion kits.
    struct PortSpec
    {
        int portType = 0; // 0 digital, 1 analog, ...
        int portDir = 0;  // 0 input, 1 output
        int pins = 0;
    };
    struct ModuleSpec
    {
        int type = 1;
        int index = 0;
        QList<PortSpec> ports;
        int kits = 0;
    };

    // Length of the request record at p (at most left bytes), 0 when unknown or cut.
    static int requestLength(const char *p, int left);

    QByteArray respond(const QByteArray &request);

    // Settings of the replies.
    void setMotionKits(int kits);
    void setFreePlaces(int places); // reported in every type 3 record; -1 stops reporting, other
                                    // negative values are sent as a faulty controller would
    void setCtrlState(int state);
    void setEmergency(int code);
    void setModules(int modules);                  // answers request 15 with that many type 4 records
    void setExtraReply(const QByteArray &records); // appended to the next reply once
    // How executed sync points are reported: each in the next buffer state (Report), kept back
    // until the mode returns to Report (Hold), or never (Drop, a report the link never sees).
    enum class SyncReports { Report, Hold, Drop };
    void setSyncReports(SyncReports mode);
    // Replaces setModules: request 15 reports these modules (type 4 records) and request 14 the
    // ports of the module it names (type 5 records). The descriptor reply (87) carries the
    // module count given here, -1 meaning the length of the list.
    void setModuleList(const QList<ModuleSpec> &modules, int reportedCount = -1);
    // The backlash-compensation flag of the descriptor's features (set by default).
    void setBacklashSupported(bool supported);
    // Ports of the modules are not reported at all while set (a controller that stalls).
    void setPortsSilent(bool silent);
    // The controller-run functions' outcomes: the next probing poll (27) is answered with a
    // probing result record (type 9: kind, then the positions), the next parallel-move update
    // (40) of the axis with a success record (type 16). Each is sent once.
    void setProbingOutcome(int kind, const QVector<double> &positions);
    void setParallelMoveDone(int axis);
    // A type 8 record with the values of one port's pins.
    static QByteArray ioValuesRecord(int moduleType, int moduleIndex, int portType, int portDir,
                                     const QList<uint32_t> &values);

    // What arrived.
    QList<QList<int>> opcodeLog() const; // per request, the opcodes in order
    QList<Point> points() const;
    int requests() const;
    bool malformedSeen() const;
    void clear();

private:
    mutable QMutex m_mutex;
    int m_kits = 1;
    int m_freePlaces = -1;
    int m_ctrlState = 3;
    int m_emergency = 1;
    int m_modules = 0;
    int m_syncToReport = 0;
    SyncReports m_syncReports = SyncReports::Report;
    QByteArray m_extra;
    bool m_useModuleList = false;
    QList<ModuleSpec> m_moduleList;
    int m_reportedModules = 0;
    bool m_portsSilent = false;
    bool m_backlash = true;
    QList<QList<int>> m_log;
    QList<Point> m_points;
    bool m_malformed = false;
    int m_probeKind = 0; // 0: nothing to report
    QVector<double> m_probePositions;
    int m_parallelDoneAxis = -1;
};
