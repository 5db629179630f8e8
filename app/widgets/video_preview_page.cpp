/*
 * Shows a video by writing a small HTML page to disk and handing its file address to the launcher.
 * The first showEvent spawns openPreview, which writes the file, waits for the launcher and then
 * asks for this page to be closed. The coroutine can outlive the widget, so the two share a
 * heap-allocated flag that the destructor clears. Written files are left in place for the browser,
 * and removeOldPreviews later finds them by their common prefix.
 */
#include "widgets/video_preview_page.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/url_launcher.h"
#include "utils/durable_file.h"

#include <QDir>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Used both to name new pages and to find old ones; the two must agree or old pages are never
// removed.
const QString kPrefix = QStringLiteral("video_preview_");

// Writes a new page under a unique name; the path, or empty when it could not be written.
QString writePreview(const QString& folder, const QString& text)
{
    if (!makePrivateFolder(folder))
        return {};
    QTemporaryFile file(folder + QLatin1Char('/') + kPrefix + QStringLiteral("XXXXXX.html"));
    // Otherwise the file would be deleted when this function returns, before the browser could
    // read it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure. With automatic removal off, the partial page has to be
    // removed by hand.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return QFileInfo(file.fileName()).absoluteFilePath();
}

// Folder and address are taken by value, so the coroutine holds its own copies while it is
// suspended.
QCoro::Task<> openPreview(std::shared_ptr<bool> alive, VideoPreviewPage* page, UrlLauncher* launcher,
                          QString folder, QString url)
{
    // Any failure is silent: the user simply stays where the video was tapped.
    try {
        const QString path = writePreview(folder, VideoPreviewPage::html(url));
        if (!path.isEmpty() && launcher) {
            const QUrl fileUrl = QUrl::fromLocalFile(path);
            const bool can = co_await launcher->canLaunch(fileUrl);
            if (can)
                co_await launcher->launch(fileUrl);
        }
    } catch (...) {
    }
    // Reached after success and failure alike. The flag must be read before the page is touched,
    // as the page may have been destroyed during the awaits.
    if (*alive)
        Q_EMIT page->closeRequested();
}

} // namespace

VideoPreviewPage::VideoPreviewPage(QString url, UrlLauncher* launcher, QWidget* parent, QString folder)
    : QWidget(parent),
      m_url(std::move(url)),
      m_launcher(launcher),
      m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("videoPreviewPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

VideoPreviewPage::~VideoPreviewPage()
{
    *m_alive = false;
}

QString VideoPreviewPage::html(const QString& url)
{
    QString src = url;
    // The ampersand goes first: done later, it would escape the entities again and turn &lt; into
    // &amp;lt;. An address ending in ?a=1&b=2 becomes ?a=1&amp;b=2, which the browser reads back
    // as the original.
    src.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\"><style>"
                          "body{margin:0;background:#000;display:flex;align-items:center;"
                          "justify-content:center;height:100vh}"
                          "video{max-width:100%;max-height:100vh;outline:none}"
                          "</style></head><body><video src=\"")
        + src + QStringLiteral("\" controls autoplay playsinline></video></body></html>");
}

QString VideoPreviewPage::defaultFolder()
{
    return AppContext::defaultTempDir();
}

void VideoPreviewPage::removeOldPreviews(QString folder)
{
    QDir dir(folder.isEmpty() ? defaultFolder() : folder);
    // Only names with the prefix and the .html ending match, so other files in the folder are
    // kept.
    const QStringList old = dir.entryList({kPrefix + QStringLiteral("*.html")}, QDir::Files | QDir::Hidden);
    for (const QString& name : old)
        dir.remove(name);
}

void VideoPreviewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the preview must open just once.
    if (m_started)
        return;
    m_started = true;
    spawn(this, openPreview(m_alive, this, m_launcher, m_folder, m_url));
}

#include "moc_video_preview_page.cpp"
