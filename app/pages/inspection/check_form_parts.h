#pragma once
// Small pieces the mid-shift and evening check forms share.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <string_view>

class AsyncView;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class Store;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class Router;
struct Vehicle;

// The frame of a check form: the page's column with the app bar, and the scrolled content
// whose body the form fills. The caller adds `scroll` to `column`, bare or inside a view.
struct CheckFormFrame {
    QVBoxLayout* column;
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* body;
};
APP_EXPORT CheckFormFrame buildCheckFormFrame(QWidget* page, const QString& title, Router* router);

// The card "选择车辆" at the end of `body`, holding `combo` (a plain drop-down when none).
APP_EXPORT QComboBox* addVehicleCard(QVBoxLayout* body, QWidget* content, QComboBox* combo = nullptr);

// The driver's vehicles as "<plate> (<type>)", `missingType` standing for an empty type, with
// the chosen one selected. A chosen vehicle the list lacks (a draft's, today's) is listed as it
// was named, so the driver sees what would be sent. Emits no signal.
APP_EXPORT void fillVehicleCombo(QComboBox* combo, const QList<Vehicle>& vehicles, std::optional<qint64> chosen,
                                 const std::optional<QString>& plate, const std::optional<QString>& type,
                                 const QString& missingType = QString());

// A reading typed into a form; 0 when it is no number.
APP_EXPORT double checkDecimal(const QString& text);

// A caption or note of a check form (14 px, in the given palette colour).
APP_EXPORT QLabel* checkCaption(const QString& text, QWidget* parent, ColorRole role = ColorRole::Text2);

// A field's accessible name: its label without the required marks (" *", "（必填）").
APP_EXPORT QString checkFieldName(const QString& label);

// A labelled input at the end of `into`; its label is "<name>Label". A numeric one takes only
// digits and a decimal point.
APP_EXPORT QLineEdit* addCheckField(QLayout* into, const QString& label, const QString& hint, const char* name,
                                    bool numeric, QWidget* parent);

// The form under the driver's vehicles: progress while the first list loads, the failure's
// text alone, else the form with the entries renewed (what was chosen and typed stays).
APP_EXPORT void showVehicleList(Store& store, AsyncView* view, QComboBox* combo, std::optional<qint64> chosen,
                                const std::optional<QString>& plate, const std::optional<QString>& type);

// The two readings of a check, labelled "<when>工时" and "<when>公里": the one of the vehicle's
// kind required, the other disabled (keeping its text).
APP_EXPORT void showReadingKind(bool km, const QString& when, QLabel* hoursLabel, QLineEdit* hours, QLabel* kmLabel,
                                QLineEdit* kms);
