#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

class QDomNode;

// Normalised form of a configuration name: " " -> "_", "+" -> "plus", "-" -> "minus".
QString normaliseConfigName(const QString &name);

// One node of a configuration tree: a named text value with ordered, owned children.
// Trees are short-lived: built for one save or load by one thread, then destroyed by the
// owner of the root.
class ConfigList
{
public:
    explicit ConfigList(const QString &name = QString(), const QString &value = QString());
    virtual ~ConfigList();

    ConfigList(const ConfigList &) = delete;
    ConfigList &operator=(const ConfigList &) = delete;

    QString getName() const { return m_name; }
    void setName(const QString &name);
    QString getValue() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    bool hasValue() const;

    // A deep copy of this node and everything below it (names, values, enciphered marks), owned by
    // the caller and without a parent.
    ConfigList *copy() const;
    // Appends the node and makes this node its parent; null is ignored.
    void addChild(ConfigList *child);
    ConfigList *getChild(int index) const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    ConfigList *lastChild() const { return m_children.back(); }
    ConfigList *getParent() const { return m_parent; }

    // This node when its own name matches, else the first direct child of that name, else null.
    ConfigList *findChild(const QString &name) const;
    // Walks (and creates) the path below this node, then appends a new node name=value there.
    void setValueAtPath(const QStringList &path, const QString &name, const QString &value);
    void clearChildren();
    // Destroys the direct children of that name; returns how many there were.
    int removeChildren(const QString &name);
    // Destroys the child at that index; an index outside the children changes nothing.
    void removeChild(int index);

    void setEncrypted(bool encrypted) { m_encrypted = encrypted; }
    bool isEncrypted() const { return m_encrypted; }

    void resetCursors();
    int getCursor() const { return m_cursor; }
    void advanceCursor() { ++m_cursor; }

    // The profile file form of the tree (XML, enciphered sections, legacy renames). read takes
    // only a regular file of at most boundedfile::kMaxConfigFileBytes; a file it refuses for that
    // rule gives the path and the reason for the operator in *refusal (empty for every other failure).
    bool read(const QString &filePath, QString *refusal = nullptr);
    bool write(const QString &filePath);
    // The XML text of the tree rooted here, as write() stores it (enciphered sections included);
    // a null text when it cannot be formed, with the reason in *error when given.
    QString toXml(QString *error = nullptr);

private:
    // toXml's work; throws TextException (the cipher's errors, a section that would not read
    // back), which toXml turns into its result.
    QString serialise();
    // Recursive step of read(): an element or text node into this node, at the given nesting
    // level (the root is 1, enciphered sections count with their own levels); false when the
    // tree goes deeper than kMaxXmlDepth (config/xmldepth.h).
    bool loadNode(const QDomNode &node, const QString &enclosingName, bool isRoot, int depth);

    std::vector<ConfigList *> m_children;
    QString m_name;
    QString m_value;
    ConfigList *m_parent = nullptr;
    int m_cursor = 0;
    bool m_encrypted = false;
};

// Trees handed over by signal (the receiver owns them) travel as plain pointers.
Q_DECLARE_METATYPE(ConfigList *)
