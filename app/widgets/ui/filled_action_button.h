#pragma once
// The full-width button at the foot of a form.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QPushButton>
#include <optional>

class InterfaceTimer;

// A palette colour with white text (or another text colour), or a small progress circle in
// the text colour in place of the text while spinning.
class APP_EXPORT FilledActionButton : public QPushButton {
    Q_OBJECT
public:
    FilledActionButton(const QString& text, PaletteColor fill, int height, QWidget* parent = nullptr);
    // Shows the progress circle instead of the text.
    void setSpinning(bool spinning);
    bool isSpinning() const { return m_spinning; }
    void setTextColor(PaletteColor color);
    // A 1 px border in `color` around the fill (none by default).
    void setBorderColor(PaletteColor color);
    // An icon of the icon font before the text (not while spinning).
    void setLeadingIcon(const QString& iconName);
    // Shown beside the circle while spinning; without it the circle stands alone.
    void setSpinningText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_fill;
    PaletteColor m_textColor = Qt::white;
    std::optional<PaletteColor> m_border;
    QString m_icon;
    QString m_spinningText;
    bool m_spinning = false;
    int m_angle = 0;
    InterfaceTimer* m_timer;
};
