#pragma once
// One figure of a statistics row: the value (15, bold, in its colour) over its label (10,
// text2), centred; optionally an icon in the value's colour above both. Tiles of a row share
// its width equally (summaryTileRow).
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>
#include <optional>

class APP_EXPORT SummaryTile : public QWidget {
    Q_OBJECT
public:
    SummaryTile(const QString& value, const QString& label,
                std::optional<PaletteColor> color = std::nullopt, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    QString label() const { return m_label; }
    void setValue(const QString& value);
    void setColor(std::optional<PaletteColor> color);
    // An icon of the icon font above the value; empty for none.
    void setIcon(const QString& name, int pixelSize = 24);
    QString icon() const { return m_icon; }
    // The given colour, else the palette's text colour (read now).
    QColor valueColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_value;
    QString m_label;
    std::optional<PaletteColor> m_color;
    QString m_icon;
    int m_iconSize = 0;
};

// A row of tiles, each taking an equal share of the width. The row takes ownership.
APP_EXPORT QWidget* summaryTileRow(const QList<SummaryTile*>& tiles, QWidget* parent = nullptr);
