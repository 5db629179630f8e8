#pragma once
// Text wrapped to at most a given number of lines, the last one cut with an ellipsis when the
// text does not fit. The full text is the tooltip and the accessible name. Colour and font as
// for a QLabel (the "fg" property, setFont); lines follow the label's horizontal alignment.
#include "app_export.h"

#include <QLabel>

// `text` broken into lines of at most `width` pixels in `font`, explicit line breaks kept; the
// last of `maxLines` lines takes the rest on one line, cut with "…". For painted rows.
APP_EXPORT QStringList wrapToLines(const QString& text, const QFont& font, int width, int maxLines);

class APP_EXPORT ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The lines as drawn at `width` (the label's own width when negative).
    QStringList shownLines(int width = -1) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_maxLines;
};
