/*
 * Builds the input and display pieces that hazard forms are put together from: a filled person
 * combo, a deadline button, a text area and a photo grid. Only the deadline button keeps state, a
 * date string that setDeadline() replaces silently and pick() replaces with a chosen() signal;
 * both then redraw through render(). The other functions set up widgets and leave nothing behind
 * but the widgets themselves.
 */
#include "pages/hazard/hazard_parts.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "models/safety.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>

void fillHazardPersons(QComboBox* combo, const QList<PersonChoice>& persons, const QString& noneText,
                       std::optional<qint64> chosen)
{
    // Clearing and refilling would otherwise emit index changes that look like the user's choice.
    // Callers get no signal even when the earlier choice is gone, so they must read the combo
    // afterwards.
    const QSignalBlocker block(combo);
    combo->clear();
    // Null, not empty, means there is no such entry; an empty but non-null text still adds a row
    // without a value.
    if (!noneText.isNull())
        combo->addItem(noneText, QVariant());
    for (const PersonChoice& person : persons) {
        // A person without a usable id (missing, not an integer, out of range) cannot be chosen.
        if (person.id)
            combo->addItem(person.label(), QVariant::fromValue(*person.id));
    }
    const int index = chosen ? combo->findData(QVariant::fromValue(*chosen)) : -1;
    // With a none entry and persons 7 and 9, choosing 9 selects index 2, while an unknown 5 falls
    // back to index 0. Without a none entry the fallback is -1, nothing selected.
    combo->setCurrentIndex(index >= 0 ? index : (noneText.isNull() ? -1 : 0));
}

HazardDeadlineField::HazardDeadlineField(const QString& caption, const QString& hint, QWidget* parent)
    : QPushButton(parent), m_caption(caption), m_hint(hint)
{
    setProperty("variant", QStringLiteral("outlined"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    connect(this, &QPushButton::clicked, this, [this] { spawn(this, pick()); });
    render();
}

void HazardDeadlineField::setDeadline(const QString& deadline)
{
    m_deadline = deadline;
    render();
}

void HazardDeadlineField::render()
{
    setText(m_deadline.isEmpty() ? m_hint : m_deadline);
    setProperty("fg", AppPalette::roleName(m_deadline.isEmpty() ? ColorRole::Text2 : ColorRole::Text));
    // Changing a dynamic property does not restyle a widget by itself, so the new text colour
    // needs this.
    repolish(this);
    setAccessibleName(nameWithValue(m_caption, text()));
}

QCoro::Task<void> HazardDeadlineField::pick()
{
    // The field may be destroyed while the picker is open, so this is checked after the wait
    // before any member is touched.
    QPointer<HazardDeadlineField> self(this);
    const QDate today = Clock::now().date();
    const QDate current = QDate::fromString(m_deadline, QStringLiteral("yyyy-MM-dd"));
    const std::optional<QDate> day =
        co_await showDatePicker(this, current.isValid() ? current : today.addDays(3), today, today.addDays(365));
    // Closing the picker without a day keeps the previous deadline and emits nothing.
    if (!self || !day)
        co_return;
    m_deadline = day->toString(QStringLiteral("yyyy-MM-dd"));
    render();
    Q_EMIT chosen(m_deadline);
}

QPlainTextEdit* hazardTextArea(const QString& objectName, const QString& accessibleName, const QString& hint, int lines,
                               QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    // Room for the text plus 24 pixels: three lines at a spacing of 20 give 84.
    field->setFixedHeight(lines * QFontMetrics(field->font()).lineSpacing() + 24);
    return field;
}

QWidget* hazardPhotoGrid(const QStringList& paths, const MediaServices& services, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* flow = new FlowLayout(grid, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < paths.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        // Each tile gets the whole list and its own index, so a viewer opened from it can move
        // through the other photos.
        options.allPaths = paths;
        options.index = i;
        auto* tile = new MediaThumbnail(paths[i], services, options, grid);
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("照片 %1").arg(i + 1));
        flow->addWidget(tile);
    }
    return grid;
}

#include "moc_hazard_parts.cpp"
