#pragma once
// The status pill of list cards and detail headers, and the colours of the status codes it shows.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QMargins>
#include <QString>
#include <QWidget>

// A pill: the colour at 10 % opacity as fill, at 25 % as a 1-pixel border, and the label in the
// colour itself, semi-bold. Everything is fixed at construction.
class APP_EXPORT StatusBadge : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal fontSize = 11;
        QMargins padding{8, 3, 8, 3};
        qreal radius = 10;
    };

    // Takes a palette role or a fixed colour; a role is resolved whenever the pill is painted,
    // so it follows a palette change.
    StatusBadge(const QString& label, const PaletteColor& color, QWidget* parent = nullptr);
    StatusBadge(const QString& label, const PaletteColor& color, const Style& style,
                QWidget* parent = nullptr);

    QString label() const { return label_; }
    QColor color() const { return color_.resolve(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
    PaletteColor color_;
    Style style_;
};

// Status code to palette role. Exact, case-sensitive match; any other code (empty included)
// gets the secondary text colour.
APP_EXPORT PaletteColor machineryStatusColor(const QString& code);
APP_EXPORT PaletteColor externalOrderStatusColor(const QString& code);
APP_EXPORT PaletteColor hazardStatusColor(const QString& code);
// Severity as stored: "低", "一般", "高", "紧急".
APP_EXPORT PaletteColor hazardSeverityColor(const QString& severity);
APP_EXPORT PaletteColor assessmentStatusColor(const QString& code);
// Assessment type as stored ("通报" ...).
APP_EXPORT PaletteColor assessmentTypeColor(const QString& type);
APP_EXPORT QString assessmentTypeLabel(const QString& type);
APP_EXPORT PaletteColor partsRequisitionStatusColor(const QString& code);
// The kind of record a collected photo comes from ("repair", "hazard_before" ...).
APP_EXPORT PaletteColor photoSourceColor(const QString& sourceType);
