/*
 * Converts ids of hardware parts and controllers between objects, short texts such as
 * "IP;0;dig;in;5" and configuration trees. A pin holds a port and a port holds a module, so
 * printing, comparing, saving and loading pass down that chain. The two inputs treat errors
 * differently: a text constructor throws DescriptorError, while setConfig() keeps the present
 * value of a field whose node is missing. The word tables serve writing and reading alike, so a
 * new module or port type needs a row there. For module, port, pin and motion kit, ordering and
 * hashing use the same fields as equality.
 */
#include "config/descriptor.h"

#include "config/configlist.h"

#include <QStringList>
#include <tuple>

namespace {

// One enum value with its two spellings: "word" is used in the short text ids and "configWord" in
// configuration trees. The value is a plain int so that one row type serves all three enums.
struct WordRow
{
    int value;
    const char *word;
    const char *configWord;
};

const WordRow kModuleTypes[] = {
        {SysModuleIP, "IP", "IP"},    {SysModuleIO, "IO", "IO"},    {SysModuleMPG, "MPG", "MPG"},
        {SysModuleENC, "ENC", "ENC"}, {SysModuleTST, "TST", "TST"}, {SysModuleDRV, "DRV", "DRV"},
};

// StepDirPort has no short word. In a configuration tree it is written and read as "STEPDIR", but
// in a text id its field is empty and cannot be parsed back.
const WordRow kPortTypes[] = {
        {DigitalPort, "dig", "DIGITAL"},   {AnalogPort, "an", "ANALOG"}, {PositionPort, "pos", "POSITION"},
        {VelocityPort, "vel", "VELOCITY"}, {AnglePort, "ang", "ANGLE"},  {StepDirPort, "", "STEPDIR"},
};

const WordRow kPortDirs[] = {
        {InputPort, "in", "INPUT"},
        {OutputPort, "out", "OUTPUT"},
};

// The array size is deduced, so a table can grow without a separate count. A value without a row
// gives an empty string, which getConfig() takes as a reason to leave the node out.
template<size_t N>
QString wordOf(const WordRow (&rows)[N], int value, bool config)
{
    for (const WordRow &r : rows) {
        if (r.value == value)
            return QString::fromLatin1(config ? r.configWord : r.word);
    }
    return QString();
}

// Finds the value whose word equals the text exactly; words that are empty never match.
template<size_t N>
bool valueOf(const WordRow (&rows)[N], const QString &text, bool config, int *value)
{
    for (const WordRow &r : rows) {
        const QString w = QString::fromLatin1(config ? r.configWord : r.word);
        // Without the test for empty words, the empty type field in "IP;0;;out" would match
        // StepDirPort.
        if (!w.isEmpty() && w == text) {
            *value = r.value;
            return true;
        }
    }
    return false;
}

// Functions rather than namespace-level strings: descriptors are also built during static
// initialisation (constants in other files), before such strings would exist.
QString kModuleClass()
{
    return QStringLiteral("ModuleDescriptor");
}
QString kPortClass()
{
    return QStringLiteral("IOPortDescriptor");
}
QString kPinClass()
{
    // The small first letter is part of the node name. Saving and loading both take it from here;
    // a changed spelling would no longer find the nodes in existing configurations.
    return QStringLiteral("ioPinDescriptor");
}
QString kKitClass()
{
    return QStringLiteral("MotionKitDescriptor");
}

ConfigList *valueNode(const QString &name, const QString &value)
{
    return new ConfigList(name, value);
}

// Returns the first direct child with this name, or null. The child stays part of the tree.
ConfigList *childOf(const ConfigList *node, const QString &name)
{
    // findChild() returns the node itself when its own name matches; the children looked up
    // here never share their parent's name, so only direct children are taken.
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *c = node->getChild(i);
        if (c->getName() == name)
            return c;
    }
    return nullptr;
}

// Writes the field only when the child exists and holds a valid number. A partial or damaged tree
// thus leaves the earlier value in place.
void readIntChild(const ConfigList *node, const QString &name, int *field)
{
    if (const ConfigList *c = childOf(node, name)) {
        int v = 0;
        if (parseDescriptorInt(c->getValue(), &v))
            *field = v;
    }
}

// Parses a module from its two text parts (type word, index).
void parseModuleParts(const QString &typeWord, const QString &indexText, SysModuleType *type, int *index)
{
    // Both parts are parsed into locals first, so an error in either one leaves the caller's type
    // and index unchanged.
    int t = 0;
    if (!valueOf(kModuleTypes, typeWord, false, &t))
        throw DescriptorError(QStringLiteral("Unknown module type"));
    int i = 0;
    if (!parseDescriptorInt(indexText, &i))
        throw DescriptorError(QStringLiteral("Wrong module index"));
    *type = static_cast<SysModuleType>(t);
    *index = i;
}

// Gives null when the other descriptor is of a different class. The operators use this to answer
// "not equal" instead of failing.
template<class T>
const T *sameClass(const Descriptor &other)
{
    return dynamic_cast<const T *>(&other);
}

} // namespace

// Names for display only; no parser here reads them back. An unlisted type gives "?", where the
// word functions below give an empty string.
QString moduleKindName(SysModuleType type)
{
    switch (static_cast<int>(type)) {
    case SysModuleIP:
        return QStringLiteral("Zerbin-IP");
    case SysModuleIO:
        return QStringLiteral("Zerbin-IO");
    case SysModuleMPG:
        return QStringLiteral("Zerbin-MPG");
    case SysModuleENC:
        return QStringLiteral("Zerbin-ENC");
    case SysModuleTST:
        return QStringLiteral("Zerbin-TST");
    case SysModuleDRV:
        return QStringLiteral("Vantrel");
    default:
        return QStringLiteral("?");
    }
}

QString sysModuleTypeWord(SysModuleType type)
{
    return wordOf(kModuleTypes, type, false);
}
QString sysModuleTypeConfigWord(SysModuleType type)
{
    return wordOf(kModuleTypes, type, true);
}
// An empty result has two possible causes: a value without a table row, or StepDirPort, whose
// short word is empty.
QString ioPortTypeWord(IOPortType type)
{
    return wordOf(kPortTypes, type, false);
}
QString ioPortTypeConfigWord(IOPortType type)
{
    return wordOf(kPortTypes, type, true);
}
QString ioPortDirWord(IOPortDir dir)
{
    return wordOf(kPortDirs, dir, false);
}
QString ioPortDirConfigWord(IOPortDir dir)
{
    return wordOf(kPortDirs, dir, true);
}

// Accepts an optional sign followed by decimal digits and nothing else: "+7" and "-1" pass, while
// "", "-", " 7" and "7a" fail. The target is written only on success.
bool parseDescriptorInt(const QString &text, int *value)
{
    if (text.isEmpty())
        return false;
    int start = (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) ? 1 : 0;
    if (start == text.size())
        return false;
    for (int i = start; i < text.size(); ++i) {
        // Compares with the plain digits "0" to "9". The scan also refuses surrounding blanks,
        // which toInt() by itself would accept.
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    // The scan does not limit the length, so range is settled here: "2147483647" passes and
    // "2147483648" is refused.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

Descriptor::~Descriptor() = default;

// ---------------------------------------------------------------- ModuleDescriptor

ModuleDescriptor::ModuleDescriptor()
{
    // The other constructors delegate to this one, so the name and kind are set before any field
    // is filled. getConfig() and setConfig() use className as the node name.
    className = kModuleClass();
    kind = KindModule;
}

ModuleDescriptor::ModuleDescriptor(SysModuleType type, int index) : ModuleDescriptor()
{
    moduleType = type;
    moduleIndex = index;
}

ModuleDescriptor::ModuleDescriptor(const QString &text) : ModuleDescriptor()
{
    // Empty parts are kept so that they count: "IP;" has two parts and fails on its index, while
    // "IP;0;" has three and fails on the count.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        throw DescriptorError(QStringLiteral("Wrong module id"));
    parseModuleParts(parts[0], parts[1], &moduleType, &moduleIndex);
}

// The inverse of the text constructor: type IP with index 0 prints "IP;0", which parses back to an
// equal descriptor.
QString ModuleDescriptor::toString() const
{
    return sysModuleTypeWord(moduleType) + QLatin1Char(';') + QString::number(moduleIndex);
}

bool ModuleDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<ModuleDescriptor>(other);
    return o && o->moduleType == moduleType && o->moduleIndex == moduleIndex;
}

// Orders by type first and by index within a type. It compares the same two fields as operator==,
// so neither of two modules is less than the other exactly when they are equal.
bool ModuleDescriptor::operator<(const ModuleDescriptor &other) const
{
    return std::make_tuple(int(moduleType), moduleIndex) < std::make_tuple(int(other.moduleType), other.moduleIndex);
}

// Returns a new node that the caller has to attach or delete. A type without a config word is left
// out, so loading the tree later keeps the type the reader already has.
ConfigList *ModuleDescriptor::getConfig() const
{
    auto *node = new ConfigList(className, QString());
    const QString type = sysModuleTypeConfigWord(moduleType);
    if (!type.isEmpty())
        node->addChild(valueNode(QStringLiteral("moduleType"), type));
    node->addChild(valueNode(QStringLiteral("moduleIndex"), QString::number(moduleIndex)));
    return node;
}

void ModuleDescriptor::setConfig(const ConfigList *config)
{
    if (!config)
        return;
    // findChild() also matches the node it is called on, so config may be the descriptor's own
    // node or one that contains it. The port and motion kit versions rely on this when they pass
    // their module child directly.
    const ConfigList *node = config->findChild(className);
    if (!node)
        return;
    if (const ConfigList *c = childOf(node, QStringLiteral("moduleType"))) {
        int t = 0;
        // An unknown word is ignored and the present type stays, unlike in the text constructor,
        // which throws.
        if (valueOf(kModuleTypes, c->getValue(), true, &t))
            moduleType = static_cast<SysModuleType>(t);
    }
    readIntChild(node, QStringLiteral("moduleIndex"), &moduleIndex);
}

// ---------------------------------------------------------------- IOPortDescriptor

IOPortDescriptor::IOPortDescriptor()
{
    className = kPortClass();
    kind = KindIOPort;
}

IOPortDescriptor::IOPortDescriptor(const ModuleDescriptor &m, IOPortType type, IOPortDir dir) : IOPortDescriptor()
{
    portType = type;
    portDirection = dir;
    module = m;
}

// Expects four fields, as in "IP;0;dig;in". The first two are handed to the module parser, which
// raises its own errors for them.
IOPortDescriptor::IOPortDescriptor(const QString &text) : IOPortDescriptor()
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        throw DescriptorError(QStringLiteral("Wrong IO port id"));
    parseModuleParts(parts[0], parts[1], &module.moduleType, &module.moduleIndex);
    int t = 0;
    if (!valueOf(kPortTypes, parts[2], false, &t))
        throw DescriptorError(QStringLiteral("Unknown port type"));
    portType = static_cast<IOPortType>(t);
    if (parts[3] == QLatin1String("out"))
        portDirection = OutputPort;
    else if (parts[3] == QLatin1String("in"))
        portDirection = InputPort;
    else
        throw DescriptorError(QStringLiteral("Unknown port dir"));
}

QString IOPortDescriptor::toString() const
{
    return module.toString() + QLatin1Char(';') + ioPortTypeWord(portType) + QLatin1Char(';')
           + ioPortDirWord(portDirection);
}

bool IOPortDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<IOPortDescriptor>(other);
    // Compares the two plain fields first and the module last, so the class check inside the
    // module's operator runs only when they agree.
    return o && o->portType == portType && o->portDirection == portDirection && o->module == module;
}

// Orders by port type, then direction, then module, so ports of one type stand together across
// modules. IOPinDescriptor puts the module first, so the two orders must not be mixed.
bool IOPortDescriptor::operator<(const IOPortDescriptor &other) const
{
    return std::make_tuple(int(portType), int(portDirection), int(module.moduleType), module.moduleIndex)
           < std::make_tuple(int(other.portType), int(other.portDirection), int(other.module.moduleType),
                             other.module.moduleIndex);
}

// The module becomes a nested node of its own, followed by type and direction. setConfig() finds
// all three by name, so their order has no effect on loading.
ConfigList *IOPortDescriptor::getConfig() const
{
    auto *node = new ConfigList(className, QString());
    node->addChild(module.getConfig());
    const QString type = ioPortTypeConfigWord(portType);
    if (!type.isEmpty())
        node->addChild(valueNode(QStringLiteral("ioPortType"), type));
    const QString dir = ioPortDirConfigWord(portDirection);
    if (!dir.isEmpty())
        node->addChild(valueNode(QStringLiteral("ioPortDirection"), dir));
    return node;
}

void IOPortDescriptor::setConfig(const ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(className);
    if (!node)
        return;
    if (const ConfigList *m = childOf(node, kModuleClass()))
        module.setConfig(m);
    if (const ConfigList *c = childOf(node, QStringLiteral("ioPortType"))) {
        int t = 0;
        if (valueOf(kPortTypes, c->getValue(), true, &t))
            portType = static_cast<IOPortType>(t);
    }
    // A missing node keeps the present direction. A node that is there always sets it: "OUTPUT"
    // selects output and any other text selects input.
    if (const ConfigList *c = childOf(node, QStringLiteral("ioPortDirection")))
        portDirection = c->getValue() == QLatin1String("OUTPUT") ? OutputPort : InputPort;
}

// ---------------------------------------------------------------- IOPinDescriptor

IOPinDescriptor::IOPinDescriptor()
{
    className = kPinClass();
    kind = KindIOPin;
}

IOPinDescriptor::IOPinDescriptor(const IOPortDescriptor &p, int nr) : IOPinDescriptor()
{
    pinNr = nr;
    port = p;
}

// Splits a pin id into a port id and a number. For "IP;0;dig;in;5" the last separator is at
// position 11, so the port constructor gets "IP;0;dig;in" and the pin number is 5.
IOPinDescriptor::IOPinDescriptor(const QString &text) : IOPinDescriptor()
{
    const int cut = text.lastIndexOf(QLatin1Char(';'));
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // Five parts guarantee that a separator was found, so the cut below is valid and leaves
    // exactly four fields for the port.
    if (parts.size() != 5)
        throw DescriptorError(QStringLiteral("Wrong IO pin id"));
    port = IOPortDescriptor(text.left(cut));
    // The sign is accepted, so the -1 of an unassigned pin survives the way through toString() and
    // back.
    if (!parseDescriptorInt(parts[4], &pinNr))
        throw DescriptorError(QStringLiteral("Wrong IO pin nr"));
}

QString IOPinDescriptor::toString() const
{
    return port.toString() + QLatin1Char(';') + QString::number(pinNr);
}

bool IOPinDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<IOPinDescriptor>(other);
    return o && o->pinNr == pinNr && o->port == port;
}

// Orders by module type and index, then port type, direction and pin number. All pins of one
// module are therefore neighbours in a sorted container.
bool IOPinDescriptor::operator<(const IOPinDescriptor &other) const
{
    return std::make_tuple(int(port.module.moduleType), port.module.moduleIndex, int(port.portType),
                           int(port.portDirection), pinNr)
           < std::make_tuple(int(other.port.module.moduleType), other.port.module.moduleIndex, int(other.port.portType),
                             int(other.port.portDirection), other.pinNr);
}

ConfigList *IOPinDescriptor::getConfig() const
{
    auto *node = new ConfigList(className, QString());
    node->addChild(port.getConfig());
    node->addChild(valueNode(QStringLiteral("pinNr"), QString::number(pinNr)));
    return node;
}

void IOPinDescriptor::setConfig(const ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(className);
    if (!node)
        return;
    // Loading goes down one level at a time: the port reads its own fields and passes its module
    // node on. A missing port node leaves the whole port as it was.
    if (const ConfigList *p = childOf(node, kPortClass()))
        port.setConfig(p);
    readIntChild(node, QStringLiteral("pinNr"), &pinNr);
}

// ---------------------------------------------------------------- MotionKitDescriptor

MotionKitDescriptor::MotionKitDescriptor()
{
    className = kKitClass();
    kind = KindMotionKit;
}

MotionKitDescriptor::MotionKitDescriptor(const ModuleDescriptor &m, int nr) : MotionKitDescriptor()
{
    mkNr = nr;
    module = m;
}

// Expects a fixed word as the third field, as in "IP;0;mkit;2". That word keeps these ids apart
// from port ids, which also have four fields.
MotionKitDescriptor::MotionKitDescriptor(const QString &text) : MotionKitDescriptor()
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        throw DescriptorError(QStringLiteral("Wrong mkit id"));
    parseModuleParts(parts[0], parts[1], &module.moduleType, &module.moduleIndex);
    if (parts[2] != QLatin1String("mkit"))
        throw DescriptorError(QStringLiteral("Wrong mkit id"));
    if (!parseDescriptorInt(parts[3], &mkNr))
        throw DescriptorError(QStringLiteral("Wrong mkit number"));
}

QString MotionKitDescriptor::toString() const
{
    return module.toString() + QLatin1String(";mkit;") + QString::number(mkNr);
}

bool MotionKitDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<MotionKitDescriptor>(other);
    return o && o->mkNr == mkNr && o->module == module;
}

// Here the kit number leads and the module only breaks ties, so kits numbered 0 on all modules
// come before any kit numbered 1.
bool MotionKitDescriptor::operator<(const MotionKitDescriptor &other) const
{
    return std::make_tuple(mkNr, int(module.moduleType), module.moduleIndex)
           < std::make_tuple(other.mkNr, int(other.module.moduleType), other.module.moduleIndex);
}

ConfigList *MotionKitDescriptor::getConfig() const
{
    auto *node = new ConfigList(className, QString());
    node->addChild(module.getConfig());
    node->addChild(valueNode(QStringLiteral("mkNr"), QString::number(mkNr)));
    return node;
}

void MotionKitDescriptor::setConfig(const ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(className);
    if (!node)
        return;
    if (const ConfigList *m = childOf(node, kModuleClass()))
        module.setConfig(m);
    readIntChild(node, QStringLiteral("mkNr"), &mkNr);
}

// ---------------------------------------------------------------- hashes

uint qHash(const ModuleDescriptor &d, uint seed)
{
    // Shifts the type above the low 8 bits used by the index: type 1 with index 3 gives 259 before
    // the seed is applied. A larger index overlaps the type, which can cost a collision but not a
    // wrong match, since operator== decides.
    return (uint(d.moduleType) << 8 | uint(d.moduleIndex)) ^ seed;
}

uint qHash(const IOPortDescriptor &d, uint seed)
{
    // Continues the module layout with 4 bits for the port type and 6 for the direction. Module
    // type 1, index 2, port type 1 and direction 1 give 264257 before the seed.
    uint h = uint(d.module.moduleType) << 8 | uint(d.module.moduleIndex);
    h = h << 4 | uint(d.portType);
    h = h << 6 | uint(d.portDirection);
    return h ^ seed;
}

uint qHash(const IOPinDescriptor &d, uint seed)
{
    // Module type, index, port type, direction and pin number packed into one word.
    uint h = uint(d.port.module.moduleType) << 8 | uint(d.port.module.moduleIndex);
    h = h << 4 | uint(d.port.portType);
    h = h << 6 | uint(d.port.portDirection);
    // Ten bits hold pin numbers up to 1023. With the 18 bits for index, port type and direction, 4
    // of the 32 remain for the module type. Pin -1 sets every bit, so unassigned pins share one
    // hash and are told apart by operator==.
    h = h << 10 | uint(d.pinNr);
    return h ^ seed;
}

uint qHash(const MotionKitDescriptor &d, uint seed)
{
    // Takes 8 bits for the kit number below the 8 bits of the module index.
    return ((uint(d.module.moduleType) << 8 | uint(d.module.moduleIndex)) << 8 | uint(d.mkNr)) ^ seed;
}

// ---------------------------------------------------------------- owner descriptors

PythonActionDescriptor::PythonActionDescriptor(const QString &text)
{
    className = QStringLiteral("none");
    kind = KindPythonAction;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // Parses ids such as "pyAct;3". The prefix is case-sensitive, and a wrong prefix gives the
    // same error as a wrong number of fields.
    if (parts.size() != 2 || parts[0] != QLatin1String("pyAct"))
        throw DescriptorError(QStringLiteral("Wrong pyaction id"));
    if (!parseDescriptorInt(parts[1], &actionNr))
        throw DescriptorError(QStringLiteral("Wrong pyaction number"));
}

QString PythonActionDescriptor::toString() const
{
    return QStringLiteral("pyAct;") + QString::number(actionNr);
}

bool PythonActionDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<PythonActionDescriptor>(other);
    return o && o->actionNr == actionNr;
}

MPGMotionControllerDescriptor::MPGMotionControllerDescriptor(int axis)
{
    className = QStringLiteral("MPGMotionControllerDescriptor");
    kind = KindMPGMotionController;
    axisNr = axis;
}

// Delegates with axis 0 to set the name and kind; the parsed number then replaces that 0. For
// "MPGMC;2" the axis number becomes 2.
MPGMotionControllerDescriptor::MPGMotionControllerDescriptor(const QString &text) : MPGMotionControllerDescriptor(0)
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 2 || parts[0] != QLatin1String("MPGMC"))
        throw DescriptorError(QStringLiteral("Wrong MPGMC id"));
    if (!parseDescriptorInt(parts[1], &axisNr))
        throw DescriptorError(QStringLiteral("Wrong MPGMC axis number"));
}

QString MPGMotionControllerDescriptor::toString() const
{
    return QStringLiteral("MPGMC;") + QString::number(axisNr);
}

bool MPGMotionControllerDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<MPGMotionControllerDescriptor>(other);
    return o && o->axisNr == axisNr;
}

// The name becomes part of className as well, so controls with different names also differ in
// their class name.
RateOverrideCtrlDescriptor::RateOverrideCtrlDescriptor(const QString &name)
{
    className = QStringLiteral("RateOvCtrlDescriptor_") + name;
    kind = KindRateOverrideCtrl;
    ctrlName = name;
}

QString RateOverrideCtrlDescriptor::toString() const
{
    // Both rate override controls print the same text; the name is not part of it.
    return QStringLiteral("RATEOVERRIDECTRL");
}

// The names have to be compared here, because the printed text is the same for every control. For
// the same reason that text cannot serve as a unique key.
bool RateOverrideCtrlDescriptor::operator==(const Descriptor &other) const
{
    const auto *o = sameClass<RateOverrideCtrlDescriptor>(other);
    return o && o->ctrlName == ctrlName;
}

// Defines both constructors, toString() and operator== for a descriptor without fields. Text is
// both what is printed and the only input accepted, so the two cannot drift apart. With no fields
// to compare, two objects of the same class are always equal. The expansion uses sameClass(),
// which is local to this source file.
#define KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(Class, ClassName, KindValue, Text, Error) \
    Class::Class() \
    { \
        className = QStringLiteral(ClassName); \
        kind = KindValue; \
    } \
    Class::Class(const QString &text) : Class() \
    { \
        if (text != QLatin1String(Text)) \
            throw DescriptorError(QStringLiteral(Error)); \
    } \
    QString Class::toString() const \
    { \
        return QStringLiteral(Text); \
    } \
    bool Class::operator==(const Descriptor &other) const \
    { \
        return sameClass<Class>(other) != nullptr; \
    }

// Each line expands to complete function definitions and so takes no semicolon. The texts must be
// string literals, as QStringLiteral requires. Matching is exact: "SPINDLE" is accepted, while
// "spindle" throws.
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(SpindleDescriptor, "SpindleDescriptor", KindSpindle, "SPINDLE", "Wrong spindle id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(CoolantDescriptor, "CoolantDescriptor", KindCoolant, "COOLANT", "Wrong coolant id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(DriverDescriptor, "DriverDescriptor", KindDriver, "DRIVER", "Wrong driver id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(ExternalTrajCtrlDescriptor, "ExternalTrajCtrlDescriptor", KindExternalTrajCtrl,
                                  "EXTTRAJDESC", "Wrong ExternalTrajCtrlDescriptor id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(ThreadingManagerDescriptor, "ThreadingManagerDescriptor", KindThreadingManager,
                                  "THREADINGMANAGER", "Wrong THREADINGMANAGER id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(MPGControllerDescriptor, "MPGControllerDescriptor", KindMPGController, "MPGC",
                                  "Wrong MPGC id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(EmergencyControllerDescriptor, "EmergencyControllerDescriptor",
                                  KindEmergencyController, "EMGC", "Wrong EMGC id")
KESTRIN_FIELDLESS_DESCRIPTOR_IMPL(THCControllerDescriptor, "THCControllerDescriptor", KindTHCController, "THCC",
                                  "Wrong THCC id")

#undef KESTRIN_FIELDLESS_DESCRIPTOR_IMPL

PSupplyManagerDescriptor::PSupplyManagerDescriptor()
{
    // Written out by hand because the macro would also define a constructor from text, and this
    // class is given only the default one here.
    className = QStringLiteral("PSupplyManagerDescriptor");
    kind = KindPSupplyManager;
}

QString PSupplyManagerDescriptor::toString() const
{
    return QStringLiteral("PSUPPLYMANAGERDESC");
}

bool PSupplyManagerDescriptor::operator==(const Descriptor &other) const
{
    // The class alone decides, so any two of these descriptors are equal.
    return sameClass<PSupplyManagerDescriptor>(other) != nullptr;
}
