#pragma once
// A form's notice: a rounded box tinted with a palette colour and outlined in it, an icon and
// a text.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

class APP_EXPORT NoticeBox : public QWidget {
    Q_OBJECT
public:
    NoticeBox(const QString& icon, const QString& text, ColorRole tone, ColorRole textRole, QWidget* parent = nullptr);
    QString text() const;
    // Also the box's accessible name.
    void setText(const QString& text);
    // A bold line above the text in the text's colour (none by default).
    QLabel* setTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_tone;
    QLabel* m_text;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_texts;
};
