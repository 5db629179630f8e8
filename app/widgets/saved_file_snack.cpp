/*
 * Tells the user where a file was saved and, when a URL launcher is available, adds an action that
 * opens its folder.
 */
#include "widgets/saved_file_snack.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

void showSavedFileSnack(QWidget* context, const QString& path, AppContext& app, int durationMs)
{
    const Platform* platform = app.platform();
    // The platform's own launcher comes before the app's; with neither, the snack has no action.
    UrlLauncher* launcher = platform && platform->urlLauncher ? platform->urlLauncher : app.urlLauncher();
    SnackBarOptions options{.durationMs = durationMs};
    if (launcher) {
        options.actionText = QStringLiteral("打开所在文件夹");
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        // Captured by value, as the action runs after this function has returned.
        options.onAction = [launcher, folder] { spawn(nullptr, launcher->launch(folder)); };
    }
    showSnackBar(context, QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path), options);
}
