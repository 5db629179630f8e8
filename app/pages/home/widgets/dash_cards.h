#pragma once
// The home dashboards' full-width cards: the alert that says what waits, and the headed card
// around a block.
#include "app_export.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/ui/card.h"

#include <optional>

// A full-width notice: a bar and an icon in the colour, the title (with the count in a pill
// when above 0) over the message in the colour, and a chevron only when it can be tapped.
class APP_EXPORT AlertCard : public DashCardButton {
    Q_OBJECT
public:
    AlertCard(const QString& icon, const QString& title, const QString& message, PaletteColor color,
              std::optional<int> count = std::nullopt, TapAction onTap = {}, QWidget* parent = nullptr);
    QString message() const;
    PaletteColor color() const { return m_color; }
    // The count pill's text; empty without one.
    QString countText() const { return m_countText; }
    bool hasChevron() const { return m_chevron; }

private:
    PaletteColor m_color;
    QLabel* m_message;
    QString m_countText;
    bool m_chevron = false;
};

// A gold-bordered card with an icon and title heading above its child.
class APP_EXPORT SectionCard : public Card {
    Q_OBJECT
public:
    SectionCard(const QString& icon, const QString& title, QWidget* child, QWidget* parent = nullptr);
};
