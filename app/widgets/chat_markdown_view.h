#pragma once
// An answer of the AI assistant rendered as Markdown: selectable text, links shown but not
// followed, inline code and code blocks on the background colour, tables with thin borders and
// gold header cells, block quotes tinted gold. Its size follows its text: as wide as the
// longest line up to its maximum width, and as tall as the text at that width.
#include "app_export.h"

#include <QTextEdit>

class QTextDocument;

class APP_EXPORT ChatMarkdownView : public QTextEdit {
    Q_OBJECT
public:
    explicit ChatMarkdownView(QWidget* parent = nullptr);

    // Renders `markdown` again (nothing happens when it is the text shown).
    void setMarkdownText(const QString& markdown);
    QString markdownText() const { return m_markdown; }
    // The widest the view grows, its margins included.
    void setMaximumTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Fills `document` from `markdown` with the styles above (palette read at the call).
    static void render(QTextDocument* document, const QString& markdown);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rerender();

    QString m_markdown;
    int m_maxWidth = 480;
};
