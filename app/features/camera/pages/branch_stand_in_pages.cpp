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

CameraStandInPage::CameraStandInPage(const PageContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraStandInPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, FloatingDock::reservedSpaceOf(this));
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    auto* menu = new IconButton(QStringLiteral("menu"), PaletteColor(Qt::white), QStringLiteral("更多功能"), 44, this);
    menu->setObjectName(QStringLiteral("cameraMenuButton"));
    connect(menu, &QAbstractButton::clicked, this, [this] {
        Haptics::select();
        // Outside the shell (capture only) there is no drawer to open.
        if (AppShellScope* scope = AppShellScope::maybeOf(this))
            scope->openDrawer();
    });
    bar->addWidget(menu);
    bar->addStretch(1);
    column->addLayout(bar);
    column->addStretch(1);
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("cameraStandInMode"));
    m_mode->setFont(cameraFont(this, 15));
    m_mode->setAlignment(Qt::AlignCenter);
    m_mode->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
    column->addWidget(m_mode);
    column->addStretch(1);

    CaptureFlow& flow = context.store->appContext().captureFlow();
    auto show = [this](bool scanning) {
        m_mode->setText(scanning ? QStringLiteral("扫描模式：相机画面待接入") : QStringLiteral("相机画面待接入"));
    };
    connect(&flow, &CaptureFlow::scanModeChanged, this, show);
    show(flow.scanMode());
}

void CameraStandInPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

namespace {
QWidget* placeholder(const PageContext& context, const QString& title, const QString& message, const QString& icon)
{
    auto* page = new PlaceholderPage(title, message, icon, context.router);
    // The last line stays clear of the dock.
    page->layout()->setContentsMargins(0, 0, 0, FloatingDock::reservedSpaceOf(page));
    return page;
}
} // namespace

QWidget* photosStandInPage(const PageContext& context)
{
    return placeholder(context, QStringLiteral("照片"), QStringLiteral("本机拍摄的照片与视频按日期浏览（待接入）"),
                       QStringLiteral("photo_library_outlined"));
}

QWidget* collageStandInPage(const PageContext& context)
{
    return placeholder(context, QStringLiteral("拼图汇报"), QStringLiteral("把几张照片拼成一张汇报图（待接入）"),
                       QStringLiteral("grid_view_outlined"));
}

#include "moc_branch_stand_in_pages.cpp"
