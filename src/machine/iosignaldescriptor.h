#pragma once

#include "config/descriptor.h"
#include "machine/iofunction.h"

#include <QMetaType>
#include <QString>
#include <memory>

// Names one IO signal by its function, its index among signals of that function and owner,
// and the object that owns it. A plain value: copies share the (immutable) owner object.
class IOSignalDescriptor
{
public:
    IOSignalDescriptor() = default;
    IOSignalDescriptor(IOFunctionId functionId, int index, std::shared_ptr<const Descriptor> owner);
    IOSignalDescriptor(IOFunctionId functionId, std::shared_ptr<const Descriptor> owner);
    // Never throws: what does not parse stays at function 0, index -1, no owner.
    explicit IOSignalDescriptor(const QString &text);
    IOSignalDescriptor(const IOSignalDescriptor &) = default;
    IOSignalDescriptor &operator=(const IOSignalDescriptor &) = default;

    // Convenience for owners: the owner is copied into a new shared object.
    template<class D>
    static IOSignalDescriptor withOwner(IOFunctionId functionId, int index, const D &owner)
    {
        return IOSignalDescriptor(functionId, index, std::make_shared<const D>(owner));
    }

    QString toString() const;
    QString functionString() const;
    QString toUserString() const;

    // Equal owners by value; the order compares owner identity (see operator<).
    bool operator==(const IOSignalDescriptor &other) const;
    bool operator!=(const IOSignalDescriptor &other) const { return !(*this == other); }
    // Function, index, then the owner object's address (an empty owner first). A descriptor
    // parsed from text therefore never finds a live signal's key by ordered lookup.
    bool operator<(const IOSignalDescriptor &other) const;

    IOFunctionId getFunctionId() const { return functionId; }
    int getIndex() const { return index; }
    const std::shared_ptr<const Descriptor> &getOwner() const { return owner; }
    QString getClassName() const { return QStringLiteral("IOSignalDescriptor"); }

    IOFunctionId functionId = iofnNone;
    int index = -1;
    std::shared_ptr<const Descriptor> owner;
};

Q_DECLARE_METATYPE(IOSignalDescriptor)
