#include "pages/duty/duty_page_parts.h"

#include "core/failure_message.h"
#include "config/app_palette.h"
#include "config/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"

#include <QEvent>

void renderDutyToday(AsyncView* view, const QueryState<std::optional<DutyToday>>& today)
{
    if (today.isLoading())
        view->showLoading();
    else if (today.hasError())
        view->showError(QStringLiteral("加载失败: ") + failureMessage(today.errorMessage()), false);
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
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcon();
}

void DutyAccentButton::paintIcon()
{
    setIcon(AppIcons::icon(m_icon, 18, AppColors::gold()));
}

#include "moc_duty_page_parts.cpp"
