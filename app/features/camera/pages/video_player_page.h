#pragma once
// Plays one local video full screen: starts at once, plays it once, tap or the button pauses
// and plays, a slider seeks, two clocks tell position and length. When playback cannot be set
// up it shows why; there is no retry (the user goes back and opens the video again).
#include "app_export.h"
#include "navigation/router.h"
#include "platform/video_playback.h"

#include <QCoro/QCoroTask>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class BusyIndicator;
class IconButton;
class AppBar;
class QLabel;

namespace video_player_detail {
class TapArea;
class SeekSlider;
} // namespace video_player_detail

class APP_EXPORT VideoPlayerPage : public QWidget {
    Q_OBJECT
public:
    static QString failedTitle() { return QStringLiteral("打不开这段视频\n"); }

    // Pushes the player for `file` and completes when it is closed.
    static QCoro::Task<void> open(PageContext ctx, QString file);

    VideoPlayerPage(const PageContext& ctx, QString file, QWidget* parent = nullptr);
    ~VideoPlayerPage() override;

    // "mm:ss" within the hour: 1 h 2 min 3 s reads 02:03.
    static QString mmss(qint64 ms);

    bool isReady() const { return m_ready; }
    std::optional<QString> error() const { return m_error; }
    // Pause or play; nothing before playback is ready.
    void togglePlay();

    AppBar* bar() const { return m_bar; }
    BusyIndicator* ring() const { return m_ring; }
    QWidget* messageView() const { return m_message; }
    QLabel* messageText() const { return m_messageText; }
    QWidget* player() const { return m_player; }
    QWidget* tapArea() const;
    QWidget* playCircle() const { return m_playCircle; }
    IconButton* playButton() const { return m_playButton; }
    QSlider* slider() const;
    QLabel* positionClock() const { return m_positionClock; }
    QLabel* durationClock() const { return m_durationClock; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> init();
    void seek(qint64 ms);
    void showBody();
    void showValue();

    PageContext m_ctx;
    QString m_file;
    std::unique_ptr<VideoController> m_c;
    bool m_ready = false;
    std::optional<QString> m_error;

    AppBar* m_bar;
    BusyIndicator* m_ring;
    QWidget* m_message;
    QLabel* m_messageText;
    QWidget* m_player;
    video_player_detail::TapArea* m_tapArea;
    QWidget* m_playCircle;
    IconButton* m_playButton;
    QLabel* m_positionClock;
    video_player_detail::SeekSlider* m_slider;
    QLabel* m_durationClock;
};
