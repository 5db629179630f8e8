#pragma once
// An answer of the AI assistant rendered as Markdown: selectable text (mouse, Ctrl+C, a
// context menu), links shown but not followed, inline code and code blocks on the background
// colour, tables with thin borders and gold header cells, block quotes tinted gold. Its size
// follows its text: as wide as the longest line up to its maximum width, and as tall as the
// text. Painted from its own document, laid out once per text: a streamed answer is rendered
// again for every repaint, and a text editor would lay it out two or three times over.
#include "app_export.h"

#include <QTextCursor>
#include <QWidget>

class QTextDocument;

class APP_EXPORT ChatMarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit ChatMarkdownView(QWidget* parent = nullptr);
    ~ChatMarkdownView() override;

    // Renders `markdown` again (nothing happens when it is the text shown).
    void setMarkdownText(const QString& markdown);
    QString markdownText() const { return m_markdown; }
    // The widest the view grows.
    void setMaximumTextWidth(int width);

    QString toPlainText() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

    // Fills `document` from `markdown` with the styles above (palette read at the call).
    static void render(QTextDocument* document, const QString& markdown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rerender();
    int positionAt(const QPoint& point) const;

    QString m_markdown;
    int m_maxWidth = 480;
    QTextDocument* m_doc;
    QTextCursor m_selection;
    QSize m_size{0, 0};
};
