#pragma once
// A painted card: AppStyles.card (fill, border, two shadows), with room for the shadows kept
// outside the box. Children go into body(); a title, when given, sits at the top.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"

#include <QVBoxLayout>
#include <QWidget>

class QLabel;

class APP_EXPORT Card : public QWidget {
    Q_OBJECT
public:
    struct Style {
        std::optional<PaletteColor> color;        // surface
        std::optional<PaletteColor> borderColor;  // border at 50 %
        std::optional<qreal> radius;              // 10
        bool withBorder = true;
        int padding = 16;
        // AppStyles.overviewCard (gold-tinted gradient, gold border, no shadow) instead.
        bool overview = false;
    };
    explicit Card(QWidget* parent = nullptr);
    explicit Card(const Style& style, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // Adds the card's title (15 px, weight 600) above the body; also the accessible name.
    QLabel* setTitle(const QString& title);
    void setStyle(const Style& style);
    // The decoration as painted now (palette read at the call).
    BoxDecoration decoration() const;
    // The box inside the widget, without the shadow margins.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style m_style;
    QVBoxLayout* m_body;
    QLabel* m_title = nullptr;
};
