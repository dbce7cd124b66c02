#include "screen/gcodehighlighter.h"

#include "config/colorpalettes.h"
#include "engine/engine.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>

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
    setCurrentBlockState(0);
    int start = previousBlockState() == 1 ? 0 : text.indexOf(startExpression);
    while (start >= 0) {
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
    for (QTextCharFormat *f : {&prefixFormat, &gmWordFormat, &parameterWordFormat, &lineNumberWordFormat,
                               &commentFormat, &axisXFormat, &axisYFormat, &axisZFormat})
        f->setFont(font);
}

void Highlighter::highlightBlock(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0)
        setFormat(0, colon, prefixFormat);
    applyRules(text, highlightingRules);
    applyRanges(text, commentStartExpression, commentEndExpression, commentFormat);

    if (processEventsWhileHighlighting) {
        const quint32 n = m_highlightedBlockCount++;
        if (n >= eventPassInterval) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_highlightedBlockCount = 0;
        }
    }
}

GCodeEditorHighlighter::GCodeEditorHighlighter(QTextDocument *document, Engine *engine) : Highlighter(document, engine)
{
    setupColors();
    setupFormats();
    setupRules();
    processEventsWhileHighlighting = true;
}

void GCodeEditorHighlighter::reloadStyle()
{
    setupColors();
    setupFormats();
    setupRules();
}

GCodeListHighlighter::GCodeListHighlighter(QTextDocument *document, Engine *engine)
    : Highlighter(document, engine), m_font(QStringLiteral("consolas"), 10)
{
    setFontOnFormats(m_font);
    setupColors();
    setupFormats();
    setupRules();
    processEventsWhileHighlighting = false;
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
    m_document->setPlainText(index.data(Qt::DisplayRole).toString());
    const QSize iconSize = icon.isNull() ? QSize() : icon.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off);
    QRect textRect = copy.rect;
    textRect.setTop(copy.rect.y() - 4);
    textRect.setLeft(iconSize.width() > 0 ? iconSize.width() : 0);
    painter->translate(textRect.topLeft());
    m_document->drawContents(painter, QRectF(0, 0, textRect.width(), textRect.height()));
    painter->restore();
}
