#pragma once

#include "config/qobjectconf.h"
#include "keys/keyfunction.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QStringList>

class ConfigList;

// One window's key sequences: function to sequence, in the function order. No two functions
// hold the same non-empty sequence: every binding goes through setKeySequence. Used on the GUI
// thread only; the engine's keeper of the profile's node reaches it through the key layer there.
class KeySequencesManager : public QObjectConf
{
    Q_OBJECT
public:
    explicit KeySequencesManager(QObject *parent = nullptr);

    // Registers a function without a sequence; the default is what a stored sequence that
    // cannot be read falls back to.
    void addKeyFunction(const KeyFunctionId &id, const QKeySequence &defaultSequence = QKeySequence());
    // False, nothing changed, for an empty id or a sequence another function holds.
    bool setKeySequence(const KeyFunctionId &id, const QKeySequence &sequence);
    // Looked up by the whole key (place, group and name).
    QKeySequence getKeySequence(const KeyFunctionId &id) const;
    QKeySequence getDefaultSequence(const KeyFunctionId &id) const;
    KeyFunctionId findKeyFunction(const QKeySequence &sequence) const;
    QList<KeyFunctionId> findKeyFunctions(const QList<QKeySequence> &sequences) const;
    QStringList getGroups() const;
    QList<KeyFunctionId> getConfigurableKeyFunctions() const;
    QList<KeyFunctionId> getConfigurableKeyFunctions(const QString &group) const;

    // Node "KeySequencesManager": one element per group, in it one per configurable function
    // with its sequence in portable text.
    ConfigList *getConfig() override;
    // Applies a stored set (the node itself or its first "KeySequencesManager" child). The
    // functions the set names are cleared and then bound as one set: sequences are taken in
    // function order, a sequence an earlier function of the set (or a function the set does
    // not name) holds is refused, and a function whose stored text Qt cannot read gets its
    // default when that is free. Functions the set does not name keep their sequence.
    void setConfig(ConfigList *config) override;
    void emitAllValues() override { }
    void setDefaultConfigName() override;

    // A text Qt reads as a sequence of known keys (the empty text reads as no sequence).
    static bool isReadableSequence(const QString &text);

private:
    QMap<KeyFunctionId, QKeySequence> m_sequences;
    QMap<KeyFunctionId, QKeySequence> m_defaults;
};
