/*
 * Builds and refreshes the widgets of a check form as free functions that keep no state of their
 * own. buildCheckFormFrame() comes first, and its body then takes the vehicle card and the
 * labelled fields. After that showVehicleList() and showReadingKind() can be called again whenever
 * the vehicles or the chosen type change; they rewrite labels, entries and enabled states but
 * leave typed text alone. checkDecimal() turns that text into a number when the form is sent.
 */
#include "pages/inspection/check_form_parts.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "models/vehicle.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>


// Surrounding blanks are dropped: " 12.5 " gives 12.5. Empty text and "1.2.3" both give 0, so a
// caller cannot tell them from a typed 0 and has to test for a value above 0 where a reading is
// required.
double checkDecimal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QLabel* checkCaption(const QString& text, QWidget* parent, ColorRole role)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(14));
    label->setProperty("fg", AppPalette::roleName(role));
    label->setWordWrap(true);
    return label;
}

QString checkFieldName(const QString& label)
{
    QString name = label;
    for (const QString& mark : {QStringLiteral(" *"), QStringLiteral("（必填）")})
        if (name.endsWith(mark))
            name.chop(mark.size());
    return name;
}

CheckFormFrame buildCheckFormFrame(QWidget* page, const QString& title, Router* router)
{
    CheckFormFrame f;
    f.column = new QVBoxLayout(page);
    f.column->setContentsMargins(0, 0, 0, 0);
    f.column->setSpacing(0);
    f.column->addWidget(new AppBar(title, router, page));

    // Created without a parent; it gets one when the caller adds it to the column or puts it
    // inside a view. The content widget is owned by the scroll area from setWidget() on.
    f.scroll = new QScrollArea;
    f.scroll->setObjectName(QStringLiteral("formScroll"));
    f.scroll->setWidgetResizable(true);
    f.scroll->setFrameShape(QFrame::NoFrame);
    f.content = new QWidget;
    f.content->setProperty("transparentViewport", true);
    f.body = new QVBoxLayout(f.content);
    f.body->setContentsMargins(16, 12, 16, 24);
    f.body->setSpacing(12);
    f.scroll->setWidget(f.content);
    return f;
}

QComboBox* addVehicleCard(QVBoxLayout* body, QWidget* content, QComboBox* combo)
{
    auto* card = new Card(content);
    card->setObjectName(QStringLiteral("vehicleCard"));
    QLabel* title = card->setTitle(QStringLiteral("选择车辆"));
    if (!combo)
        combo = new QComboBox;
    // A combo handed in by the caller is moved under the card, which owns it from here on.
    combo->setParent(card);
    title->setBuddy(combo);
    combo->setObjectName(QStringLiteral("vehicleCombo"));
    combo->setAccessibleName(QStringLiteral("选择车辆"));
    combo->setPlaceholderText(QStringLiteral("请选择车辆"));
    combo->setMinimumHeight(40);
    card->body()->addWidget(combo);
    body->addWidget(card);
    return combo;
}

void fillVehicleCombo(QComboBox* combo, const QList<Vehicle>& vehicles, std::optional<qint64> chosen,
                      const std::optional<QString>& plate, const std::optional<QString>& type,
                      const QString& missingType)
{
    // A type "X" gives "<plate> (X)"; with an empty type and the default missingType the brackets
    // stay, as "<plate> ()".
    const auto entry = [&missingType](const QString& plateText, const QString& typeText) {
        return plateText + QStringLiteral(" (") + (typeText.isEmpty() ? missingType : typeText) + QLatin1Char(')');
    };
    // Clearing, adding and selecting would each be able to emit currentIndexChanged; blocked, a
    // refresh cannot be mistaken for a choice by the driver.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Vehicle& v : vehicles)
        combo->addItem(entry(v.plateNumber, v.vehicleType), QVariant::fromValue(v.id));
    int index = -1;
    if (chosen) {
        // Entries are matched by id and not by text, so a changed plate or type does not lose the
        // selection.
        index = combo->findData(QVariant::fromValue(*chosen));
        if (index < 0) {
            // Without a plate the id names the entry: vehicle 42 is listed as "车辆 42" followed by
            // its type in brackets.
            const QString shown = plate.value_or(QString());
            combo->addItem(entry(shown.isEmpty() ? QStringLiteral("车辆 %1").arg(*chosen) : shown, type.value_or(QString())),
                           QVariant::fromValue(*chosen));
            index = combo->count() - 1;
        }
    }
    // Set even when it is -1: no entry is then selected and the combo shows its placeholder.
    combo->setCurrentIndex(index);
}

QLineEdit* addCheckField(QLayout* into, const QString& label, const QString& hint, const char* name, bool numeric,
                         QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel* caption = checkCaption(label, box);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    col->addWidget(caption);
    auto* field = new QLineEdit(box);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(checkFieldName(label));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(38);
    if (numeric) {
        // The desktop's numeric keyboard: digits and a decimal point.
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The pattern lets more than one point through, so "1.2.3" can be typed; checkDecimal()
        // later reads it as 0. The validator acts on typing only, not on setText().
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    }
    caption->setBuddy(field);
    col->addWidget(field);
    into->addWidget(box);
    return field;
}

void showVehicleList(Store& store, AsyncView* view, QComboBox* combo, std::optional<qint64> chosen,
                     const std::optional<QString>& plate, const std::optional<QString>& type)
{
    const auto& q = store.read(myVehiclesProvider);
    // While loading or after an error the combo is not refilled, so its entries stay as they were
    // until a list arrives.
    if (q.isLoading()) {
        view->showLoading();
        return;
    }
    if (q.hasError()) {
        view->showError(errorText(q.errorMessage()), false);
        return;
    }
    fillVehicleCombo(combo, q.value(), chosen, plate, type);
    view->showData();
}

void showReadingKind(bool km, const QString& when, QLabel* hoursLabel, QLineEdit* hours, QLabel* kmLabel,
                     QLineEdit* kms)
{
    const QString exempt = QStringLiteral("（该车型不填写）");
    // For a km vehicle and "下班" this gives "下班工时（该车型不填写）" and "下班公里 *". The accessible names lose
    // the " *" but keep the exemption, which is no required mark.
    const QString hoursText = when + QStringLiteral("工时") + (km ? exempt : QStringLiteral(" *"));
    const QString kmText = when + QStringLiteral("公里") + (km ? QStringLiteral(" *") : exempt);
    hoursLabel->setText(hoursText);
    hours->setAccessibleName(checkFieldName(hoursText));
    hours->setEnabled(!km);
    kmLabel->setText(kmText);
    kms->setAccessibleName(checkFieldName(kmText));
    kms->setEnabled(km);
}
