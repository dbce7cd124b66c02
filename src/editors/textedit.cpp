/*
 * Keeps a line-number gutter beside a plain-text editor. The editor reserves room with a left
 * viewport margin, and the gutter widget lies over that margin. Width, scrolling and painting are
 * decided by the editor; the gutter only forwards to it, so margin and gutter geometry must both
 * come from lineNumberAreaWidth().
 */
#include "editors/textedit.h"

#include "editors/codeeditor.h"

#include <QApplication>
#include <QPainter>
#include <QTextBlock>

LineNumberArea::LineNumberArea(QPlainTextEdit *editor) : QWidget(editor), m_editor(editor) { }

// Only the width matters; the height comes from the editor when it sets the geometry.
QSize LineNumberArea::sizeHint() const
{
    if (const auto *code = qobject_cast<CodeEditor *>(m_editor))
        return QSize(code->lineNumberAreaWidth(), 0);
    const auto *edit = qobject_cast<TextEdit *>(m_editor);
    return QSize(edit ? edit->lineNumberAreaWidth() : 0, 0);
}

// The editor does the painting because the block geometry it needs is protected in QPlainTextEdit.
void LineNumberArea::paintEvent(QPaintEvent *event)
{
    if (auto *code = qobject_cast<CodeEditor *>(m_editor))
        code->lineNumberAreaPaintEvent(event);
    else if (auto *edit = qobject_cast<TextEdit *>(m_editor))
        edit->lineNumberAreaPaintEvent(event);
}

TextEdit::TextEdit(QWidget *parent) : QPlainTextEdit(parent), m_area(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, qOverload<int>(&TextEdit::updateLineNumberAreaWidth));
    connect(this, &QPlainTextEdit::updateRequest, this, &TextEdit::updateLineNumberArea);
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

int TextEdit::lineNumberAreaWidth() const
{
    if (!m_showLineNumbers)
        return 0;
    int digits = 1;
    // 250 blocks: 250 and 25 each add a digit, 2 ends the loop, which makes three digits.
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return digits * fontMetrics().horizontalAdvance(QLatin1Char('9')) + 3;
}

void TextEdit::showLineNumber_SLOT(bool show)
{
    m_showLineNumbers = show;
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    // The margin resizes the viewport only while it is laid out; set the gutter now as well.
    const QRect cr = contentsRect();
    m_area->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void TextEdit::updateLineNumberAreaWidth(int newBlockCount)
{
    Q_UNUSED(newBlockCount);
    updateLineNumberAreaWidth();
}

void TextEdit::updateLineNumberAreaWidth()
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void TextEdit::updateLineNumberArea(const QRect &rect, int dy)
{
    // A scroll moves the painted numbers along; otherwise only the changed strip is repainted.
    if (dy != 0)
        m_area->scroll(0, dy);
    else
        m_area->update(0, rect.y(), m_area->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth();
}

void TextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The gutter is in no layout, so its height has to follow the editor here.
    const QRect cr = contentsRect();
    m_area->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void TextEdit::lineNumberAreaPaintEvent(QPaintEvent *event)
{
    QPainter painter(m_area);
    const QPalette palette = QApplication::palette();
    painter.fillRect(event->rect(), palette.color(QPalette::Base));
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    painter.setPen(palette.color(QPalette::Text));
    while (block.isValid() && top <= event->rect().bottom()) {
        // Invisible blocks get no number drawn but are still counted, so later numbers stay right.
        // Block numbers start at 0, hence the + 1.
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_area->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        block = block.next();
        // Blocks adjoin, so one block's bottom is the next one's top.
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}
