#pragma once
// A figure with its unit, as stat cards show them: the value in large type and the unit (may be
// empty) in small type right after it, both standing on one baseline. Two labels aligned at
// their bottoms would not do: the larger type's descent is deeper, so the unit would sink
// below the value's baseline. Colours are palette roles, read when painted.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QFont>
#include <QString>
#include <QWidget>

class APP_EXPORT ValueUnitText : public QWidget {
    Q_OBJECT
public:
    ValueUnitText(const QString& value, const QString& unit, const QFont& valueFont, PaletteColor valueColor,
                  const QFont& unitFont, PaletteColor unitColor, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }
    QString unit() const { return m_unit; }
    // Between the value and the unit; 3 unless set.
    void setSpacing(int spacing);

    // Where the unit begins, and the shared baseline, in the widget's coordinates.
    int unitX() const;
    int baselineY() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void textChanged();

    QString m_value;
    QString m_unit;
    QFont m_unitFont;
    PaletteColor m_valueColor;
    PaletteColor m_unitColor;
    int m_spacing = 3;
};
