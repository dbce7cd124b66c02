#pragma once

#include <QList>
#include <QString>

// The numbers by which a screen file names what a widget property shows (an input binding) or
// what a widget event does (an output binding). They are stored in screen files, so every id
// keeps its number and meaning. Inputs and outputs are two separate number spaces: input 520 is
// an IO signal value while output 520 sets the Z programmed position. Id 0 and every number
// not in the table bind nothing.
using UiValueId = int;

enum class UiValueSide { Input, Output };

// The value type of an input id, or the argument type of an output id (Void: a trigger).
enum class UiValueType { String, Int, Float, Double, Bool, IOSigDescVal, IOPinDescVal, Param, GuiEventScript, Void };

// The object behind an adapter signal; its key prefixes the adapter signal's name.
enum class UiPartner {
    None,
    Engine,
    DeviceDelegate,
    Params,
    ViewController,
    SignalsMultiplier,
    JogKeyManager,
    MainWindowDelegate,
    IoSignalManager,
    ThcController,
    ThcConfig,
    ThcAntidive,
    ThcTorchOnViewer,
    ThcTorchVoltageController,
};

// One row of the table. Rows with a partner are the engine UI adapter's signals, in the
// adapter's declaration order: relays first (the partner's signal re-emitted by the adapter),
// requests after them (the adapter's signal drives the partner's slot). Three relays carry no
// id (IO pin, IO signal and parameter changes reach widgets through the value router), and
// three input ids have no relay (520, 530 and 1340: keyed by a companion field of the record).
struct UiValueEntry
{
    UiValueSide side;
    UiValueId id; // 0 for the relays that no id hands out
    UiValueType type;
    bool hasCurrentValue; // the adapter answers a current value for the id
    const char *caption;  // what the screen editor shows; null for the id-less relays
    UiPartner partner;
    const char *partnerMember; // the partner's signal or slot, by signature; null without partner
    const char *adapterSignal; // the adapter's signal, by signature; null without partner
};

namespace uivalueids {

// Every row: the 102 input ids, the three id-less relays and the 102 output ids.
const QList<UiValueEntry> &table();

// The row of an id in one space, or null when the id binds nothing there.
const UiValueEntry *find(UiValueSide side, UiValueId id);
inline const UiValueEntry *input(UiValueId id)
{
    return find(UiValueSide::Input, id);
}
inline const UiValueEntry *output(UiValueId id)
{
    return find(UiValueSide::Output, id);
}

// The ids of one space in ascending order, optionally only those of one type.
QList<UiValueId> ids(UiValueSide side);
QList<UiValueId> ids(UiValueSide side, UiValueType type);

// The type name under which the editor groups ids and editor rows declare what they accept
// ("QString", "int", "float", "double", "bool", "IOSigDescVal", "IOPinDescVal", "Param",
// "GuiEventScript", "void").
QString typeName(UiValueType type);

// The key that prefixes the adapter signals of a partner ("engine", "deviceDelegate", ...).
QString partnerKey(UiPartner partner);

// Whether a record with this id reads a companion field: "sigDesc" (input 520), "pinDesc"
// (input 530, output 660), "paramNr" (input 1340, output 1210), "scriptName" and
// "scriptLocation" (output 10). Every other id ignores them.
bool usesSigDesc(UiValueSide side, UiValueId id);
bool usesPinDesc(UiValueSide side, UiValueId id);
bool usesParamNr(UiValueSide side, UiValueId id);
bool usesScript(UiValueSide side, UiValueId id);

} // namespace uivalueids
