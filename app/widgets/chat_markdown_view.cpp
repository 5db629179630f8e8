#include "widgets/chat_markdown_view.h"

#include "config/app_theme.h"
#include "config/color_constants.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

ChatMarkdownView::ChatMarkdownView(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("chatMarkdown"));
    setAccessibleName(QStringLiteral("缇波的回答"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    document()->setDocumentMargin(0);
    setFont(appFont(14));
}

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
    if (markdown == m_markdown && !document()->isEmpty())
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
    QTextDocument* doc = document();
    doc->setDefaultFont(font());
    render(doc, m_markdown);
    // As wide as the longest line, at most the maximum; then as tall as the text at that width.
    const int maxWidth = std::max(m_maxWidth, 40);
    doc->setTextWidth(maxWidth);
    const int width = std::min(maxWidth, int(std::ceil(doc->idealWidth())) + 2);
    if (width < maxWidth)
        doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    setFixedSize(width, std::max(height, fontMetrics().height()));
    updateGeometry();
}

QSize ChatMarkdownView::sizeHint() const
{
    return size();
}

QSize ChatMarkdownView::minimumSizeHint() const
{
    return size();
}

void ChatMarkdownView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    // The document carries colours of the palette it was rendered with.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !m_markdown.isEmpty())
        rerender();
}

#include "moc_chat_markdown_view.cpp"
