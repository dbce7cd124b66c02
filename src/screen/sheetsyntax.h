#pragma once

#include <QString>
#include <QVector>

// A style sheet read the way Qt 5.15's own parser reads it, so that a check of the sheet and Qt
// never disagree on where a string, a comment or a url() begins and ends. Qt first replaces every
// hexadecimal escape in the whole text (a backslash and up to six hex digits, nothing after them
// taken; a code above FFFF stays as written), then splits the result into tokens, each at the
// longest match of its grammar, and drops one backslash of every escape when it takes a token's
// text. Where Qt's scanner meets a character no token starts with (a "%", "&", a NUL, a character
// from 128 to 255, a backslash that escapes nothing) it stops and ignores the rest of the sheet;
// this reading marks the character and reads on, so that it sees everything Qt sees and more.
namespace sheetsyntax {

// Qt's token types; Stop marks a character where Qt's scanner ends the sheet.
enum class Kind {
    Space, // whitespace or a comment
    Cdo,
    Cdc,
    Includes,
    DashMatch,
    BeginsWith,
    EndsWith,
    Contains,
    LBrace, // with the whitespace before it, as Qt takes it
    Plus,   // likewise
    Greater,
    Comma,
    Tilde,
    String,
    Invalid, // a string without its closing quote
    Ident,
    Hash,
    AtKeyword,
    Exclamation,
    Length,
    Percentage,
    Number,
    Function, // a name and its opening parenthesis
    Colon,
    Semicolon,
    RBrace,
    Slash,
    Minus,
    Dot,
    Star,
    LBracket,
    RBracket,
    Equal,
    LParen,
    RParen,
    Or,
    Stop,
};

struct Token
{
    Kind kind;
    int start;
    int length;
};

// The text Qt's scanner reads: the hexadecimal escapes replaced. source holds, for each character
// of text and one past its end, where it comes from in the sheet; it is empty when the sheet has
// no backslash, and the text is the sheet.
struct Preprocessed
{
    QString text;
    QVector<int> source;
    int sourceOf(int at) const { return source.isEmpty() ? at : source.at(at); }
};
Preprocessed preprocess(const QString &sheet);

// The tokens of a preprocessed text, in order, covering all of it.
QVector<Token> scan(const QString &text);

// A token's text as Qt's parser takes it: each backslash before another character dropped.
QString lexem(const QString &text, const Token &token);

// A sheet whose preprocessing gives text back exactly: the backslashes before a hexadecimal
// digit and the NUL characters written as escapes that the preprocessing turns into them.
QString encode(const QString &text);

// A string token (for a preprocessed text) whose content Qt's parser takes as text.
QString quoted(const QString &text);

} // namespace sheetsyntax
