/*
 * Publishes a controller's state to listeners and supplies the desktop's playback, where create()
 * ignores the path and hands out a controller whose setUp() fails while its other calls do
 * nothing.
 */
#include "platform/video_playback.h"

#include "core/app_error.h"

#include <QWidget>

VideoController::~VideoController() = default;

void VideoController::setValue(const Value& value)
{
    // An equal value emits nothing, so a slot that sets the same value again cannot loop.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

VideoPlayback::~VideoPlayback() = default;

namespace {

class UnavailableController : public VideoController {
public:
    QCoro::Task<void> setUp() override
    {
        throw AppError(DesktopVideoPlayback::unavailableText());
        // Not reached, but it makes setUp() a coroutine, so the error is thrown where the task is
        // awaited, not at the call.
        co_return;
    }
    QCoro::Task<void> setLooping(bool) override { co_return; }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> seekTo(qint64) override { co_return; }
    QWidget* createView(QWidget* parent) override { return new QWidget(parent); }
};

} // namespace

QString DesktopVideoPlayback::unavailableText()
{
    return QStringLiteral("当前环境不能播放视频");
}

std::unique_ptr<VideoController> DesktopVideoPlayback::create(const QString&)
{
    return std::make_unique<UnavailableController>();
}

#include "moc_video_playback.cpp"
