/*
 * Runs the script editor's widget: gutter, line highlight and completion popups. Cursor moves and
 * update requests rebuild m_lineStarts, from which the current line index and its highlight
 * follow. Ctrl+Space reaches showPrompts_SLOT through the event filter; it scans the whole script
 * for names bound to known objects and offers either the general list or one object's members.
 * While a popup is up, m_shown points to it and further keys restart a short timer that refilters
 * or hides it. A choice comes back through methodChoosed_SLOT, which replaces the last
 * m_replaceLength characters before the cursor, so that count has to match the popup on show.
 */
#include "editors/codeeditor.h"

#include "editors/syntaxprompters.h"
#include "editors/textedit.h"
#include "engine/engine.h"
#include "outside/outsidemanager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>

namespace {

// The word before the cursor with at most one dot in it: "x = d.mo" gives "d.mo", and "a.b.c"
// gives "b.c".
const QString kWordPattern = QStringLiteral("[A-Za-z0-9_]+(\\.?[A-Za-z0-9_]*)?$");
// The last dot and the partial member after it, with an opening parenthesis if there is one:
// "d.mo" gives ".mo", and "d." gives just ".".
const QString kMemberTail = QStringLiteral("\\.[A-Za-z0-9_]*\\(?$");

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// Keeps the order of first appearance, which findReferenceNames relies on for its line order.
void appendOnce(QStringList &list, const QStringList &more)
{
    for (const QString &text : more) {
        if (!list.contains(text))
            list << text;
    }
}

} // namespace

CodeEditor::CodeEditor(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    const Engine *engine = Engine::createdInstance();
    // Without an engine the highlight is the yellow of the light mode.
    m_lineColor = engine && engine->isDarkMode() ? QApplication::palette().color(QPalette::Base).lighter(150)
                                                 : QColor(255, 255, 0);
    // The gutter has to exist before the signals below are connected, since updateLineNumberArea
    // uses m_area without a check.
    m_area = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::blockCountChanged);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::cursorPositionChanged);
    appendPlainText(text.isEmpty() ? QStringLiteral(" ") : text);
    // highlightLine looks up where a line begins in m_lineStarts, so the table is built first.
    rebuildLineStarts();
    highlightLine(0, m_lineColor);
    setFocus(Qt::OtherFocusReason);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    rebuildLineStarts();
    m_currentLine = lineIndexOf(textCursor().position());
    highlightCurrentLine();

    m_device = new SyntaxPrompterDevice(this);
    m_module = new SyntaxPrompterModule(this);
    m_general = new SyntaxPrompterGeneral(this);
    m_msg = new SyntaxPrompterMsg(this);
    m_gui = new SyntaxPrompterGui(this);
    for (SyntaxPrompter *p : {static_cast<SyntaxPrompter *>(m_device), static_cast<SyntaxPrompter *>(m_module),
                              static_cast<SyntaxPrompter *>(m_general), static_cast<SyntaxPrompter *>(m_msg),
                              static_cast<SyntaxPrompter *>(m_gui)})
        connectPrompter(p);
    // Single shot: each start(25) during typing restarts the wait, so a fast run of keys ends in
    // one refresh.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CodeEditor::timer_SLOT);
    // The editor filters its own events, so eventFilter sees a key before the text widget acts on
    // it.
    installEventFilter(this);
}

CodeEditor::~CodeEditor()
{
    // The popups close while they die; their reports must not reach a half-destroyed editor.
    for (SyntaxPrompter *p : findChildren<SyntaxPrompter *>())
        p->disconnect(this);
}

void CodeEditor::connectPrompter(SyntaxPrompter *prompter)
{
    // Not modal in any way: a window-modal popup would block the editor's window, and the
    // operator keeps typing into the editor while the popup refilters.
    prompter->setWindowModality(Qt::NonModal);
    prompter->setModal(false);
    // Qt::UniqueConnection keeps a second call for the same popup from delivering a choice twice,
    // which would delete and insert text twice.
    connect(prompter, &SyntaxPrompter::methodChoosed_SIG, this, &CodeEditor::methodChoosed_SLOT, Qt::UniqueConnection);
    connect(prompter, &SyntaxPrompter::shown_SIG, this, &CodeEditor::prompterShown_SLOT, Qt::UniqueConnection);
    connect(prompter, &SyntaxPrompter::closed_SIG, this, &CodeEditor::prompterClosed_SLOT, Qt::UniqueConnection);
    connect(prompter, &SyntaxPrompter::keyClicked_SIG, this, &CodeEditor::keyClicked_SLOT, Qt::UniqueConnection);
}

QWidget *CodeEditor::lineNumberArea() const
{
    return m_area;
}

int CodeEditor::lineNumberAreaWidth() const
{
    // With 120 blocks the loop sees 120 and 12 and stops at 1, so digits is 3 and the gutter is
    // four digit widths plus 3 wide.
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return (digits + 1) * fontMetrics().horizontalAdvance(QLatin1Char('9')) + 3;
}

void CodeEditor::blockCountChanged(int newBlockCount)
{
    // The width is taken from blockCount() itself, which is why updateLineNumberArea can pass 0.
    Q_UNUSED(newBlockCount);
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void CodeEditor::updateLineNumberArea(const QRect &rect, int dy)
{
    // A vertical scroll moves the painted numbers along with the text; otherwise just the strip
    // beside the changed rectangle is repainted.
    if (dy != 0)
        m_area->scroll(0, dy);
    else
        m_area->update(0, rect.y(), m_area->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        blockCountChanged(0);
    rebuildLineStarts();
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the viewport; the gutter is no part of that layout and is placed by
    // hand over the left margin kept free by setViewportMargins.
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_area->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
}

void CodeEditor::lineNumberAreaPaintEvent(QPaintEvent *event)
{
    // The application's colours, whatever style sheet the editor carries.
    const QPalette palette = QApplication::palette();
    QPainter painter(m_area);
    painter.fillRect(event->rect(), palette.color(QPalette::Base));
    QTextBlock block = firstVisibleBlock();
    // Block numbers count from 0, the numbers shown from 1.
    int number = block.blockNumber() + 1;
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    painter.setPen(palette.color(QPalette::Text));
    while (block.isValid() && top <= event->rect().bottom()) {
        // Blocks above the repainted strip and hidden blocks are not drawn but still counted, so
        // the numbers after them stay right.
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_area->width(), fontMetrics().height(), Qt::AlignRight, QString::number(number));
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++number;
    }
}

void CodeEditor::highlightCurrentLine()
{
    // A read-only editor keeps the line that highlightLine marked; moving the cursor there does
    // not move the mark.
    if (isReadOnly())
        return;
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(m_lineColor);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    // A full-width selection with an empty cursor colours the line the cursor stands in; the
    // user's own selection must not widen it.
    selection.cursor.clearSelection();
    setExtraSelections({selection});
}

void CodeEditor::highlightLine(int line, const QColor &color)
{
    // The index is kept as given, even when it is out of range and the mark falls back to position
    // 0, so code that uses m_currentLine checks its range first.
    m_currentLine = line;
    QTextCursor cursor(document());
    // m_lineStarts may be older than the document. characterCount() includes the final block
    // separator, so the count minus 1 is the last position a cursor can take.
    cursor.setPosition(line >= 0 && line < m_lineStarts.size()
                               ? qMin(m_lineStarts.at(line), document()->characterCount() - 1)
                               : 0);
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(color);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = cursor;
    setExtraSelections({selection});
}

void CodeEditor::refreshLineHighlight()
{
    highlightLine(m_currentLine, m_lineColor);
}

void CodeEditor::cursorPositionChanged()
{
    // lineIndexOf reads m_lineStarts, so the table must be brought up to date before the lookup.
    // The index is followed in a read-only editor too, though the highlight is not.
    rebuildLineStarts();
    m_currentLine = lineIndexOf(textCursor().position());
    highlightCurrentLine();
}

void CodeEditor::rebuildLineStarts()
{
    m_lineStarts.clear();
    const QStringList lines = toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int start = 0;
    for (const QString &line : lines) {
        m_lineStarts.append(start);
        // The 1 stands for the line end, a single character in toPlainText(): "ab\ncd" gives the
        // starts 0 and 3. An empty text still gives one line starting at 0, so the table is never
        // empty after a rebuild.
        start += line.size() + 1;
    }
}

int CodeEditor::lineIndexOf(int position) const
{
    int found = 0;
    for (int i = 0; i < m_lineStarts.size(); ++i) {
        if (m_lineStarts.at(i) <= position)
            found = i;
        if (m_lineStarts.at(i) >= position)
            break;
    }
    return found;
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called: the word under the pointer becomes the selection, and
    // setTextCursor brings the line highlight along.
    QTextCursor cursor = cursorForPosition(event->pos());
    cursor.select(QTextCursor::WordUnderCursor);
    setTextCursor(cursor);
}

void CodeEditor::hidePrompters()
{
    m_device->hide();
    m_module->hide();
    m_msg->hide();
    m_gui->hide();
    m_general->hide();
}

QString CodeEditor::escapeRegExp(const QString &text)
{
    return QRegularExpression::escape(text);
}

QStringList CodeEditor::findReferenceNames(const QStringList &lines, const QString &pattern)
{
    QStringList names;
    // Group 2 is the text matched by the pattern. Groups are numbered by their opening
    // parenthesis, so groups inside the pattern come later and don't shift it.
    const QRegularExpression used(QStringLiteral("([A-Za-z0-9_]*=)?(") + pattern + QStringLiteral(")\\."));
    const QRegularExpression assigned(QStringLiteral("([A-Za-z0-9_]*)=(?:") + pattern + QStringLiteral(")$"));
    // A name with a pattern that is no valid expression matches nothing.
    if (!used.isValid() || !assigned.isValid())
        return names;
    for (const QString &raw : lines) {
        // Spaces go first, so "x = Device()" and "x=Device()" read the same. For the pattern of
        // Device() both give "x", while "y = Device().run()" gives "Device()".
        const QString line = withoutSpaces(raw);
        const QRegularExpressionMatch use = used.match(line);
        if (use.hasMatch()) {
            appendOnce(names, {use.captured(2)});
            // A line that uses the object is not looked at as an assignment: in the last example y
            // holds the result of the call, not the object.
            continue;
        }
        const QRegularExpressionMatch assignment = assigned.match(line);
        if (assignment.hasMatch())
            appendOnce(names, {assignment.captured(1)});
    }
    return names;
}

QPoint CodeEditor::popupPoint() const
{
    // Sums the widget's own offset and those of up to four ancestors, then goes 20 to the right
    // and 50 below the top of the text cursor.
    QPoint point = pos();
    const QWidget *ancestor = parentWidget();
    for (int i = 0; i < 4 && ancestor; ++i, ancestor = ancestor->parentWidget())
        point += ancestor->pos();
    return point + QPoint(20, cursorRect().y() + 50);
}

QString CodeEditor::linePrefix() const
{
    const QTextCursor cursor = textCursor();
    // Ends at the cursor, so the patterns anchored with $ look at what was just typed and ignore
    // the rest of the line.
    return cursor.block().text().left(cursor.positionInBlock());
}

bool CodeEditor::matchMemberContext(const QStringList &namePatterns, const QString &prefix)
{
    for (const QString &name : namePatterns) {
        // The name sits in a non-capturing group, so group 1 is the member as long as the name
        // brings no group ahead of it; callers pass escaped names. For the name "x", "x.mo" gives
        // "mo" and "x." gives an empty member. The captured part can hold no dot, so it is the
        // text after the last dot whichever name matched.
        const QRegularExpression re(QStringLiteral("(?:") + name + QStringLiteral(")\\.([A-Za-z0-9_]*\\(?)$"));
        const QRegularExpressionMatch match = re.match(prefix);
        if (re.isValid() && match.hasMatch()) {
            m_member = match.captured(1);
            return true;
        }
    }
    return false;
}

bool CodeEditor::matchWidgetContext(const WidgetRefs &refs, const QString &prefix)
{
    // The map is walked in key order and the first match decides; the id and type are handed to
    // m_gui now, before showPrompts_SLOT shows it.
    for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
        if (matchMemberContext({escapeRegExp(it.key())}, prefix)) {
            m_gui->setWidgetId(it.value().first);
            m_gui->setWidgetTypeStr(it.value().second);
            return true;
        }
    }
    return false;
}

// Collects the names of each kind of object and tests each kind against the text before the
// cursor. The general popup goes first; a member popup follows only if that one reports nothing
// and exactly one kind matched.
void CodeEditor::showPrompts_SLOT(bool fillIfPossible)
{
    const QPoint point = popupPoint();
    const QStringList lines = toPlainText().split(QLatin1Char('\n'));
    const QString prefix = linePrefix();
    // The contexts are matched without spaces, as findReferenceNames strips them too; the word
    // further down is taken from the unstripped prefix, because its length counts characters in
    // the document.
    const QString bare = withoutSpaces(prefix);
    hidePrompters();
    m_member.clear();

    const auto escapedAll = [](const QStringList &names) {
        QStringList patterns;
        for (const QString &n : names)
            patterns << escapeRegExp(n);
        return patterns;
    };

    // The fixed names are added after the search, so "d." counts as a device even in a script that
    // never assigns it.
    QStringList deviceNames = findReferenceNames(lines, escapeRegExp(QStringLiteral("Device()")));
    deviceNames << QStringLiteral("d") << QStringLiteral("Device()");
    const bool deviceContext = matchMemberContext(escapedAll(deviceNames), bare);

    QStringList moduleNames;
    // Patterns of the module lists: the script's names match only themselves; the fixed one
    // matches any call of the getter.
    QStringList moduleListPatterns;
    QStringList moduleListNames;
    for (const QString &n : qAsConst(deviceNames)) {
        // With the device name "d", "m = d.getModule(1)" adds "m", and "d.getModule(1).run()" adds
        // "d.getModule(1)". This needs deviceNames to be complete.
        moduleNames += findReferenceNames(lines, QStringLiteral(".*") + escapeRegExp(n)
                                                         + QStringLiteral("\\.getModule\\(.*\\)"));
    }
    for (const QString &n : qAsConst(deviceNames)) {
        const QStringList found = findReferenceNames(lines, QStringLiteral(".*") + escapeRegExp(n)
                                                                    + QStringLiteral("\\.getModuleList\\(.*\\)"));
        moduleListNames += found;
        moduleListPatterns += escapedAll(found);
    }
    moduleListNames << QStringLiteral("getModuleList(.*)");
    moduleListPatterns << QStringLiteral("getModuleList\\(.*\\)");
    // An element taken from a list is a module too: after "l = d.getModuleList()", the line "m =
    // l[0]" adds "m".
    for (const QString &l : qAsConst(moduleListPatterns))
        moduleNames += findReferenceNames(lines, QStringLiteral(".*") + l + QStringLiteral("\\[.*\\]"));
    const bool moduleContext = matchMemberContext(escapedAll(moduleNames), bare);

    QStringList msgNames = findReferenceNames(lines, escapeRegExp(QStringLiteral("Msg()")));
    msgNames << QStringLiteral("msg") << QStringLiteral("Msg()");
    const bool msgContext = matchMemberContext(escapedAll(msgNames), bare);

    // The parentheses here are a regular expression group, not literal characters, so the pattern
    // takes "Gui" and whatever follows it: "g = Gui(c)" adds "g".
    QStringList screenNames = findReferenceNames(lines, QStringLiteral("Gui(.*)"));
    screenNames += findReferenceNames(lines, QStringLiteral("gui"));
    screenNames << QStringLiteral("Gui(Comm c)") << QStringLiteral("gui");

    WidgetRefs refs;
    const OutsideManager &screen = OutsideManager::getInstance();
    const auto ids = screen.getWidgetIds();
    for (const QString &id : ids) {
        for (const QString &s : qAsConst(screenNames)) {
            const QStringList found
                    = findReferenceNames(lines, escapeRegExp(s) + QStringLiteral("\\.") + escapeRegExp(id));
            for (const QString &key : found) {
                // The first widget found for a name keeps it; a name assigned to two widgets is
                // not overwritten by the later id.
                if (!refs.contains(key))
                    refs.insert(key, {id, screen.getWidgetType(id)});
            }
        }
    }
    // The screen objects themselves come last, with no widget id and the type "gui", so they don't
    // displace a widget entry of the same name.
    for (const QString &s : qAsConst(screenNames)) {
        if (!refs.contains(s))
            refs.insert(s, {QString(), QStringLiteral("gui")});
    }
    const bool widgetContext = matchWidgetContext(refs, bare);

    QString word;
    if (m_currentLine >= 0 && m_currentLine < lines.size()) {
        const QRegularExpressionMatch match = QRegularExpression(kWordPattern).match(prefix);
        if (match.hasMatch())
            word = match.captured(0);
    }

    QStringList generalNames;
    const QRegularExpression assignment(QStringLiteral("([A-Za-z0-9_]+)="));
    for (const QString &line : lines) {
        // Takes the first assignment of each line, so the general list offers the script's own
        // variables beside the object names added below.
        const QRegularExpressionMatch match = assignment.match(withoutSpaces(line));
        if (match.hasMatch())
            generalNames << match.captured(1);
    }
    generalNames += deviceNames;
    generalNames += moduleNames;
    generalNames += msgNames;
    generalNames += screenNames;

    // Set before the popup is shown, so a choice replaces the whole typed word: 4 characters for
    // "d.mo".
    m_replaceLength = word.size();
    m_general->move(point);
    const int count = m_general->showPrompts(escapeRegExp(word), generalNames, fillIfPossible);
    // Zero or several matching contexts leave no clear object, so no member popup opens.
    if (count != 0 || int(deviceContext) + int(moduleContext) + int(msgContext) + int(widgetContext) != 1)
        return;
    SyntaxPrompter *chosen = deviceContext   ? static_cast<SyntaxPrompter *>(m_device)
                             : moduleContext ? static_cast<SyntaxPrompter *>(m_module)
                             : msgContext    ? static_cast<SyntaxPrompter *>(m_msg)
                                             : static_cast<SyntaxPrompter *>(m_gui);
    // Only the part after the dot is replaced now: for "d.mo" the length drops from 4 to 2 and
    // "d." stays.
    m_replaceLength = m_member.size();
    chosen->move(point);
    chosen->showPrompts(m_member, fillIfPossible);
}

void CodeEditor::timer_SLOT()
{
    // The popup may have closed during the wait; m_shown is a QPointer, so a destroyed one reads
    // as null as well.
    if (!m_shown)
        return;
    const QPoint point = popupPoint();
    const QStringList lines = toPlainText().split(QLatin1Char('\n'));
    const QString prefix = linePrefix();
    // The object is not worked out again: the popup on show is refiltered by the text after the
    // last dot, and if there is no such dot the popups are hidden.
    const QRegularExpressionMatch tail = QRegularExpression(kMemberTail).match(prefix);
    if (m_currentLine >= 0 && m_currentLine < lines.size() && QRegularExpression(kWordPattern).match(prefix).hasMatch()
        && tail.hasMatch()) {
        m_member = tail.captured(0).mid(1);
        m_replaceLength = m_member.size();
        // Kept in a local, since the popup's signals can change m_shown while the calls below run.
        SyntaxPrompter *shown = m_shown;
        shown->move(point);
        shown->showPrompts(m_member, false);
        return;
    }
    hidePrompters();
}

void CodeEditor::methodChoosed_SLOT(const QString &text)
{
    QTextCursor cursor = textCursor();
    // Removes the typed part before inserting the choice: with "d.mo" and a length of 2, "d." is
    // left and the text goes after it. A length of 0 only inserts.
    for (int i = 0; i < m_replaceLength; ++i)
        cursor.deletePreviousChar();
    cursor.insertText(text);
    // textCursor() returned a copy, so the widget's cursor has to be set for typing to go on after
    // the inserted text.
    setTextCursor(cursor);
}

void CodeEditor::prompterShown_SLOT(SyntaxPrompter *p)
{
    m_shown = p;
}

void CodeEditor::prompterClosed_SLOT()
{
    m_shown = nullptr;
}

void CodeEditor::keyClicked_SLOT(int k)
{
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // A key pressed in the popup is replayed here once the editor has the focus back, and so
    // passes through eventFilter like a typed one. The event queue owns and deletes the event,
    // hence the heap allocation.
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
}

bool CodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || event->type() != QEvent::KeyPress)
        return QPlainTextEdit::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (m_shown) {
        switch (key) {
        case Qt::Key_Escape:
            // Escape is used up by closing the popup; the keys below close it and still do their
            // normal work in the editor.
            hidePrompters();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Space:
            hidePrompters();
            break;
        case Qt::Key_Down:
            if (m_shown)
                m_shown->activateWindow();
            return true;
        default:
            // The filter runs before the key changes the text, so refiltering waits 25 ms for the
            // character to arrive.
            m_refreshTimer.start(25);
            break;
        }
    }
    // Both sources are asked because a key replayed by keyClicked_SLOT carries no modifiers, while
    // one sent by code may carry Ctrl only in the event. Returning true keeps the space out of the
    // script.
    if (key == Qt::Key_Space
        && (QApplication::keyboardModifiers() & Qt::ControlModifier
            || static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        showPrompts_SLOT(true);
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}
