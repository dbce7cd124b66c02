/*
 * Converts an IO signal's identity to and from text and compares such identities. The full form is
 * owner, "->", function name, ';' and index, and the owner part is left out when there is no
 * owner. Parsing tries each known owner type in turn and does not itself report bad text; parts
 * that cannot be read keep their defaults.
 */
#include "machine/iosignaldescriptor.h"

#include <QStringList>
#include <functional>

namespace {

// Turns a descriptor's parse error into null, so that parseOwner() can go on to the next type.
// Exceptions other than DescriptorError pass through.
template<class D>
std::shared_ptr<const Descriptor> tryParse(const QString &text)
{
    try {
        return std::make_shared<const D>(text);
    } catch (const DescriptorError &) {
        return nullptr;
    }
}

// Owner parsers in the order they are tried; the first that accepts the text wins.
std::shared_ptr<const Descriptor> parseOwner(const QString &text)
{
    using Parser = std::shared_ptr<const Descriptor> (*)(const QString &);
    // A new owner type needs an entry here, or its text is read back as a signal without an owner.
    // Its place matters if another type accepts the same text.
    static const Parser parsers[] = {
            &tryParse<PythonActionDescriptor>,
            &tryParse<SpindleDescriptor>,
            &tryParse<CoolantDescriptor>,
            &tryParse<DriverDescriptor>,
            &tryParse<ModuleDescriptor>,
            &tryParse<IOPortDescriptor>,
            &tryParse<IOPinDescriptor>,
            &tryParse<MotionKitDescriptor>,
            &tryParse<ExternalTrajCtrlDescriptor>,
            &tryParse<MPGMotionControllerDescriptor>,
            &tryParse<ThreadingManagerDescriptor>,
            &tryParse<MPGControllerDescriptor>,
            &tryParse<EmergencyControllerDescriptor>,
            &tryParse<THCControllerDescriptor>,
    };
    for (Parser p : parsers) {
        if (auto owner = p(text))
            return owner;
    }
    return nullptr;
}

} // namespace

IOSignalDescriptor::IOSignalDescriptor(IOFunctionId f, int i, std::shared_ptr<const Descriptor> o)
    : functionId(f), index(i), owner(std::move(o))
{ }

IOSignalDescriptor::IOSignalDescriptor(IOFunctionId f, std::shared_ptr<const Descriptor> o)
    : functionId(f), index(0), owner(std::move(o))
{ }

IOSignalDescriptor::IOSignalDescriptor(const QString &text)
{
    QString rest = text;
    // Only exactly one "->" separates an owner. Without it the whole text is taken as the function
    // part.
    const QStringList ownerSplit = text.split(QStringLiteral("->"), Qt::KeepEmptyParts);
    if (ownerSplit.size() == 2) {
        // May be null when no type accepts the text; the function part is still read.
        owner = parseOwner(ownerSplit[0]);
        rest = ownerSplit[1];
    }
    const QStringList parts = rest.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    int i = 0;
    // Needs two fields and a valid number, otherwise function and index both keep their defaults.
    // "Home;2" gives iofnHome with index 2, while an unknown name with a valid number gives
    // iofnNone with that number.
    if (parts.size() == 2 && parseDescriptorInt(parts[1], &i)) {
        functionId = ioFunctionIdFromName(parts[0]);
        index = i;
    }
}

// Uses the stored name, not the translated one, so the constructor can read it back: function 16
// with index 3 gives "Traj Sync;3".
QString IOSignalDescriptor::functionString() const
{
    return ioFunctionName(functionId) + QLatin1Char(';') + QString::number(index);
}

QString IOSignalDescriptor::toString() const
{
    if (owner)
        return owner->toString() + QStringLiteral("->") + functionString();
    return functionString();
}

QString IOSignalDescriptor::toUserString() const
{
    // A signal without a function is shown as "None" alone, leaving out any owner and index.
    if (functionId == iofnNone)
        return QStringLiteral("None");
    return toString();
}

bool IOSignalDescriptor::operator==(const IOSignalDescriptor &other) const
{
    if (functionId != other.functionId || index != other.index)
        return false;
    // Two missing owners count as equal, and one missing owner makes the signals differ. Past both
    // checks neither pointer is null, so they can be dereferenced.
    if (!owner && !other.owner)
        return true;
    if (!owner || !other.owner)
        return false;
    // Compares the owners' content, so a descriptor parsed from text can match one built in code
    // with a separate owner object.
    return *owner == *other.owner;
}

bool IOSignalDescriptor::operator<(const IOSignalDescriptor &other) const
{
    // The function id ranks before the index: "Home;5" sorts before "Index;0" because 2 is less
    // than 3.
    if (functionId != other.functionId)
        return int(functionId) < int(other.functionId);
    if (index != other.index)
        return index < other.index;
    return std::less<const Descriptor *>()(owner.get(), other.owner.get());
}
