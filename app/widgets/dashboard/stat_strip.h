#pragma once
// A statistics strip: figures (icon, value, label) side by side on a gold-bordered card.
#include "app_export.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/ui/card.h"

#include <QList>
#include <optional>

class IconView;

// One figure of a statistics strip: icon, value and label in a column. Icon and value take the
// colour (the text colour without one); an empty value takes no room. Named by its label,
// described by its value.
class APP_EXPORT StatValueItem : public QAbstractButton {
    Q_OBJECT
public:
    StatValueItem(const QString& value, const QString& label, const QString& icon,
                  std::optional<PaletteColor> color = std::nullopt, TapAction onTap = {}, QWidget* parent = nullptr);
    QString value() const;
    QString label() const { return m_label; }
    PaletteColor color() const { return m_color; }
    // The value's type size (16 unless set).
    void setValuePixelSize(int px);
    // The icon's size (26 unless set) and a colour of its own instead of the value's.
    void setIconPixelSize(int px);
    void setIconColor(PaletteColor color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    PaletteColor m_color;
    IconView* m_icon;
    DashText* m_value;
    TapAction m_onTap;
};

// The items side by side, each an equal share of the width, on a gold-bordered card.
class APP_EXPORT StatsRow : public Card {
    Q_OBJECT
public:
    explicit StatsRow(const QList<QWidget*>& items, QWidget* parent = nullptr);
};
