#pragma once
// Pieces of the repair forms: the full-width button at their foot and the tinted notice box.
#include "app_export.h"
#include "config/app_palette.h"
#include "config/color_constants.h"

#include <QPushButton>

class QTimer;

// A palette colour with white text, or a small white progress circle in place of the text
// while spinning.
class APP_EXPORT FilledActionButton : public QPushButton {
    Q_OBJECT
public:
    FilledActionButton(const QString& text, PaletteColor fill, int height, QWidget* parent = nullptr);
    // Shows the progress circle instead of the text.
    void setSpinning(bool spinning);
    bool isSpinning() const { return m_spinning; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_fill;
    bool m_spinning = false;
    int m_angle = 0;
    QTimer* m_timer;
};

// A rounded box tinted with a palette colour and outlined in it, an icon and a text.
class APP_EXPORT NoticeBox : public QWidget {
    Q_OBJECT
public:
    NoticeBox(const QString& icon, const QString& text, ColorRole tone, ColorRole textRole, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_tone;
    class QLabel* m_text;
};
