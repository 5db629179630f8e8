#pragma once
// A form's notice: a rounded box tinted with a palette colour and outlined in it, an icon and
// a text.
#include "app_export.h"
#include "config/color_constants.h"

#include <QWidget>

class QLabel;

class APP_EXPORT NoticeBox : public QWidget {
    Q_OBJECT
public:
    NoticeBox(const QString& icon, const QString& text, ColorRole tone, ColorRole textRole, QWidget* parent = nullptr);
    QString text() const;
    // Also the box's accessible name.
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_tone;
    QLabel* m_text;
};
