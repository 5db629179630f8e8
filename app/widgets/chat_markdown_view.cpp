#include "widgets/chat_markdown_view.h"

#include "config/app_theme.h"
#include "config/color_constants.h"

#include <QAbstractTextDocumentLayout>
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
        QTextTableCell cell = table->cellAt(0, col);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setBackground(chatTint(AppColors::gold(), 0.15));
        cell.setFormat(cellFormat);
        cursor.setPosition(cell.firstPosition());
        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(headerText);
    }
}

} // namespace

ChatMarkdownView::ChatMarkdownView(QWidget* parent) : QWidget(parent), m_doc(new QTextDocument(this))
{
    setObjectName(QStringLiteral("chatMarkdown"));
    setAccessibleName(QStringLiteral("缇波的回答"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(appFont(14));
    m_selection = QTextCursor(m_doc);
}

ChatMarkdownView::~ChatMarkdownView() = default;

void ChatMarkdownView::render(QTextDocument* document, const QString& markdown)
{
    document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const QColor codeBackground = AppColors::bg();
    const QColor quoteTint = chatTint(AppColors::gold(), 0.12);

    // Formats are collected first and applied after: applying them while walking would split
    // the fragments under the walk.
    QList<QPair<int, int>> inlineCode;
    QList<QPair<int, QTextBlockFormat>> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool code = format.hasProperty(QTextFormat::BlockCodeFence)
                          || format.hasProperty(QTextFormat::BlockCodeLanguage) || format.nonBreakableLines();
        if (code) {
            format.setBackground(codeBackground);
            format.setNonBreakableLines(false); // long lines wrap inside the bubble
            blocks.append({block.position(), format});
            continue;
        }
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            format.setBackground(quoteTint);
            blocks.append({block.position(), format});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().fontFixedPitch())
                inlineCode.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    QList<QTextTable*> tables;
    std::function<void(QTextFrame*)> collect = [&](QTextFrame* frame) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                tables << table;
            collect(child);
        }
    };
    collect(document->rootFrame());

    QTextCursor cursor(document);
    cursor.beginEditBlock();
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

void ChatMarkdownView::setMarkdownText(const QString& markdown)
{
    if (markdown == m_markdown && !m_doc->isEmpty())
        return;
    m_markdown = markdown;
    rerender();
}

void ChatMarkdownView::setMaximumTextWidth(int width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    rerender();
}

void ChatMarkdownView::rerender()
{
    // A new document each time: filling one that is laid out lays it out again after every
    // block the Markdown reader adds.
    auto* doc = new QTextDocument(this);
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font());
    render(doc, m_markdown);
    // Laid out once, at the maximum width; the view is as wide as the longest line. Lines are
    // left-aligned, so what lies right of it is empty (block backgrounds end at the view's edge).
    doc->setTextWidth(std::max(m_maxWidth, 40));
    const int width = std::min(std::max(m_maxWidth, 40), int(std::ceil(doc->idealWidth())) + 2);
    const int height = std::max(int(std::ceil(doc->size().height())), fontMetrics().height());
    delete m_doc;
    m_doc = doc;
    m_selection = QTextCursor(m_doc);
    setAccessibleDescription(m_doc->toPlainText());
    if (m_size != QSize(width, height)) {
        m_size = QSize(width, height);
        setFixedSize(m_size);
    }
    update();
}

QString ChatMarkdownView::toPlainText() const
{
    return m_doc->toPlainText();
}

QString ChatMarkdownView::selectedText() const
{
    return m_selection.hasSelection() ? m_selection.selection().toPlainText() : QString();
}

void ChatMarkdownView::selectAll()
{
    m_selection.select(QTextCursor::Document);
    update();
}

void ChatMarkdownView::copy() const
{
    if (m_selection.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

int ChatMarkdownView::positionAt(const QPoint& point) const
{
    const int position = m_doc->documentLayout()->hitTest(point, Qt::FuzzyHit);
    return position < 0 ? 0 : position;
}

void ChatMarkdownView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRect(event->rect());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, AppColors::text());
    context.palette.setColor(QPalette::Link, AppColors::gold());
    context.clip = QRectF(event->rect());
    if (m_selection.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_selection;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections << selection;
    }
    m_doc->documentLayout()->draw(&p, context);
}

void ChatMarkdownView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_selection.setPosition(positionAt(event->position().toPoint()));
    update();
}

void ChatMarkdownView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_selection.setPosition(positionAt(event->position().toPoint()), QTextCursor::KeepAnchor);
    update();
}

void ChatMarkdownView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selection.setPosition(positionAt(event->position().toPoint()));
    m_selection.select(QTextCursor::WordUnderCursor);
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
    copyAction->setEnabled(m_selection.hasSelection());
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
