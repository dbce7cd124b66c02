#pragma once

#include <QByteArray>
#include <QString>

// The deepest element nesting the program's XML readers accept. Profile files and archive
// indexes come from users and other machines; their readers (Qt's DOM parser and our own node
// loaders) recurse once per level, so a document nested some ten thousand levels deep would
// overflow the stack. Nothing the program writes comes near this limit.
inline constexpr int kMaxXmlDepth = 256;

// Checks XML text (UTF-8) before it is handed to a recursive parser: an empty result when no
// element lies deeper than maxDepth levels (the root is level 1), else the reason for refusing
// it. The check reads the markup lexically, without recursion and without requiring the text to
// be well-formed (the parser reports that), and counts again as a streaming parser reads the
// bytes (in the encoding they declare); either count over the limit refuses. A document type declaration with an internal subset
// is refused as well: entity declarations could build nesting the text itself does not show.
QString xmlNestingError(const QByteArray &xml, int maxDepth = kMaxXmlDepth);
