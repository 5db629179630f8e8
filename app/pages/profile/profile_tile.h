#pragma once
// One tappable row of the personal centre's cards: an icon (bare, or in a square tinted with
// its colour at 10 %), the title, an optional subtitle under it, and a chevron at the right.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QAbstractButton>

class QHBoxLayout;

class APP_EXPORT ProfileTile : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int iconBox = 0; // the tinted square's side; 0: the icon alone
        int iconSize = 20;
        int height = 48;
        int titlePx = 14;
    };
    ProfileTile(const QString& icon, PaletteColor iconColor, const QString& title, const QString& subtitle,
                const Look& look, QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    PaletteColor m_iconColor;
    QString m_subtitle;
    Look m_look;
};

// A thin line between two rows of a card.
APP_EXPORT QWidget* profileDivider(QWidget* parent, int indent = 0);

// A row holding `widget` in line with the cards' boxes (the cards keep their shadows' room
// inside their own rectangles).
APP_EXPORT QHBoxLayout* inLineWithCards(QWidget* widget);
