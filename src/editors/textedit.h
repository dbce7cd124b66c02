#pragma once

#include <QPlainTextEdit>

class QPaintEvent;
class QResizeEvent;

// The gutter at the left edge of a text editor: paints the block numbers of its editor.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(QPlainTextEdit *editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPlainTextEdit *m_editor;
};

// A plain-text editor whose line-number gutter can be switched on and off.
class TextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

    // 0 while the numbers are off; else the digits of the block count times the width of '9', plus 3.
    int lineNumberAreaWidth() const;
    bool lineNumbersShown() const { return m_showLineNumbers; }
    QWidget *lineNumberArea() const { return m_area; }
    void lineNumberAreaPaintEvent(QPaintEvent *event);

public Q_SLOTS:
    void showLineNumber_SLOT(bool show);
    void updateLineNumberAreaWidth(int newBlockCount);
    void updateLineNumberAreaWidth();
    void updateLineNumberArea(const QRect &rect, int dy);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LineNumberArea *m_area;
    bool m_showLineNumbers = false;
};
