/*
 * Shows a Markdown answer that may still be growing as selectable text, painted straight onto the
 * widget. The text is cut into runs at points where the blocks before are finished, and each run
 * has its own laid-out document. When text is appended, only the unfinished last run, the tail, is
 * rendered again; a different text, width or palette, or a link definition, renders everything.
 * relayout() then stacks the runs and gives each a start in one shared count of characters, and
 * selection, hit testing and painting all translate between those positions and the ones inside a
 * document.
 */
#include "widgets/chat_markdown_view.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <functional>
#include <optional>

namespace {

QColor chatTint(const QColor& color, double opacity)
{
    QColor c = color;
    c.setAlphaF(float(opacity));
    return c;
}

// The header row of a table: gold on a gold tint, bold.
void styleChatTable(QTextTable* table, QTextCursor& cursor)
{
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderBrush(AppColors::border());
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(6);
    table->setFormat(format);
    QTextCharFormat headerText;
    headerText.setForeground(AppColors::gold());
    headerText.setFontWeight(QFont::Bold);
    for (int col = 0; col < table->columns(); ++col) {
        // Row 0 is the header. Its cell format is read, changed and set back, so the cell's other
        // properties stay.
        QTextTableCell cell = table->cellAt(0, col);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setBackground(chatTint(AppColors::gold(), 0.15));
        cell.setFormat(cellFormat);
        cursor.setPosition(cell.firstPosition());
        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        // Merging changes only colour and weight, so italics or a link in a header cell keep their
        // other properties.
        cursor.mergeCharFormat(headerText);
    }
}

// The Markdown of an answer: GitHub's, with raw HTML shown as text.
constexpr auto kAnswerMarkdown =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// Loads nothing: an answer's pictures point wherever its writer liked, a local file included.
class AnswerDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Pictures become their text (the alternative text, else the address), drawn as the text
// around them.
void pictureAsText(QTextDocument* document)
{
    // Neighbouring pictures with the same format share one fragment, so each character is listed
    // by itself. They are collected first because inserting text would change the fragments under
    // the walk.
    QList<QPair<int, QTextCharFormat>> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    pictures.append({it.fragment().position() + i, it.fragment().charFormat()});
    QTextCursor cursor(document);
    // From the end, so earlier positions hold.
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        const QTextImageFormat picture = it->second.toImageFormat();
        const QString alt = picture.stringProperty(QTextFormat::ImageAltText);
        // Starts from the picture's own format and removes only what makes it a picture, so one
        // inside a link stays a link.
        QTextCharFormat text = it->second;
        for (int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                             int(QTextFormat::ImageHeight), int(QTextFormat::ImageAltText), int(QTextFormat::ImageTitle)})
            text.clearProperty(property);
        cursor.setPosition(it->first);
        // Selects the single character that stands for the picture; insertText then replaces it.
        // With pictures at 5 and 9, replacing 9 first leaves 5 where it was.
        cursor.setPosition(it->first + 1, QTextCursor::KeepAnchor);
        cursor.insertText(alt.isEmpty() ? picture.name() : alt, text);
    }
}

// A line that a line after a blank one may continue: a list item, a quote, a table row, an
// indented continuation. Blocks before a blank line followed by anything else are finished.
bool continuesAfterBlank(QStringView line)
{
    if (line.isEmpty())
        return true;
    // Leans towards continuing: a paragraph that opens with bold stars or a number matches too,
    // which only puts the cut off to a later block.
    const QChar first = line.front();
    return first.isSpace() || first == u'-' || first == u'*' || first == u'+' || first == u'>' || first == u'|'
           || first.isDigit();
}

// A code fence's opening or closing line: three or more backticks or tildes.
QStringView fenceOf(QStringView line)
{
    // Indentation is ignored, and only the marks are returned, without a language name after them.
    // The result is a view into the caller's text and must not outlive it.
    const QStringView trimmed = line.trimmed();
    if (trimmed.size() < 3 || (trimmed.front() != u'`' && trimmed.front() != u'~'))
        return {};
    qsizetype n = 0;
    while (n < trimmed.size() && trimmed.at(n) == trimmed.front())
        ++n;
    return n >= 3 ? trimmed.first(n) : QStringView();
}

// "[name]: address" defines a link that text anywhere before may use.
bool definesLink(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u"]:");
    // Asks for at least one character between the brackets: "[a]: x" has its "]:" at 2 and counts,
    // "[]: x" has it at 1 and does not.
    return close > 1;
}

// A screen reader reads the answer's text when it asks for it: put together at every token,
// a long answer's whole text would cost more than the token's own rendering.
class ChatMarkdownAccessible : public QAccessibleWidget {
public:
    explicit ChatMarkdownAccessible(ChatMarkdownView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // The text is fetched only on this request; other kinds, the name among them, come from
        // the base class.
        if (t == QAccessible::Description)
            return static_cast<const ChatMarkdownView*>(widget())->toPlainText();
        return QAccessibleWidget::text(t);
    }
};

// The class name guards the cast, and nullptr leaves other objects to Qt's remaining factories.
QAccessibleInterface* chatMarkdownAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ChatMarkdownView") && object->isWidgetType())
        return new ChatMarkdownAccessible(static_cast<ChatMarkdownView*>(object));
    return nullptr;
}

} // namespace

ChatMarkdownView::ChatMarkdownView(QWidget* parent) : QWidget(parent)
{
    // A static's initialiser runs once, so the factory is installed a single time however many
    // views are created.
    static const bool accessible = [] {
        QAccessible::installFactory(chatMarkdownAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("chatMarkdown"));
    setAccessibleName(QStringLiteral("缇波的回答"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // The view decides its own size: relayout() fixes it after each change of text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(appFont(14));
}

// The runs' documents are children of the view, so QObject deletes those still there.
ChatMarkdownView::~ChatMarkdownView() = default;

void ChatMarkdownView::render(QTextDocument* document, const QString& markdown)
{
    document->setMarkdown(markdown, kAnswerMarkdown);
    // Has to come before any position is collected below, since replacing a picture with its text
    // shifts what follows.
    pictureAsText(document);
    const QColor codeBackground = AppColors::bg();
    const QColor quoteTint = chatTint(AppColors::gold(), 0.12);

    // Formats are collected first and applied after: applying them while walking would split
    // the fragments under the walk.
    QList<QPair<int, int>> inlineCode;
    QList<QPair<int, QTextBlockFormat>> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Fenced blocks carry a fence or a language property; code blocks without either are known
        // by their unbreakable lines.
        const bool code = format.hasProperty(QTextFormat::BlockCodeFence)
                          || format.hasProperty(QTextFormat::BlockCodeLanguage) || format.nonBreakableLines();
        if (code) {
            format.setBackground(codeBackground);
            format.setNonBreakableLines(false); // long lines wrap inside the bubble
            blocks.append({block.position(), format});
            // The whole block already has the code background, so its fragments need not be listed
            // as inline code. A code block inside a quote also takes this path and gets no quote
            // tint.
            continue;
        }
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            format.setBackground(quoteTint);
            blocks.append({block.position(), format});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Outside code blocks, a fixed-pitch fragment is taken as inline code.
            if (fragment.isValid() && fragment.charFormat().fontFixedPitch())
                inlineCode.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    QList<QTextTable*> tables;
    // Walks nested frames too, so a table inside another frame is also found.
    std::function<void(QTextFrame*)> collect = [&](QTextFrame* frame) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                tables << table;
            collect(child);
        }
    };
    collect(document->rootFrame());

    QTextCursor cursor(document);
    // Groups the edits, so the document handles them together at the end instead of one by one.
    cursor.beginEditBlock();
    // Setting formats adds and removes no characters, so the collected positions hold throughout.
    for (const auto& [position, format] : blocks) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    QTextCharFormat codeFormat;
    codeFormat.setBackground(codeBackground);
    for (const auto& [from, to] : inlineCode) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(codeFormat);
    }
    for (QTextTable* table : tables)
        styleChatTable(table, cursor);
    cursor.endEditBlock();
}

// Returns the offsets after `from` where a run may end: starts of complete lines that follow a
// blank line, lie outside a code fence and cannot continue the block before. "One\n\nTwo\n" gives
// 5; without the last newline it gives nothing, as the line may still change. A link definition
// outside a fence gives nullopt, because text in any run might use it.
std::optional<QList<qsizetype>> ChatMarkdownView::runEnds(const QString& markdown, qsizetype from)
{
    QList<qsizetype> ends;
    QStringView fence;
    bool blank = false;
    qsizetype at = from;
    while (at < markdown.size()) {
        const qsizetype newline = markdown.indexOf(u'\n', at);
        if (newline < 0)
            break; // a line still arriving
        const QStringView line = QStringView(markdown).sliced(at, newline - at);
        if (definesLink(line) && fence.isEmpty())
            return std::nullopt;
        // A fence is closed only by the same mark at no less than the same length, so three
        // backticks inside a block opened with four are content. The state is updated before the
        // test below, so a line that opens a fence never starts a run and the code stays with the
        // text before it.
        if (const QStringView mark = fenceOf(line); !mark.isEmpty()) {
            if (fence.isEmpty())
                fence = mark;
            else if (mark.front() == fence.front() && mark.size() >= fence.size())
                fence = {};
        }
        const bool empty = line.trimmed().isEmpty();
        if (fence.isEmpty() && blank && !empty && !continuesAfterBlank(line) && at > from)
            ends << at;
        // Blank lines inside a fence belong to the code and do not count.
        blank = fence.isEmpty() && empty;
        at = newline + 1;
    }
    return ends;
}

void ChatMarkdownView::setMarkdownText(const QString& markdown)
{
    // The second condition lets an empty text through the first time, so that the view gets its
    // one empty run.
    if (markdown == m_markdown && !m_runs.isEmpty())
        return;
    // Compared before m_markdown is overwritten. Text that merely extends the old one leaves the
    // finished runs valid.
    const bool grows = !m_runs.isEmpty() && markdown.startsWith(m_markdown);
    m_markdown = markdown;
    if (!grows) {
        rerender();
        return;
    }
    // Only the tail and what follows it are rendered again.
    if (m_tail)
        dropRuns(int(m_runs.size()) - 1);
    m_tail = false;
    // Scanning resumes at m_finished, where the dropped tail began, so finished text is not read
    // again.
    const std::optional<QList<qsizetype>> ends = runEnds(m_markdown, m_finished);
    if (!ends) {
        rerender(); // a link defined late: one run for the whole text
        return;
    }
    for (qsizetype end : *ends) {
        // Each slice starts where the last one ended. With m_finished at 5 and ends at 12 and 30,
        // the runs are 5 to 12 and 12 to 30, and the tail starts at 30.
        addRun(m_markdown.sliced(m_finished, end - m_finished));
        finishRun();
        m_finished = end;
    }
    if (m_finished < m_markdown.size()) {
        addRun(m_markdown.sliced(m_finished));
        m_tail = true;
    }
    relayout();
}

void ChatMarkdownView::setMaximumTextWidth(int width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    // Every run was wrapped to the old width, so none can be kept.
    rerender();
}

void ChatMarkdownView::addRun(const QString& markdown)
{
    // A new document each time: filling one that is laid out lays it out again after every
    // block the Markdown reader adds.
    auto* doc = new AnswerDocument(this);
    // With no margin of their own, the documents stack without extra gaps at the cuts.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font());
    render(doc, markdown);
    // Laid out once, at the maximum width; the view is as wide as the longest line.
    doc->setTextWidth(std::max(m_maxWidth, 40));
    Run run{doc, markdown.size()};
    // The measurements are kept with the run, so relayout() need not ask each document again.
    // Rounding up, 33.2 to 34 for instance, keeps the next run from overlapping this one.
    run.height = int(std::ceil(doc->size().height()));
    run.idealWidth = doc->idealWidth();
    // Includes the document's closing paragraph mark, so even an empty document counts 1 and no
    // two runs share a start.
    run.characters = doc->characterCount();
    run.plainText = doc->toPlainText();
    m_runs.append(run);
}

// Adds the newest run to the finished text, so it must follow its addRun() directly. The tail is
// never added, because its text may still change.
void ChatMarkdownView::finishRun()
{
    if (m_runs.size() > 1)
        m_finishedText += u'\n';
    m_finishedText += m_runs.last().plainText;
}

void ChatMarkdownView::dropRuns(int from)
{
    // Removes from the end and deletes each document at once instead of leaving it to the view's
    // destructor.
    while (m_runs.size() > from)
        delete m_runs.takeLast().doc;
}

void ChatMarkdownView::rerender()
{
    // Everything derived from the runs is reset with them; the selection stays and is clamped in
    // relayout().
    dropRuns(0);
    m_finished = 0;
    m_tail = false;
    m_finishedText.clear();
    // A link definition leaves no ends, so the whole text becomes one tail and the link shares a
    // document with its uses. m_finished then stays 0, so the next growth finds the definition
    // again and comes back here.
    const QList<qsizetype> ends = runEnds(m_markdown, 0).value_or(QList<qsizetype>());
    for (qsizetype end : ends) {
        addRun(m_markdown.sliced(m_finished, end - m_finished));
        finishRun();
        m_finished = end;
    }
    // An empty text still gets one empty run, marked as the tail.
    if (m_finished < m_markdown.size() || m_runs.isEmpty()) {
        addRun(m_markdown.sliced(m_finished));
        m_tail = true;
    }
    relayout();
}

void ChatMarkdownView::relayout()
{
    // Lines are left-aligned, so what lies right of the longest is empty (block backgrounds end
    // at the view's edge).
    qreal ideal = 0;
    int top = 0;
    int start = 0;
    for (Run& run : m_runs) {
        // Running sums: heights of 20 and 34 give tops 0 and 20, and 6 and 9 characters give
        // starts 0 and 6.
        run.top = top;
        run.start = start;
        ideal = std::max(ideal, run.idealWidth);
        top += run.height;
        start += run.characters;
    }
    // Narrows the view to its longest line without wrapping again: an ideal width of 118.4 under a
    // maximum of 300 gives 121. The floor of 40 matches the one in addRun().
    const int width = std::min(std::max(m_maxWidth, 40), int(std::ceil(ideal)) + 2);
    const int height = std::max(top, fontMetrics().height());
    // Needs the starts set above. A shorter text could otherwise leave the selection past its end.
    m_anchor = std::min(m_anchor, endPosition());
    m_focus = std::min(m_focus, endPosition());
    // Most new text need not change the size, and the parent layout is disturbed only when it
    // does.
    if (m_size != QSize(width, height)) {
        m_size = QSize(width, height);
        setFixedSize(m_size);
    }
    update();
}

int ChatMarkdownView::endPosition() const
{
    // The last place a cursor can stand, just before the closing paragraph mark: a start of 6 and
    // 9 characters give 14.
    return m_runs.isEmpty() ? 0 : m_runs.last().start + m_runs.last().doc->characterCount() - 1;
}

int ChatMarkdownView::runAt(int position) const
{
    // Starts rise from run to run, so the first match from the back is the right one. With starts
    // 0 and 6, position 5 is in run 0 and 6 in run 1.
    for (int i = int(m_runs.size()) - 1; i > 0; --i)
        if (position >= m_runs.at(i).start)
            return i;
    return 0;
}

QString ChatMarkdownView::textBetween(int from, int to) const
{
    QStringList parts;
    for (const Run& run : m_runs) {
        const int last = run.doc->characterCount() - 1;
        if (to < run.start || from > run.start + last)
            continue;
        QTextCursor cursor(run.doc);
        // Cuts the range to this run's own positions. For "Hello" at 0 and "World" at 6, the range
        // 3 to 8 takes "lo" and "Wo", joined by the same newline that toPlainText() puts between
        // runs.
        cursor.setPosition(std::clamp(from - run.start, 0, last));
        cursor.setPosition(std::clamp(to - run.start, 0, last), QTextCursor::KeepAnchor);
        parts << cursor.selection().toPlainText();
    }
    return parts.join(u'\n');
}

QString ChatMarkdownView::toPlainText() const
{
    // Without a tail the finished text is the whole; otherwise the tail's stored text is added,
    // and no document is read.
    if (!m_tail)
        return m_finishedText;
    return m_runs.size() > 1 ? m_finishedText + u'\n' + m_runs.last().plainText : m_runs.last().plainText;
}

QString ChatMarkdownView::selectedText() const
{
    // The focus lies before the anchor after dragging backwards, so the two are put in order
    // first.
    return hasSelection() ? textBetween(std::min(m_anchor, m_focus), std::max(m_anchor, m_focus)) : QString();
}

void ChatMarkdownView::selectAll()
{
    m_anchor = 0;
    m_focus = endPosition();
    update();
}

void ChatMarkdownView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

int ChatMarkdownView::positionAt(const QPoint& point) const
{
    if (m_runs.isEmpty())
        return 0;
    int i = int(m_runs.size()) - 1;
    // A point above the first run stays with run 0 and one below the last with the last run, so a
    // drag outside the text still finds a position.
    while (i > 0 && point.y() < m_runs.at(i).top)
        --i;
    const Run& run = m_runs.at(i);
    // The document measures from its own top, hence the shift. A miss is reported as -1 and
    // becomes the run's start.
    const int position = run.doc->documentLayout()->hitTest(point - QPoint(0, run.top), Qt::FuzzyHit);
    return run.start + std::max(position, 0);
}

void ChatMarkdownView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRect(event->rect());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, AppColors::text());
    context.palette.setColor(QPalette::Link, AppColors::gold());
    const int from = std::min(m_anchor, m_focus);
    const int to = std::max(m_anchor, m_focus);
    for (const Run& run : m_runs) {
        const QRectF area(0, run.top, width(), run.doc->size().height());
        // Runs outside the area to repaint are skipped, which keeps scrolling through a long
        // answer cheap.
        if (!area.intersects(event->rect()))
            continue;
        // The clip is given in the document's coordinates, as the painter is moved to the run's
        // top before drawing.
        context.clip = QRectF(event->rect()).translated(0, -run.top);
        context.selections.clear();
        const int count = run.doc->characterCount();
        if (from != to && from < run.start + count && to > run.start) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(run.doc);
            // A selection across several runs is painted in pieces, each clamped to its document,
            // where positions end at count - 1.
            selection.cursor.setPosition(std::clamp(from - run.start, 0, count - 1));
            selection.cursor.setPosition(std::clamp(to - run.start, 0, count - 1), QTextCursor::KeepAnchor);
            selection.format.setBackground(palette().brush(QPalette::Highlight));
            selection.format.setForeground(palette().brush(QPalette::HighlightedText));
            context.selections << selection;
        }
        p.save();
        p.translate(0, run.top);
        run.doc->documentLayout()->draw(&p, context);
        p.restore();
    }
}

void ChatMarkdownView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Setting both ends clears the earlier selection and fixes the anchor for a drag.
    m_anchor = m_focus = positionAt(event->position().toPoint());
    update();
}

void ChatMarkdownView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Only the focus follows the pointer; the anchor stays where the button went down.
    m_focus = positionAt(event->position().toPoint());
    update();
}

void ChatMarkdownView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_runs.isEmpty())
        return;
    const int at = positionAt(event->position().toPoint());
    // Words are found inside one document, so the position is turned into the run's own and the
    // result shifted back by its start.
    const Run& run = m_runs.at(runAt(at));
    QTextCursor word(run.doc);
    word.setPosition(at - run.start);
    word.select(QTextCursor::WordUnderCursor);
    m_anchor = run.start + word.anchor();
    m_focus = run.start + word.position();
    update();
}

void ChatMarkdownView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatMarkdownView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("复制"), this, &ChatMarkdownView::copy);
    // Copying without a selection would do nothing, so the entry is greyed out.
    copyAction->setEnabled(hasSelection());
    menu.addAction(QStringLiteral("全选"), this, &ChatMarkdownView::selectAll);
    menu.exec(event->globalPos());
}

void ChatMarkdownView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The document carries colours of the palette it was rendered with.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !m_markdown.isEmpty())
        rerender();
}

#include "moc_chat_markdown_view.cpp"
