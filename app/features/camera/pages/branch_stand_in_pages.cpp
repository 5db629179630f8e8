/*
 * Builds the page shown for the collage report branch: a placeholder with a title, a message and
 * an icon, which leaves room at the bottom for the floating dock.
 */
#include "features/camera/pages/branch_stand_in_pages.h"

#include "config/router.h"
#include "core/app_context.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/shell/app_shell.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/placeholder_page.h"
#include "state/store.h"
#include "widgets/ui/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QWidget* placeholder(const PageContext& context, const QString& title, const QString& message, const QString& icon)
{
    // No parent is passed here, so whoever receives the page has to give it one or delete it.
    auto* page = new PlaceholderPage(title, message, icon, context.router);
    // The last line stays clear of the dock.
    page->layout()->setContentsMargins(0, 0, 0, FloatingDock::reservedSpaceOf(page));
    return page;
}
} // namespace

QWidget* collageStandInPage(const PageContext& context)
{
    // The message tells the user that the feature is still to be connected.
    return placeholder(context, QStringLiteral("拼图汇报"), QStringLiteral("把几张照片拼成一张汇报图（待接入）"),
                       QStringLiteral("grid_view_outlined"));
}

#include "moc_branch_stand_in_pages.cpp"
