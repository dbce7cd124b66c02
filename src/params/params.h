#pragma once

#include "base/gcode.h"
#include "base/paramstypes.h"
#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "params/param.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class AxisFacts;
class QTimer;

// True for the motion-group kinds G0, G1, G2, G3, G80, G81, G82 and G83.
bool isMotionGroupCode(GCode kind);

// The store of numbered machine parameters (0..19999): modal G-code state, work offsets, home
// positions, tool table, probe results, machine position, debug points and user variables.
//
// One recursive mutex guards the table and every parameter in it; every public operation holds
// it for its whole run. Signals are sent after it is released: each operation queues its
// announcements in order, and the outermost holder sends them once it has unlocked, so a
// receiver connected directly from another thread never waits for a lock its sender holds, and
// receivers in the same thread may still call back in. Receivers in other threads get copies
// through queued signals. Writes are not change-detected: every write attempt announces the
// state afterwards.
class Params : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr int kMaxParamNr = 19999;
    static constexpr int kRelayAxes = 12;
    static constexpr int kRelayPeriodMs = 50;

    Params();
    // A working copy: independent parameters with the same attributes and values, the same
    // device facade and configuration name; no offset names and no relay to the screens.
    Params(const Params &other);
    ~Params() override;
    Params &operator=(const Params &) = delete;

    // Replaces the whole table by copies of the other store's parameters (no-op for itself).
    void copyValues(const Params &other);
    void setDeviceDelegat(AxisFacts *deviceDelegat);

    // ---- lookup and the general write
    Param getParam(int nr) const;
    double getParamValue(int nr) const;
    bool checkMinMax(int nr, double x) const;
    bool setParam(int nr, double x);
    void addNewParam(int nr);
    void registerParam(const QSharedPointer<Param> &p);
    void registerParams(const QList<QSharedPointer<Param>> &list);
    void connectParam(const QSharedPointer<Param> &p);
    void connectAllParams();

    // ---- number map
    void registerAllParams();
    void markSavedParams();
    void resetDbgPt();
    QList<int> getParamNumbers() const;
    Param *getParamObject(int nr) const;
    QMap<int, double> getChangedParams(const Params &other) const;
    bool isParamZero(int nr) const;

    // ---- configuration (node "params")
    void setDefaultConfigName() override;
    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *root) override;
    ConfigList *getSavedParamsConfig() const;

    // ---- axis facts through the device facade
    int getAxesCount() const;
    int getAxisDispRotAxis(int axis) const;
    bool isAxisEnabled(int axis) const;
    bool isAxisRotary(int axis) const;
    bool isAxisShortestWay(int axis) const;

    // ---- positions
    Vector6 refToProg(const Vector6 &ref) const;
    double refToProgAxis(int axis, double x) const;
    Vector6 progToRef(const Vector6 &prog) const;
    double progToRefAxis(int axis, double x) const;
    double toCurrentUnits(double x) const;
    void emitDispPositions();
    void emitProgPositions();

    Vector6 getRefPosition() const;
    void setRefPosition(const Vector6 &ref);
    Vector6 getProgPosition() const;
    double getProgPositionAxis(int axis) const;
    Vector6 getTotalOffset() const;
    double getAxisOffset(int axis) const;
    DispPosType getDispPosType() const;
    bool isDispPosProg() const;
    bool isDispPosRef() const;
    void setDispPosType(bool program);
    Vector6 getDispPosition() const;
    double getDispPositionAxis(int axis) const;
    // The program position (in the current units, as the relay to the screens carries it) and the
    // displayed position of the machine standing at `ref` (native units, radians on an angular
    // axis), with the offsets, units and display type in force. The screens derive both from the
    // machine position they show beside them, so that the columns show one moment.
    Vector6 progPositionForScreens(const Vector6 &ref) const;
    Vector6 dispPositionAt(const Vector6 &ref) const;

    // ---- coordinate systems
    int getWorkOffsetNr() const;
    int getWorkOffsetIndex() const { return getWorkOffsetNr(); }
    Vector6 getOffsetBase(int n, bool *ok = nullptr) const;
    Vector6 getWorkOffset() const;
    double getWorkOffsetAxis(int axis) const;
    bool setOffsetBase(int n, const Vector6 &offset);
    bool setCurrentWorkOffsetBase(const Vector6 &offset);
    bool setWorkOffsetNr(int n);
    QString getOffsetName(int n) const;
    void setOffsetName(int n, const QString &name);
    double getWorkOffsetNeededToReceiveProgPos(int axis, double progValue, bool inProgramUnits) const;

    // ---- G92, G28, G30
    bool isG92Active() const;
    Vector6 getG92Offset() const;
    Vector6 getActiveG92Offset() const;
    void setG92Active(bool active);
    void setG92Offset(const Vector6 &offset);
    Vector6 getG28HomePos() const;
    Vector6 getG30HomePos() const;
    void setG28HomePos(const Vector6 &pos);
    void setG30HomePos(const Vector6 &pos);

    // ---- tool table (tools 0..255; tool t at 6010 + 8 t; tool 0 is the empty placeholder)
    int getToolCount() const { return m_toolCount; }
    int getSelectedToolNr() const;
    int getSpindleToolNr() const;
    int getToolNrOffset() const;
    double getToolDiameter(int t, bool *ok = nullptr) const;
    double getToolDiameterWear(int t, bool *ok = nullptr) const;
    double getToolAxisOffset(int axis, int t, bool *ok = nullptr) const;
    double getToolAxisWearOffset(int axis, int t, bool *ok = nullptr) const;
    Vector6 getToolOffset(int t = -1, bool *ok = nullptr) const;
    Vector6 getToolWearOffset(int t = -1, bool *ok = nullptr) const;
    double getCurrentToolOffsetAxis(int i) const;
    double getCurrentToolWearAxis(int axis) const;
    double getCurrentToolDiameter() const;
    double getCurrentToolDiameterWear() const;
    bool setToolDiameter(int t, double v);
    bool setToolDiameterWear(int t, double v);
    bool setToolAxisOffset(int axis, int t, double v);
    bool setToolAxisWearOffset(int axis, int t, double v);
    bool setToolOffset(const Vector6 &o, int t = -1);
    bool setToolWearOffset(const Vector6 &w, int t = -1);
    double getWearOffsetLimit() const;

    // ---- modal state and machine values
    void setMotionMode(GCode kind);
    Plane getPlane() const;
    void setPlane(Plane plane);
    MoveType getDistanceMode() const;
    void setDistanceMode(int mode);
    UnitType getUnits() const;
    void setUnits(UnitType units);
    UnitType getNativeUnits() const;
    void setNativeUnits(UnitType units, bool resetWear);
    CannedCycleReturn getCannedCycleReturnMode() const;
    void setCannedCycleReturnMode(int mode);
    IJKMode getIjkMode() const;
    void setIjkMode(bool absolute);
    bool isFro100() const;
    void setFro100(bool on);
    XAxisMode getXAxisMode() const;
    void setXAxisMode(int mode);
    double getPrecision() const;
    void setPrecision(double v);
    double getFeedrate() const;
    double getSpindleSpeed() const;
    float getJogVelPerc() const;
    void setJogVelPerc(float v);
    double getJogVelLim() const;
    void setJogVelLim(double v);
    LaserMode getLaserMode() const;
    void setLaserMode(LaserMode mode);
    double getLaserManualOut() const;
    void setLaserManualOut(double v);
    double getPathOptXYZMaxDeviation() const;
    bool setPathOptXYZMaxDeviation(double v);
    double getPathOptABCMaxDeviation() const;
    bool setPathOptABCMaxDeviation(double v);
    bool isMakeSegDbgFile() const;
    void setMakeSegDbgFile(bool on);

    // ---- canned cycles
    double getCannedCycleRPlane() const;
    void setCannedCycleRPlane(double v);
    double getCannedCyclePos() const;
    void setCannedCyclePos(double v);
    double getCannedCycleWaitTime() const;
    void setCannedCycleWaitTime(double v);
    double getCannedCyclePeck() const;
    void setCannedCyclePeck(double v);
    double getCannedCyclePeckTolerance() const;
    bool setCannedCyclePeckTolerance(double v);
    double getCannedCycleInitPlane() const;
    void setCannedCycleInitPlane(double v);

    // ---- G68 rotation
    bool isG68Active() const;
    void setG68Active(bool active);
    Vector3 getG68Center() const;
    void setG68Center(const Vector3 &c);
    double getG68Angle() const;
    void setG68Angle(double degrees);
    Plane getG68Plane() const;
    void setG68Plane(Plane plane);

    // ---- probing
    Vector6 getProbeProgPos() const;
    void setProbeProgPos(const Vector6 &pos);
    Vector6 getProbeAbsPos() const;
    void setProbeAbsPos(const Vector6 &pos);
    bool isProbeSuccess() const;
    void setProbeSuccess(bool success);

    // ---- debug points: 10220 + 20 kind + 3 axis (value, segment type, line)
    static int getDbgPtParamNr(DbgPtType kind, int axis);
    void setDbgPoint(DbgPtType kind, int axis, double value, int segType, int line);
    double getDbgPtValue(DbgPtType kind, int axis) const;
    int getDbgPtSegType(DbgPtType kind, int axis) const;
    int getDbgPtLine(DbgPtType kind, int axis) const;
    // The values of the four kinds for the six axes, read under one lock.
    void getDbgPtValues(double values[4][6]) const;
    // Writes the given debug points under one lock; their signals follow in the given order.
    struct DbgPointWrite
    {
        DbgPtType kind;
        int axis;
        double value;
        int segType;
        int line;
    };
    void setDbgPoints(const DbgPointWrite *writes, int count);

public Q_SLOTS:
    bool setProgPositionFromGui_SLOT(int axis, double value);
    bool setSpindleSpeed(double v);
    bool setFeedrate(double v);
    bool setSpindleToolNr(int n);
    bool setToolNrOffset(int h);
    bool setWorkNrOffset(int n);
    bool setCurrentToolDiameter(double v);
    bool setCurrentToolOffset(int axis, double v);
    bool setCurrentToolDiameterWear(double v);
    bool setCurrentToolWearOffset(int axis, double v);
    bool setCurrentWorkOffset(int axis, double v);
    bool setSelectedToolNr_SLOT(int n);
    bool setParam(const Param &p);
    void setDispPosToRef_SLOT(bool ref);
    void setDispPosToProg_SLOT(bool prog);
    void axisDispPositionChanged_SLOT(int axis, double value);
    void axisProgPositionChanged_SLOT(int axis, double value);
    void emitPosTimeout_SLOT();

Q_SIGNALS:
    // parameter relays
    void paramChanged_SIG(const Param &p);
    void savedParamChanged_SIG();
    // positions
    void refPositionChanged_SIG(const Vector6 &pos);
    void dispPositionChanged_SIG(const Vector6 &pos);
    void axisDispPositionChanged_SIG(int axis, double value);
    void axisProgPositionChanged_SIG(int axis, double value);
    void axisDispPositionChangedToGui_SIG(int axis, double value);
    void axisProgPositionChangedToGui_SIG(int axis, double value);
    void dispPosTypeChanged_SIG(DispPosType type);
    void dispPosTypeChangedToRef_SIG(bool ref);
    void dispPosTypeChangedToProg_SIG(bool prog);
    void probePosChanged_SIG(const Vector6 &pos);
    void probeSuccessChanged_SIG(bool success);
    // offsets and home positions
    void offsetBaseChanged_SIG(int n, const Vector6 &offset);
    void offsetBaseNrChanged_SIG(int n);
    void workOffsetChanged_SIG(const Vector6 &offset);
    void workOffsetChanged_SIG(int axis, double value);
    void workNrOffsetChanged_SIG(int n);
    void offsetNameChanged_SIG(int n, const QString &name);
    void G28HomePosChanged_SIG(const Vector6 &pos);
    void G30HomePosChanged_SIG(const Vector6 &pos);
    void G92OffsetActiveChanged_SIG(bool active);
    void G92OffsetChanged_SIG(const Vector6 &offset);
    void G68ActiveChanged_SIG(bool active);
    void G68CenterChanged_SIG(const Vector3 &centre);
    void G68AngleChanged_SIG(double angle);
    void G68PlaneChanged(Plane plane);
    // tools
    void toolOffsetChanged_SIG(const Vector6 &offset);
    void toolWearOffsetChanged_SIG(const Vector6 &wear);
    void toolOffsetChanged_SIG(int axis, int tool, double value);
    void toolWearOffsetChanged_SIG(int axis, int tool, double value);
    void toolDiameterChanged_SIG(int tool, double value);
    void toolDiameterWearChanged_SIG(int tool, double value);
    void currentToolDiameterChanged_SIG(double value);
    void currentToolDiameterWearChanged_SIG(double value);
    void toolOffsetChanged_SIG(int axis, double value);
    void toolWearOffsetChanged_SIG(int axis, double value);
    void selectedToolNrChanged_SIG(int n);
    void spindleToolNrChanged_SIG(int n);
    void toolNrOffsetChanged_SIG(int n);
    // modal and machine state
    void unitsChanged_SIG(UnitType units);
    void baseUnitsChanged_SIG(UnitType units);
    void moveTypeChanged_SIG(MoveType type);
    void precisionChanged_SIG(double v);
    void planeChanged_SIG(Plane plane);
    void jogVelPercChanged_SIG(float v);
    void jogVelLimChanged_SIG(double v);
    void actualGChanged_SIG(GCode kind);
    void cannedCycleReturnChanged_SIG(CannedCycleReturn mode);
    void cannedCycleRPlaneChanged_SIG(double v);
    void cannedCycleInitPlaneChanged_SIG(double v);
    void cannedCycleWaitTimeChanged_SIG(double v);
    void cannedCyclePeckChanged_SIG(double v);
    void cannedCyclePeckToleranceChanged_SIG(double v);
    void cannedCyclePosChanged_SIG(double v);
    void ijkModeChanged_SIG(IJKMode mode);
    void fro100Changed_SIG(bool on);
    void laserModeChanged_SIG(LaserMode mode);
    void laserManualOutChanged_SIG(double v);
    void makeExecSegDbgFileChanged_SIG(bool on);
    void dbgPtChanged_SIG(DbgPtType kind, int axis, double value);
    void feedrateChanged_SIG(double v);
    void spindleSpeedChanged_SIG(double v);
    void xAxisModeChanged_SIG(XAxisMode mode);
    void maxDeviationXYZChanged_SIG(double v);
    void maxDeviationABCChanged_SIG(double v);

private Q_SLOTS:
    // A parameter of the table announced a write: relayed as the store's own signals, after the
    // store's lock is released.
    void relayParamChanged_SLOT(const Param &param);
    void relaySavedParamChanged_SLOT();

private:
    // Holds the store's mutex. The outermost holder of a thread, on release, unlocks first and
    // then sends the signals queued meanwhile, in the order they were queued.
    class StoreLock
    {
    public:
        explicit StoreLock(const Params *store);
        ~StoreLock();
        StoreLock(const StoreLock &) = delete;
        StoreLock &operator=(const StoreLock &) = delete;

    private:
        const Params *m_store;
    };

    // Queues the signal with copies of its arguments until the store's lock is released (at
    // once when the caller holds no lock).
    template<typename... SignalArgs, typename... Args>
    void emitAfterUnlock(void (Params::*signal)(SignalArgs...), Args &&...args) const
    {
        static_assert(sizeof...(SignalArgs) == sizeof...(Args), "one value per signal argument");
        StoreLock lock(this);
        auto *self = const_cast<Params *>(this);
        m_pendingEmits.emplace_back(
                [self, signal, values = std::tuple<std::decay_t<SignalArgs>...>(std::forward<Args>(args)...)] {
                    std::apply([self, signal](const auto &...v) { (self->*signal)(v...); }, values);
                });
    }

    // The general write's routing of numbers that mirror machine state to their typed setters.
    enum class SpecialWrite { NotSpecial, Applied, Refused };
    SpecialWrite applySpecialParam(int nr, double x);
    // A registered parameter (the typed accessors read only registered numbers).
    Param *p(int nr) const;
    double val(int nr) const;
    bool equals(int nr, double v) const;
    Vector6 readVector(int firstNr) const;
    void writeVector(int firstNr, const Vector6 &v);
    // A plane parameter (the active plane, the rotation plane): 17 XY, 18 XZ, 19 YZ.
    Plane readPlane(int nr) const;
    void writePlane(int nr, Plane plane);
    bool isValidToolForChange(int t) const;
    // Field fieldNr(axis, t) of the tool table; 0 with *ok false for a tool or axis out of range.
    double readToolField(int (*fieldNr)(int axis, int t), int axis, int t, bool *ok) const;
    // Axes 0 to 2 of tool t (-1: the current tool) from the fields fieldNr(axis, t).
    Vector6 readToolAxes(int (*fieldNr)(int axis, int t), int t, bool *ok) const;
    void emitWorkOffsets();
    void setHomePos(int firstNr, const Vector6 &pos);
    // Position conversions between native and program units: lengths scale by 25.4, rotary
    // axes stay in degrees. Every conversion of a position goes through these two.
    double toCurrentUnitsAxis(int axis, double x) const;
    double toNativeUnitsAxis(int axis, double x) const;
    void copyTableFrom(const Params &other);
    // Creates (or reuses) a parameter and gives it its attributes, then its initial value.
    void defineParam(int nr, const QString &name, double value, const QString &valueText, double min, double max,
                     bool integerOnly, bool readOnly);
    void setupRelay();
    // Mirrors the hot values into their atomics; called with the lock held.
    void refreshHotValues() const;
    void markHotStale(int nr) const;
    // Refreshes a stale mirror under the lock before a hot value is read.
    void syncHotValues() const;

    QString m_savedParamsNodeName = QStringLiteral("savedParams");
    QHash<int, QSharedPointer<Param>> m_params;
    QTimer *m_relayTimer = nullptr;
    bool m_pendingProgFlag[kRelayAxes] = {};
    double m_pendingProg[kRelayAxes] = {};
    bool m_pendingDispFlag[kRelayAxes] = {};
    double m_pendingDisp[kRelayAxes] = {};
    QString m_offsetNames[10];
    mutable QRecursiveMutex m_mutex;
    // Both only touched while m_mutex is held.
    mutable int m_lockDepth = 0;
    mutable std::vector<std::function<void()>> m_pendingEmits;
    // "FRO always 100", the laser mode and the debug-file request are read on every trajectory
    // point: they are mirrored in atomics and read without the lock. A write that may touch them
    // marks the mirror stale (under the lock); the outermost holder refreshes it before it
    // unlocks, so a reader sees the new value as soon as the write's lock is released. A reader
    // that finds the mirror stale (a write still holds the lock, or the reader itself is inside
    // a store operation that wrote) refreshes it under the lock.
    mutable std::atomic<bool> m_hotStale{true};
    mutable std::atomic<bool> m_hotFro100{false};
    mutable std::atomic<int> m_hotLaserMode{0};
    mutable std::atomic<bool> m_hotMakeSegDbgFile{false};
    AxisFacts *m_deviceDelegat = nullptr;
    int m_toolCount = 255;
    double m_toolWearLimitMm = 0.5;
    double m_toolWearLimitInch = 0.02;
};
