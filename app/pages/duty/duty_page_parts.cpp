/*
 * Turns the state of today's duty into one of three views, and builds a gold icon button and a
 * date bar for the duty pages. The widgets hold no duty data: the caller passes in the texts and
 * the enabled state, and the date bar answers a click on an arrow with a signal alone. Its date
 * therefore stays as it was until the caller hands over a new one through setDate.
 */
#include "pages/duty/duty_page_parts.h"

#include "core/app_error.h"
#include "theme/app_palette.h"
#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/role_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Loading is tested before the error, so a state that reports both shows the progress. An answer
// holding nullopt is neither, and so falls through to the content.
void renderDutyToday(AsyncView* view, const QueryState<std::optional<DutyToday>>& today)
{
    if (today.isLoading())
        view->showLoading();
    else if (today.hasError())
        view->showError(QStringLiteral("加载失败: ") + errorText(today.errorMessage()), false);
    else
        view->showData();
}

DutyAccentButton::DutyAccentButton(const QString& icon, const QString& text, const QString& variant, QWidget* parent)
    : QPushButton(text, parent), m_icon(icon)
{
    setProperty("variant", variant);
    setProperty("fg", AppPalette::roleName(ColorRole::Gold));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    paintIcon();
}

void DutyAccentButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The icon is drawn in a fixed colour when it is made and does not follow the palette by
    // itself, so both kinds of change repaint it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcon();
}

void DutyAccentButton::paintIcon()
{
    setIcon(AppIcons::icon(m_icon, 18, AppColors::gold()));
}

DutyDateBar::DutyDateBar(const char* dateRole, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    m_back = new IconButton(QStringLiteral("chevron_left"), ColorRole::Text, QStringLiteral("前一天"), 40, this);
    m_back->setObjectName(QStringLiteral("dutyDayBack"));
    row->addWidget(m_back);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    m_date = roleLabel(QString(), 16, dateRole, this, QFont::Bold);
    m_date->setObjectName(QStringLiteral("dutyDayText"));
    m_date->setAlignment(Qt::AlignCenter);
    middle->addWidget(m_date);
    m_note = roleLabel(QString(), 12, "text2", this);
    m_note->setObjectName(QStringLiteral("dutyDayNote"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->hide();
    middle->addWidget(m_note);
    row->addLayout(middle, 1);
    m_forward = new IconButton(QStringLiteral("chevron_right"), ColorRole::Text, QStringLiteral("后一天"), 40, this);
    m_forward->setObjectName(QStringLiteral("dutyDayForward"));
    row->addWidget(m_forward);
    connect(m_back, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(1); });
}

void DutyDateBar::setDate(const QString& date)
{
    m_date->setText(date);
}

// Visibility follows whether a value is present, not its length: a present but empty string keeps
// the line shown.
void DutyDateBar::setNote(const std::optional<QString>& note)
{
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

void DutyDateBar::setForwardEnabled(bool enabled)
{
    m_forward->setEnabled(enabled);
}

#include "moc_duty_page_parts.cpp"
