#pragma once

#include "config/descriptorerror.h"
#include "config/plainobjectconf.h"

#include <QMetaType>
#include <QString>
#include <cstdint>

class ConfigList;

// Module kinds as the controller reports them.
enum SysModuleType : int32_t {
    SysModuleIP = 0,  // the controller's own board
    SysModuleIO = 1,  // IO extension module
    SysModuleMPG = 2, // handwheel extension module
    SysModuleENC = 3, // encoder extension module
    SysModuleTST = 4, // test module
    SysModuleDRV = 5, // servo drive
};

enum IOPortType : int32_t {
    DigitalPort = 0,
    AnalogPort = 1,
    PositionPort = 2,
    VelocityPort = 3,
    AnglePort = 4,
    StepDirPort = 5,
};

enum IOPortDir : int32_t {
    InputPort = 0,
    OutputPort = 1,
};

// Words of the text forms ("" for a value outside the table) and of configuration nodes.
QString sysModuleTypeWord(SysModuleType type);
// The name an operator reads for a module kind ("Zerbin-IP", "Zerbin-ENC", ...; "?" outside the
// table).
QString moduleKindName(SysModuleType type);
QString sysModuleTypeConfigWord(SysModuleType type);
QString ioPortTypeWord(IOPortType type);
QString ioPortTypeConfigWord(IOPortType type);
QString ioPortDirWord(IOPortDir dir);
QString ioPortDirConfigWord(IOPortDir dir);

// Strict decimal integer: optional sign and digits only, in the range of int.
bool parseDescriptorInt(const QString &text, int *value);

// Base of the small value objects that name one object of the machine model. Copied freely,
// compared, ordered as map keys, printed and parsed back.
class Descriptor : public PlainObjectConf
{
public:
    virtual ~Descriptor();

    virtual QString toString() const = 0;
    virtual bool operator==(const Descriptor &other) const = 0;
    virtual bool operator!=(const Descriptor &other) const = 0;

    QString getClassName() const { return className; }
    int32_t getKind() const { return kind; }

    // Kind numbers of the concrete classes (no class has 1 or 2).
    enum Kind : int32_t {
        KindPythonAction = 0,
        KindSpindle = 3,
        KindCoolant = 4,
        KindDriver = 5,
        KindModule = 6,
        KindIOPort = 7,
        KindIOPin = 8,
        KindMotionKit = 9,
        KindExternalTrajCtrl = 10,
        KindMPGMotionController = 11,
        KindThreadingManager = 12,
        KindRateOverrideCtrl = 13,
        KindMPGController = 14,
        KindEmergencyController = 15,
        KindTHCController = 16,
        KindPSupplyManager = 17,
    };

protected:
    Descriptor() = default;
    Descriptor(const Descriptor &) = default;
    Descriptor &operator=(const Descriptor &) = default;

    QString className = QStringLiteral("none");
    int32_t kind = 0;
};

// ---------------------------------------------------------------- addressing descriptors

class ModuleDescriptor : public Descriptor
{
public:
    ModuleDescriptor();
    ModuleDescriptor(SysModuleType type, int index);
    explicit ModuleDescriptor(const QString &text); // throws DescriptorError
    ModuleDescriptor(const ModuleDescriptor &) = default;
    ModuleDescriptor &operator=(const ModuleDescriptor &) = default;

    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }
    bool operator<(const ModuleDescriptor &other) const;

    ConfigList *getConfig() const;
    void setConfig(const ConfigList *node);

    SysModuleType moduleType = SysModuleIP;
    int moduleIndex = -1;
};

class IOPortDescriptor : public Descriptor
{
public:
    IOPortDescriptor();
    IOPortDescriptor(const ModuleDescriptor &module, IOPortType portType, IOPortDir portDirection);
    explicit IOPortDescriptor(const QString &text); // throws DescriptorError
    IOPortDescriptor(const IOPortDescriptor &) = default;
    IOPortDescriptor &operator=(const IOPortDescriptor &) = default;

    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }
    bool operator<(const IOPortDescriptor &other) const;

    ConfigList *getConfig() const;
    void setConfig(const ConfigList *node);

    IOPortType portType = DigitalPort;
    IOPortDir portDirection = OutputPort;
    ModuleDescriptor module;
};

class IOPinDescriptor : public Descriptor
{
public:
    IOPinDescriptor(); // the unassigned pin IP;-1;dig;out;-1
    IOPinDescriptor(const IOPortDescriptor &port, int pinNr);
    explicit IOPinDescriptor(const QString &text); // throws DescriptorError
    IOPinDescriptor(const IOPinDescriptor &) = default;
    IOPinDescriptor &operator=(const IOPinDescriptor &) = default;

    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }
    bool operator<(const IOPinDescriptor &other) const;

    bool isAssigned() const { return pinNr >= 0; }

    ConfigList *getConfig() const;
    void setConfig(const ConfigList *node);

    int pinNr = -1;
    IOPortDescriptor port;
};

class MotionKitDescriptor : public Descriptor
{
public:
    MotionKitDescriptor();
    MotionKitDescriptor(const ModuleDescriptor &module, int mkNr);
    explicit MotionKitDescriptor(const QString &text); // throws DescriptorError
    MotionKitDescriptor(const MotionKitDescriptor &) = default;
    MotionKitDescriptor &operator=(const MotionKitDescriptor &) = default;

    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }
    bool operator<(const MotionKitDescriptor &other) const;

    ConfigList *getConfig() const;
    void setConfig(const ConfigList *node);

    int mkNr = -1;
    ModuleDescriptor module;
};

// Hash keys (pin tables are hashed; the pin hash packs the descriptor's numbers).
uint qHash(const ModuleDescriptor &d, uint seed = 0);
uint qHash(const IOPortDescriptor &d, uint seed = 0);
uint qHash(const IOPinDescriptor &d, uint seed = 0);
uint qHash(const MotionKitDescriptor &d, uint seed = 0);

// ---------------------------------------------------------------- owner descriptors

class PythonActionDescriptor : public Descriptor
{
public:
    explicit PythonActionDescriptor(const QString &text); // throws DescriptorError
    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }

    int actionNr = 0;
};

class MPGMotionControllerDescriptor : public Descriptor
{
public:
    explicit MPGMotionControllerDescriptor(int axisNr);
    explicit MPGMotionControllerDescriptor(const QString &text); // throws DescriptorError
    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }

    int axisNr = 0;
};

class RateOverrideCtrlDescriptor : public Descriptor
{
public:
    explicit RateOverrideCtrlDescriptor(const QString &ctrlName);
    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }

    QString ctrlName;
};

// A descriptor without fields: the class alone names the object.
#define KESTRIN_FIELDLESS_DESCRIPTOR(Class) \
    class Class : public Descriptor \
    { \
    public: \
        Class(); \
        explicit Class(const QString &text); /* throws DescriptorError */ \
        QString toString() const override; \
        bool operator==(const Descriptor &other) const override; \
        bool operator!=(const Descriptor &other) const override { return !(*this == other); } \
    };

KESTRIN_FIELDLESS_DESCRIPTOR(SpindleDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(CoolantDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(DriverDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(ExternalTrajCtrlDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(ThreadingManagerDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(MPGControllerDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(EmergencyControllerDescriptor)
KESTRIN_FIELDLESS_DESCRIPTOR(THCControllerDescriptor)

#undef KESTRIN_FIELDLESS_DESCRIPTOR

// The power supply manager has no text constructor: its text form never parses back.
class PSupplyManagerDescriptor : public Descriptor
{
public:
    PSupplyManagerDescriptor();
    QString toString() const override;
    bool operator==(const Descriptor &other) const override;
    bool operator!=(const Descriptor &other) const override { return !(*this == other); }
};

Q_DECLARE_METATYPE(SysModuleType)
Q_DECLARE_METATYPE(IOPortType)
Q_DECLARE_METATYPE(IOPortDir)
Q_DECLARE_METATYPE(ModuleDescriptor)
Q_DECLARE_METATYPE(IOPortDescriptor)
Q_DECLARE_METATYPE(IOPinDescriptor)
Q_DECLARE_METATYPE(MotionKitDescriptor)
