#pragma once
// An answer of the AI assistant rendered as Markdown: selectable text (mouse, Ctrl+C, a
// context menu), links shown but not followed, inline code and code blocks on the background
// colour, tables with thin borders and gold header cells, block quotes tinted gold. Its size
// follows its text: as wide as the longest line up to its maximum width, and as tall as the
// text. Raw HTML shows as written, pictures show as their text and nothing is loaded from
// anywhere; links are drawn but no click follows them.
//
// A streamed answer grows at its end: its finished blocks (up to the last blank line the
// following text cannot continue) are rendered and laid out once, each run in a document of
// its own, and only the unfinished tail is rendered again for every repaint. The runs depend
// on the text alone, so a text streamed in and the same text set at once look the same.
#include "app_export.h"

#include <QWidget>
#include <optional>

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
    // Where the runs of finished blocks end in `markdown`, from `from` on; none at all when it
    // defines a link reference there (text anywhere before may use it: one run for the whole).
    static std::optional<QList<qsizetype>> runEnds(const QString& markdown, qsizetype from);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Run {
        QTextDocument* doc;
        qsizetype source; // characters of markdown it renders
        // Its figures, taken once when it is laid out.
        int height = 0;
        qreal idealWidth = 0;
        int characters = 0;
        QString plainText;
        int top = 0;
        int start = 0; // its first position among all runs' positions
    };

    void rerender();
    void addRun(const QString& markdown);
    void finishRun(); // the last run added is finished
    void dropRuns(int from);
    void relayout();
    int positionAt(const QPoint& point) const;
    int runAt(int position) const;
    int endPosition() const;
    bool hasSelection() const { return m_anchor != m_focus; }
    QString textBetween(int from, int to) const;

    QString m_markdown;
    int m_maxWidth = 480;
    QList<Run> m_runs;
    // Characters of m_markdown rendered into finished runs; the run after them is the tail.
    qsizetype m_finished = 0;
    bool m_tail = false;
    // The finished runs' plain text, one line between runs: kept, as the runs are.
    QString m_finishedText;
    int m_anchor = 0;
    int m_focus = 0;
    QSize m_size{0, 0};
};
