/*
 * Colours G-code by running regular-expression rules over each line and then laying parenthesised
 * comments over the result. Colours, formats and rules are built in that order, since each step
 * copies from the one before; a changed colour shows up in the rules only after the later steps
 * run again. The editor variant limits the time spent per event-loop turn: a line that comes too
 * late joins a waiting range, and a zero timer works through that range. The list variant has no
 * such limit and colours one row at a time for the delegate, which paints through a single
 * document.
 */
#include "screen/gcodehighlighter.h"

#include "config/colorpalettes.h"
#include "engine/engine.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

bool RuleHighlighter::isDarkTheme(Engine *engine)
{
    Engine *e = engine ? engine : Engine::createdInstance();
    return e && e->isDarkMode();
}

void RuleHighlighter::applyRules(const QString &text, const QVector<HighlightingRule> &rules)
{
    for (const HighlightingRule &rule : rules) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                setFormat(m.capturedStart(), m.capturedLength(), rule.format);
        }
    }
}

void RuleHighlighter::applyRanges(const QString &text, const QRegularExpression &startExpression,
                                  const QRegularExpression &endExpression, const QTextCharFormat &format)
{
    // Qt compares this state with the block's former one and colours the next block again when it
    // changed, which is how an opened or closed comment spreads.
    setCurrentBlockState(0);
    int start = previousBlockState() == 1 ? 0 : text.indexOf(startExpression);
    while (start >= 0) {
        // In "G1 (a) X2 (b" the first range starts at 3 and ends at 5, giving length 3; the second
        // starts at 10, finds no end, takes the last 2 characters and leaves the state at 1.
        const QRegularExpressionMatch end = endExpression.match(text, start);
        int length = 0;
        if (!end.hasMatch()) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end.capturedStart() - start + end.capturedLength();
        }
        setFormat(start, length, format);
        start = text.indexOf(startExpression, start + length);
    }
}

Highlighter::Highlighter(QTextDocument *document, Engine *engine)
    : RuleHighlighter(document), commentStartExpression(QStringLiteral("\\(")),
      commentEndExpression(QStringLiteral("\\)")), m_engine(engine)
{ }

void Highlighter::setupColors()
{
    const bool dark = isDarkTheme(m_engine);
    for (int axis = 0; axis < 3; ++axis)
        m_axisColors[axis] = colorpalettes::gCodeAxisColor(axis);
    m_gmColor = dark ? QColor(Qt::cyan) : QColor(Qt::darkBlue);
    m_parameterColor = dark ? QColor(Qt::green) : QColor(Qt::darkGreen);
    m_lineNumberColor = QColor(Qt::lightGray);
    m_commentColor = QColor(Qt::darkGray);
    m_prefixColor = QColor(Qt::darkGray);
}

void Highlighter::setupFormats()
{
    axisXFormat.setForeground(QBrush(m_axisColors[0]));
    axisYFormat.setForeground(QBrush(m_axisColors[1]));
    axisZFormat.setForeground(QBrush(m_axisColors[2]));
    gmWordFormat.setForeground(QBrush(m_gmColor));
    gmWordFormat.setFontWeight(QFont::Normal);
    commentFormat.setFontItalic(true);
    commentFormat.setForeground(QBrush(m_commentColor));
    lineNumberWordFormat.setForeground(QBrush(m_lineNumberColor));
    lineNumberWordFormat.setFontWeight(QFont::Normal);
    lineNumberWordFormat.setFontItalic(true);
    parameterWordFormat.setForeground(QBrush(m_parameterColor));
    prefixFormat.setForeground(QBrush(m_prefixColor));
}

void Highlighter::setupRules()
{
    // Cleared first, as reloadStyle runs this again and would otherwise double the rules.
    highlightingRules.clear();
    const QString number = QStringLiteral("[-?\\d{0,12}\\.?\\d{0,12}]{1,}");
    const auto add = [this](const QString &pattern, const QTextCharFormat &format) {
        HighlightingRule rule;
        rule.pattern = QRegularExpression(pattern);
        rule.pattern.optimize();
        rule.format = format;
        highlightingRules.append(rule);
    };
    add(QStringLiteral("[G,g]\\d{0,12}\\.?\\d{0,12}"), gmWordFormat);
    add(QStringLiteral("[M,m]\\d+"), gmWordFormat);
    add(QStringLiteral("[N,n]\\d+"), lineNumberWordFormat);
    add(QStringLiteral(";[^\n]*"), commentFormat);
    for (const char *letter : {"[F,f]", "[R,r]", "[S,s]", "[I,i]", "[J,j]", "[K,k]"})
        add(QLatin1String(letter) + number, parameterWordFormat);
    add(QStringLiteral("[T,t]\\d+"), parameterWordFormat);
    add(QStringLiteral("[H,h]\\d+"), parameterWordFormat);
    add(QStringLiteral("[L,l]\\d+"), parameterWordFormat);
    add(QStringLiteral("[P,p]") + number, parameterWordFormat);
    add(QStringLiteral("[X,x]") + number, axisXFormat);
    add(QStringLiteral("[Y,y]") + number, axisYFormat);
    add(QStringLiteral("[Z,z]") + number, axisZFormat);
}

void Highlighter::setFontOnFormats(const QFont &font)
{
    // setFont replaces weight and italics as well, so setupFormats has to run after this to put
    // them back.
    for (QTextCharFormat *f : {&prefixFormat, &gmWordFormat, &parameterWordFormat, &lineNumberWordFormat,
                               &commentFormat, &axisXFormat, &axisYFormat, &axisZFormat})
        f->setFont(font);
}

void Highlighter::highlightBlock(const QString &text)
{
    // The prefix is coloured first, so rule matches inside it win; a colon at position 0 leaves no
    // prefix.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0)
        setFormat(0, colon, prefixFormat);
    applyRules(text, highlightingRules);
    // Comes last so that words inside a comment lose their own colours: in "G1 (X5)" the X rule
    // colours "X5" and this then covers all of "(X5)".
    applyRanges(text, commentStartExpression, commentEndExpression, commentFormat);
}

// The base constructor builds no rules, so that is done here. Both cursors are tied to the
// document and Qt moves them along with edits, so waiting positions still fit when text is
// inserted or removed before them.
GCodeEditorHighlighter::GCodeEditorHighlighter(QTextDocument *document, Engine *engine)
    : Highlighter(document, engine), m_from(document), m_through(document)
{
    setupColors();
    setupFormats();
    setupRules();
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &GCodeEditorHighlighter::colourWaitingLines);
}

void GCodeEditorHighlighter::reloadStyle()
{
    setupColors();
    setupFormats();
    setupRules();
}

void GCodeEditorHighlighter::stopColouring()
{
    m_stopped = true;
    m_pending = false;
    m_nextTurn.stop();
}

// The first call in a turn starts the clock and later lines share it. The check comes before a
// line and not during one, so a line begun at 49 ms is still finished.
bool GCodeEditorHighlighter::turnSpent()
{
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_turn.start();
        // The turn ends when the event loop next delivers what was posted.
        QMetaObject::invokeMethod(
                this, [this] { m_turnOpen = false; }, Qt::QueuedConnection);
    }
    return m_turn.elapsed() >= kTurnBudgetMs;
}

void GCodeEditorHighlighter::highlightBlock(const QString &text)
{
    // After stopColouring a line is coloured at once whatever the time, because no later turn
    // would pick it up.
    if (m_stopped || !turnSpent()) {
        Highlighter::highlightBlock(text);
        m_lastColoured = currentBlock().position();
        return;
    }
    waitForNextTurn();
}

void GCodeEditorHighlighter::waitForNextTurn()
{
    // The line keeps what it has: its colours are given again as they are, its state is left
    // alone, so the lines after it are not coloured again for it in this turn.
    const QTextBlock block = currentBlock();
    // Qt applies just the formats set during this call, so without this the line would lose its
    // colours.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        setFormat(range.start, range.length, range.format);
    const int at = block.position();
    if (!m_pending) {
        m_pending = true;
        m_from.setPosition(at);
        m_through.setPosition(at);
    } else {
        // The range grows to span every waiting line: positions 120, 80 and 300 in turn give 80 to
        // 300.
        if (at < m_from.position())
            m_from.setPosition(at);
        if (at > m_through.position())
            m_through.setPosition(at);
    }
    if (!m_nextTurn.isActive())
        m_nextTurn.start();
}

void GCodeEditorHighlighter::colourWaitingLines()
{
    QTextDocument *doc = document();
    if (!m_pending || m_stopped || !doc || m_from.document() != doc) {
        m_pending = false;
        return;
    }
    // A turn of its own, started now.
    m_turnOpen = false;
    // Called for its effect, which is to reopen the turn and restart the clock.
    turnSpent();
    QScopedValueRollback<bool> colouring(m_colouringWaiting, true);
    while (m_pending && m_turn.elapsed() < kTurnBudgetMs) {
        const QTextBlock block = doc->findBlock(m_from.position());
        // Read before the line is coloured, because waitForNextTurn sets both cursors anew if a
        // line is put off while m_pending is false.
        const int through = m_through.position();
        m_pending = false;
        m_lastColoured = -1;
        // Colours the line and, while its state changes, the lines after it; where the turn is
        // spent in there, the rest waits again.
        rehighlightBlock(block);
        if (m_pending) {
            // A waiting range of 80 to 300 that is put off at 150 comes back as 150 to 150; this
            // restores the end at 300.
            if (through > m_through.position())
                m_through.setPosition(through);
            break;
        }
        // Qt may have gone on past the line asked for, so work resumes after the last one done,
        // and it ends once the next line starts beyond the old end.
        const QTextBlock last = m_lastColoured >= 0 ? doc->findBlock(m_lastColoured) : block;
        const QTextBlock next = last.isValid() ? last.next() : QTextBlock();
        if (next.isValid() && next.position() <= through) {
            m_pending = true;
            m_from.setPosition(next.position());
            m_through.setPosition(through);
        }
    }
    // When the loop runs out of time with a range it set itself, nothing has started the timer
    // yet.
    if (m_pending)
        m_nextTurn.start();
}

GCodeListHighlighter::GCodeListHighlighter(QTextDocument *document, Engine *engine)
    : Highlighter(document, engine), m_font(QStringLiteral("consolas"), 10)
{
    setFontOnFormats(m_font);
    setupColors();
    setupFormats();
    setupRules();
}

void GCodeListHighlighter::reloadStyle()
{
    setFontOnFormats(m_font);
    setupColors();
    setupFormats();
    setupRules();
}

HighlighterDelegate::HighlighterDelegate(QObject *parent, Engine *engine)
    : QStyledItemDelegate(parent), m_document(new QTextDocument(this))
{
    // The highlighter is owned by the document, and the document by the delegate, so no pointer to
    // it is kept.
    new GCodeListHighlighter(m_document, engine);
}

void HighlighterDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.state & QStyle::State_Selected) {
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomRight());
        gradient.setColorAt(0, QColor(200, 200, 200, 255));
        gradient.setColorAt(1, QColor(225, 225, 225, 255));
        painter->fillRect(option.rect, gradient);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(option.rect, option.palette.brush(QPalette::Current, QPalette::Midlight));
    }
    QStyleOptionViewItem copy = option;
    painter->save();
    const QVariant decoration = index.data(Qt::DecorationRole);
    const QIcon icon = decoration.canConvert<QIcon>() ? decoration.value<QIcon>() : QIcon();
    if (!icon.isNull())
        icon.paint(painter, copy.rect, Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
    // Each row overwrites the one document, so the text has to be set before drawing and holds for
    // this row alone.
    m_document->setPlainText(index.data(Qt::DisplayRole).toString());
    const QSize iconSize = icon.isNull() ? QSize() : icon.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off);
    QRect textRect = copy.rect;
    // setTop keeps the bottom edge, so the height grows too: a row at y 40 of height 20 becomes y
    // 36 and height 24.
    textRect.setTop(copy.rect.y() - 4);
    textRect.setLeft(iconSize.width() > 0 ? iconSize.width() : 0);
    painter->translate(textRect.topLeft());
    m_document->drawContents(painter, QRectF(0, 0, textRect.width(), textRect.height()));
    painter->restore();
}
