// The "params" node of the profile configuration: user parameters 0..999, work offsets and
// their names, the tool table, home positions, G92 offset, tool numbers and a few settings.
#include "params/paramnumbers.h"
#include "params/params.h"

#include "config/configlist.h"
#include "machine/axes.h"

namespace {

// The position in this list is a contract: getConfig fills its values array in the same order, and
// the switch in setConfig uses the position as its case number. Entry 0, "length", is the offset
// of axis 2, so there is no zOffset field. A new or moved field has to change in all three places.
const char *const kToolFields[]
        = {"length", "diameter", "xOffset", "yOffset", "xWearOffset", "yWearOffset", "zWearOffset", "diameterWear"};

QString fixed(double v)
{
    return QString::number(v, 'f', 6);
}

// Six significant digits rather than six decimals: 0.02 stays "0.02", while 1234.5678 becomes
// "1234.57".
QString general(double v)
{
    return QString::number(v, 'g', 6);
}

// The node comes from new as a raw pointer, so the caller has to attach it to a parent or hand it
// on. Without a value it serves as a container for children.
ConfigList *node(const QString &name, const QString &value = QString())
{
    return new ConfigList(name, value);
}

// Names the children by axis letter. The matching reader is readVectorNode with letters set to
// true; the work offset bases use numbered names instead.
ConfigList *vectorNode(const QString &name, const Vector6 &v)
{
    ConfigList *n = node(name);
    for (int a = 0; a < 6; ++a)
        n->addChild(node(axisIndexToName(a), fixed(v.value(a))));
    return n;
}

// The child of that name, or null.
const ConfigList *child(const ConfigList *parent, const QString &name)
{
    // findChild also answers with the node itself when the names match; only children count here.
    for (int i = 0; i < parent->childCount(); ++i) {
        // The first match wins, so a later child with the same name is ignored.
        const ConfigList *c = parent->getChild(i);
        if (c->getName() == name)
            return c;
    }
    return nullptr;
}

// Returns false for a missing node as well as for text that is not a number, and leaves v
// untouched in both cases, so a caller can keep its default.
bool toDouble(const ConfigList *n, double &v)
{
    if (!n)
        return false;
    bool ok = false;
    const double d = n->getValue().toDouble(&ok);
    if (ok)
        v = d;
    return ok;
}

// Whole decimal numbers only: "12" converts, "12.0" does not, and then v keeps its earlier value.
// setConfig reuses one variable for several settings and therefore has to test the result each
// time.
bool toInt(const ConfigList *n, int &v)
{
    if (!n)
        return false;
    bool ok = false;
    const int i = n->getValue().toInt(&ok, 10);
    if (ok)
        v = i;
    return ok;
}

// A vector node: every axis that is missing or does not convert counts as 0.
Vector6 readVectorNode(const ConfigList *n, const QString &prefix, bool letters)
{
    Vector6 v;
    for (int a = 0; a < 6; ++a) {
        // With letters the axis letter alone is the name and the prefix is unused; otherwise
        // prefix "axis" and a = 2 give "axis2".
        const QString name = letters ? axisIndexToName(a) : prefix + QString::number(a);
        double d = 0.0;
        if (toDouble(child(n, name), d))
            v.at(a) = d;
    }
    return v;
}

} // namespace

// Writes just the non-zero parameters, which keeps the node short: with only parameters 5 and 120
// set, it holds param_5 and param_120. The caller receives the new tree.
ConfigList *Params::getSavedParamsConfig() const
{
    StoreLock lock(this);
    ConfigList *saved = node(m_savedParamsNodeName);
    for (int n = 0; n <= 999; ++n) {
        if (!isParamZero(n))
            saved->addChild(node(QStringLiteral("param_") + QString::number(n), fixed(val(n))));
    }
    return saved;
}

// Builds a new tree for the caller. The lock is held throughout, so all values belong to one state
// of the store; the getters called here take it again, so it has to be re-entrant.
ConfigList *Params::getConfig()
{
    StoreLock lock(this);
    ConfigList *root = node(m_configName);
    root->addChild(getSavedParamsConfig());
    root->addChild(node(QStringLiteral("offsetBaseNr"), QString::number(getWorkOffsetNr())));

    ConfigList *bases = node(QStringLiteral("offsetBases"));
    for (int i = 1; i <= 9; ++i) {
        ConfigList *base = node(QStringLiteral("base") + QString::number(i));
        base->addChild(node(QStringLiteral("name"), getOffsetName(i)));
        const Vector6 v = getOffsetBase(i);
        // These children are called axis0 to axis5, not by letter, and setConfig asks for them
        // with that prefix.
        for (int k = 0; k < 6; ++k)
            base->addChild(node(QStringLiteral("axis") + QString::number(k), fixed(v.value(k))));
        bases->addChild(base);
    }
    root->addChild(bases);

    ConfigList *tools = node(QStringLiteral("tools"));
    for (int t = 1; t <= m_toolCount; ++t) {
        ConfigList *tool = node(QStringLiteral("tool") + QString::number(t));
        // Same order as kToolFields, with axis 2 first because it is the length. A value in the
        // wrong place would be saved under another field's name.
        const double values[] = {getToolAxisOffset(2, t),     getToolDiameter(t),          getToolAxisOffset(0, t),
                                 getToolAxisOffset(1, t),     getToolAxisWearOffset(0, t), getToolAxisWearOffset(1, t),
                                 getToolAxisWearOffset(2, t), getToolDiameterWear(t)};
        for (int f = 0; f < 8; ++f)
            tool->addChild(node(QLatin1String(kToolFields[f]), fixed(values[f])));
        tools->addChild(tool);
    }
    root->addChild(tools);

    root->addChild(vectorNode(QStringLiteral("g28Pos"), getG28HomePos()));
    root->addChild(vectorNode(QStringLiteral("g30Pos"), getG30HomePos()));
    // Takes the active offset, so while G92 is off six zeros are written, whatever the G92
    // registers hold.
    root->addChild(vectorNode(QStringLiteral("g92Offset"), getActiveG92Offset()));
    root->addChild(node(QStringLiteral("spindleToolNr"), QString::number(getSpindleToolNr())));
    root->addChild(node(QStringLiteral("selectedToolNr"), QString::number(getSelectedToolNr())));
    root->addChild(node(QStringLiteral("toolNrOffset"), QString::number(getToolNrOffset())));
    // The words written here and for the two modes below are compared literally in setConfig, so
    // both sides have to change together.
    root->addChild(node(QStringLiteral("baseUnits"),
                        getNativeUnits() == UNITS_INCH ? QStringLiteral("inches") : QStringLiteral("mm")));
    root->addChild(node(QStringLiteral("ijkMode"),
                        getIjkMode() == IJK_ABSOLUTE ? QStringLiteral("absolute") : QStringLiteral("relative")));
    root->addChild(node(QStringLiteral("g83PeckToler"), general(val(paramnr::cannedCyclePeckTolerance))));
    root->addChild(node(QStringLiteral("xAxisMode"),
                        getXAxisMode() == X_AXIS_DIAMETER ? QStringLiteral("diameter") : QStringLiteral("radius")));
    root->addChild(node(QStringLiteral("PathOptXYZMaxDeviation"), general(val(paramnr::pathOptXYZMaxDeviation))));
    root->addChild(node(QStringLiteral("PathOptABCMaxDeviation"), general(val(paramnr::pathOptABCMaxDeviation))));
    return root;
}

// Applies whatever nodes are present through the ordinary setters, so their checks and signals
// apply here too; a missing node leaves its setting alone. m_deviceDelegat has to be set
// beforehand, because setOffsetBase and the G28 and G30 setters store nothing without it.
void Params::setConfig(ConfigList *root)
{
    if (!root)
        return;
    // Because findChild can answer with the node itself, root may be the configuration node or a
    // tree that contains it.
    const ConfigList *cfg = root->findChild(m_configName);
    if (!cfg)
        return;
    StoreLock lock(this);

    if (const ConfigList *saved = child(cfg, m_savedParamsNodeName)) {
        // A number without a node keeps its current value; the loop does not reset it to zero.
        for (int n = 0; n <= 999; ++n) {
            double v = 0.0;
            if (toDouble(child(saved, QStringLiteral("param_") + QString::number(n)), v))
                setParam(n, v);
        }
    }

    if (const ConfigList *bases = child(cfg, QStringLiteral("offsetBases"))) {
        for (int i = 1; i <= 9; ++i) {
            const ConfigList *base = child(bases, QStringLiteral("base") + QString::number(i));
            if (!base)
                continue;
            const ConfigList *name = child(base, QStringLiteral("name"));
            // An empty name does not replace the present one.
            if (name && !name->getValue().isEmpty())
                setOffsetName(i, name->getValue());
            // The whole vector is replaced once the base node exists: a node holding only axis1
            // sets the other five axes to 0.
            setOffsetBase(i, readVectorNode(base, QStringLiteral("axis"), false));
        }
    }

    // Selected after the bases are loaded, so the signals of setWorkOffsetNr carry the loaded
    // offsets.
    int n = 0;
    if (toInt(child(cfg, QStringLiteral("offsetBaseNr")), n))
        setWorkOffsetNr(n);

    if (const ConfigList *tools = child(cfg, QStringLiteral("tools"))) {
        for (int t = 1; t <= m_toolCount; ++t) {
            const ConfigList *tool = child(tools, QStringLiteral("tool") + QString::number(t));
            if (!tool)
                continue;
            // Offsets before wears: a changed offset clears its wear, the loaded wear comes after.
            for (int f = 0; f < 8; ++f) {
                double v = 0.0;
                // Unlike a vector node, a tool with a missing or unreadable field keeps its
                // present value for that field.
                if (!toDouble(child(tool, QLatin1String(kToolFields[f])), v))
                    continue;
                // The case number is the index into kToolFields; the default case is index 7, the
                // diameter wear.
                switch (f) {
                case 0:
                    setToolAxisOffset(2, t, v);
                    break;
                case 1:
                    setToolDiameter(t, v);
                    break;
                case 2:
                    setToolAxisOffset(0, t, v);
                    break;
                case 3:
                    setToolAxisOffset(1, t, v);
                    break;
                case 4:
                    setToolAxisWearOffset(0, t, v);
                    break;
                case 5:
                    setToolAxisWearOffset(1, t, v);
                    break;
                case 6:
                    setToolAxisWearOffset(2, t, v);
                    break;
                default:
                    setToolDiameterWear(t, v);
                    break;
                }
            }
        }
    }

    // Both home positions pass through setHomePos, which rounds to whole motor steps, so the
    // stored value can differ slightly from the text.
    if (const ConfigList *g28 = child(cfg, QStringLiteral("g28Pos")))
        setG28HomePos(readVectorNode(g28, QString(), true));
    if (const ConfigList *g30 = child(cfg, QStringLiteral("g30Pos")))
        setG30HomePos(readVectorNode(g30, QString(), true));
    if (const ConfigList *g92 = child(cfg, QStringLiteral("g92Offset")))
        setG92Offset(readVectorNode(g92, QString(), true));

    if (toInt(child(cfg, QStringLiteral("spindleToolNr")), n))
        setSpindleToolNr(n);
    if (toInt(child(cfg, QStringLiteral("selectedToolNr")), n))
        setSelectedToolNr_SLOT(n);
    if (toInt(child(cfg, QStringLiteral("toolNrOffset")), n))
        setToolNrOffset(n);

    double v = 0.0;
    if (toDouble(child(cfg, QStringLiteral("g83PeckToler")), v))
        setCannedCyclePeckTolerance(v);

    // An unknown word is not rejected, it selects the other choice: here anything but "mm" means
    // inches, below anything but "relative" means absolute, and anything but "diameter" means
    // radius.
    if (const ConfigList *units = child(cfg, QStringLiteral("baseUnits")))
        setNativeUnits(units->getValue() == QLatin1String("mm") ? UNITS_MM : UNITS_INCH, false);
    if (const ConfigList *ijk = child(cfg, QStringLiteral("ijkMode")))
        setIjkMode(ijk->getValue() != QLatin1String("relative"));
    if (const ConfigList *xMode = child(cfg, QStringLiteral("xAxisMode")))
        setXAxisMode(xMode->getValue() == QLatin1String("diameter") ? 1 : 0);

    if (toDouble(child(cfg, QStringLiteral("PathOptXYZMaxDeviation")), v))
        setPathOptXYZMaxDeviation(v);
    if (toDouble(child(cfg, QStringLiteral("PathOptABCMaxDeviation")), v))
        setPathOptABCMaxDeviation(v);
}
