/*
 * Shows one local video over black, with a busy ring, a failure text and the player sharing the
 * page, of which showBody() leaves one visible. The constructor builds the widgets, creates the
 * controller and starts init(), which sets playback up, begins it and then records either m_ready
 * or m_error. The play button, the tap area and the slider send commands to the controller and do
 * not repaint the controls themselves. When the controller reports valueChanged, showValue() reads
 * its value again and brings the clocks, icons, slider and picture frame into line with it.
 */
#include "features/camera/pages/video_player_page.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "widgets/ui/app_bar.h"
#include "features/camera/services/haptics.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/theme/camera_theme.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/icon_button.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kPlayCircleSize = 64;
constexpr int kButtonIconSize = 32;

// The opacity is written as a whole percentage, so 0.7 gives "rgba(255, 255, 255, 70%)"; rounding
// keeps a product just below a whole number from losing one percent.
QString whiteText(double opacity)
{
    return QStringLiteral("color: rgba(255, 255, 255, %1%); background: transparent;").arg(qRound(opacity * 100));
}

// An icon of the icon font that lets clicks through to what lies beneath.
IconView* iconMark(const QString& icon, int size, const QColor& colour, QWidget* parent)
{
    auto* mark = new IconView(icon, size, PaletteColor(colour), parent);
    mark->setFixedSize(size, size);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return mark;
}

// The icon and the name tell what the next press does, not the present state: while the video
// plays, the button reads as pause.
void showPlaying(IconButton* button, bool playing)
{
    button->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    const QString name = playing ? QStringLiteral("暂停") : QStringLiteral("播放");
    button->setAccessibleName(name);
    button->setToolTip(name);
}

} // namespace

namespace video_player_detail {

// The space above the controls: a tap toggles playback; the picture sits in its centre in a
// frame of the video's aspect ratio.
class TapArea : public QWidget {
public:
    TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("videoTapArea"));
        setAccessibleName(QStringLiteral("视频画面"));
        setCursor(Qt::PointingHandCursor);
    }
    // Keeps plain pointers to both widgets and places them at once, since the area may already
    // have its size and no resize need follow.
    void setContent(QWidget* view, QWidget* circle)
    {
        m_view = view;
        m_circle = circle;
        place();
    }
    // The aspect is width divided by height. Zero or a negative number, as before the real size is
    // known, counts as a square, so frame() has a shape it can scale.
    void setAspect(double aspect)
    {
        m_aspect = aspect > 0 ? aspect : 1;
        place();
    }
    // The largest rectangle of the video's shape that fits, centred. In an area of 1600 x 1200, an
    // aspect of 16:9 gives 1600 x 900 at (0, 150), with equal bars above and below.
    QRect frame() const
    {
        const QSize fitted = QSizeF(m_aspect, 1).scaled(QSizeF(size()), Qt::KeepAspectRatio).toSize();
        return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and inside the area, so a press can still be cancelled by
        // moving off before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    void place()
    {
        const QRect f = frame();
        if (m_view)
            m_view->setGeometry(f);
        if (m_circle) {
            m_circle->move(f.center() - QPoint(m_circle->width() / 2, m_circle->height() / 2));
            // A view created later than the circle would be stacked over it and hide it.
            m_circle->raise();
        }
    }

    std::function<void()> m_onTap;
    QWidget* m_view = nullptr;
    QWidget* m_circle = nullptr;
    double m_aspect = 1;
};

// The position slider: a thin track, the played part and the thumb in the primary container,
// a halo around the thumb while it is pressed. Pressing or dragging moves it to the pointer.
class SeekSlider : public QSlider {
public:
    // The track's thickness, whereas the thumb and the halo below are given as radii. The halo is
    // thus 28 across, which is the fixed height the constructor sets.
    static constexpr double kTrack = 2.5;
    static constexpr double kThumb = 6;
    static constexpr double kHalo = 14;

    explicit SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
    {
        setObjectName(QStringLiteral("videoSeekSlider"));
        setAccessibleName(QStringLiteral("播放进度"));
        setFixedHeight(int(2 * kHalo));
        setRange(0, 1);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = colorSchemeOf(this).primaryContainer;
        // The track is inset by the halo's radius at both ends, so the halo is not cut off at the
        // first or last position. moveTo() uses the same inset, which keeps the thumb under the
        // pointer.
        const double left = kHalo;
        const double right = width() - kHalo;
        const double y = height() / 2.0;
        // With a width of 228, a range of 0 to 60000 and a value of 15000, the share is 0.25 and
        // the thumb stands at 14 + 0.25 * 200 = 64. An empty range puts it at the left end instead
        // of dividing by zero.
        const double share = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0;
        const double x = left + share * std::max(0.0, right - left);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(Qt::white, 0.24));
        p.drawRoundedRect(QRectF(left, y - kTrack / 2, right - left, kTrack), kTrack / 2, kTrack / 2);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(left, y - kTrack / 2, x - left, kTrack), kTrack / 2, kTrack / 2);
        if (isSliderDown()) {
            QColor halo = accent;
            halo.setAlphaF(0.12);
            p.setBrush(halo);
            p.drawEllipse(QPointF(x, y), kHalo, kHalo);
        }
        p.setBrush(accent);
        p.drawEllipse(QPointF(x, y), kThumb, kThumb);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Must come before moveTo(): sliderMoved is emitted only while the slider is down, and the
        // down state also keeps showValue() from moving the thumb.
        setSliderDown(true);
        moveTo(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (isSliderDown())
            moveTo(event->position().x());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && isSliderDown())
            setSliderDown(false);
    }

private:
    // The inverse of the painting: at a width of 228, a pointer at 64 gives (64 - 14) / 200 =
    // 0.25, which is 15000 in a range of 0 to 60000. Pointers beyond the track are held to its
    // ends, and the span of at least 1 avoids dividing by zero in a very narrow slider.
    void moveTo(double x)
    {
        const double span = std::max(1.0, width() - 2 * kHalo);
        const double share = std::clamp((x - kHalo) / span, 0.0, 1.0);
        const int chosen = minimum() + int(std::lround(share * (maximum() - minimum())));
        setSliderPosition(chosen); // emits sliderMoved while down
    }
};

} // namespace video_player_detail

using video_player_detail::SeekSlider;
using video_player_detail::TapArea;

QCoro::Task<void> VideoPlayerPage::open(PageContext ctx, QString file)
{
    // The page's constructor uses the store without a check, so this test has to come before the
    // page is created.
    if (!ctx.router || !ctx.store)
        co_return;
    auto* page = new VideoPlayerPage(ctx, file);
    co_await ctx.router->pushPageForResult(new CameraPageFrame(*ctx.store, page));
}

// Needs a context with a store, from which the playback controller comes. The bodies and the bar
// overlap and belong to no common layout; resizeEvent() places them.
VideoPlayerPage::VideoPlayerPage(const PageContext& ctx, QString file, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_file(std::move(file))
{
    setObjectName(QStringLiteral("videoPlayerPage"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    m_ring = new BusyIndicator(36, this);
    m_ring->setObjectName(QStringLiteral("videoPlayerRing"));
    m_ring->setPlain(Qt::white, 4);
    m_ring->setFixedSize(36, 36);

    // The failure: an icon and the reason, centred.
    m_message = new QWidget(this);
    m_message->setObjectName(QStringLiteral("videoPlayerMessage"));
    auto* messageColumn = new QVBoxLayout(m_message);
    messageColumn->setContentsMargins(32, 0, 32, 0);
    messageColumn->setSpacing(14);
    messageColumn->addStretch(1);
    auto* errorIcon = iconMark(QStringLiteral("error_outline"), 40, withAlphaF(Qt::white, 0.54), m_message);
    messageColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    m_messageText = new QLabel(m_message);
    m_messageText->setObjectName(QStringLiteral("videoPlayerMessageText"));
    m_messageText->setTextFormat(Qt::PlainText);
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    m_messageText->setFont(cameraFont(this, 13.5));
    m_messageText->setStyleSheet(whiteText(0.7));
    messageColumn->addWidget(m_messageText);
    messageColumn->addStretch(1);

    // The player: the picture with its tap area, then the control row.
    m_player = new QWidget(this);
    m_player->setObjectName(QStringLiteral("videoPlayerBody"));
    auto* playerColumn = new QVBoxLayout(m_player);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    playerColumn->setSpacing(0);
    m_tapArea = new TapArea([this] { togglePlay(); }, m_player);
    playerColumn->addWidget(m_tapArea, 1);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(6, 0, 14, 6);
    controls->setSpacing(4);
    m_playButton = new IconButton(QStringLiteral("play_arrow"), Qt::white, QStringLiteral("播放"), 48, m_player);
    m_playButton->setObjectName(QStringLiteral("videoPlayButton"));
    m_playButton->setGlyphPixelSize(kButtonIconSize);
    connect(m_playButton, &QToolButton::clicked, this, [this] { togglePlay(); });
    controls->addWidget(m_playButton);
    auto clock = [this](const QString& name) {
        auto* label = new QLabel(mmss(0), m_player);
        label->setObjectName(name);
        label->setFont(cameraFont(this, 12));
        label->setStyleSheet(whiteText(0.7));
        return label;
    };
    m_positionClock = clock(QStringLiteral("videoPositionClock"));
    controls->addWidget(m_positionClock);
    m_slider = new SeekSlider(m_player);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { seek(value); });
    // Keys and the wheel arrive here. When the signal is emitted, sliderPosition() already holds
    // the new place while value() is still the old one. A setValue() from showValue() with the
    // slider up emits neither signal, so ordinary progress does not cause a seek.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int) { seek(m_slider->sliderPosition()); });
    controls->addWidget(m_slider, 1);
    m_durationClock = clock(QStringLiteral("videoDurationClock"));
    controls->addWidget(m_durationClock);
    playerColumn->addLayout(controls);

    m_playCircle = iconMark(QStringLiteral("play_circle"), kPlayCircleSize, withAlphaF(Qt::white, 0.7), m_tapArea);
    m_playCircle->setObjectName(QStringLiteral("videoPlayCircle"));

    m_bar = new AppBar(QFileInfo(m_file).fileName(), ctx.router, this);
    m_bar->setOverPicture();

    m_c = ctx.store->appContext().videoPlayback().create(m_file);
    m_tapArea->setContent(m_c->createView(m_tapArea), m_playCircle);
    // Connected before init() starts, so changes during set-up already reach the widgets; the
    // showValue() below fills them from the initial value.
    connect(m_c.get(), &VideoController::valueChanged, this, [this] { showValue(); });
    showBody();
    showValue();
    // Started last, because it uses the controller and ends in showBody(), which needs the widgets
    // made above.
    spawn(this, init());
}

VideoPlayerPage::~VideoPlayerPage()
{
    // The picture's view goes before the controller it shows.
    delete m_player;
    // Left to the defaults, the order would be the reverse: members are destroyed before QWidget
    // deletes its children, so the view would outlive its controller.
    m_c.reset();
}

// Defined here because the header merely declares TapArea, and the conversion to QWidget needs the
// full type; the same holds for slider().
QWidget* VideoPlayerPage::tapArea() const { return m_tapArea; }

QSlider* VideoPlayerPage::slider() const { return m_slider; }

// Parts of a second are dropped, so 59999 ms reads 00:59, and a negative time reads 00:00.
QString VideoPlayerPage::mmss(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The page can be closed while a step is awaited, so the guard is tested after each step before
// the controller or a member is touched again. An exception from any of the three steps counts as
// a failure to open.
QCoro::Task<void> VideoPlayerPage::init()
{
    QPointer<VideoPlayerPage> guard(this);
    VideoController* c = m_c.get();
    // Kept in the coroutine and not in m_error at once, since the page may be gone by the time the
    // exception arrives.
    std::optional<QString> failure;
    try {
        co_await c->setUp();
        if (!guard)
            co_return;
        co_await c->setLooping(false);
        if (!guard)
            co_return;
        co_await c->play();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!guard)
        co_return;
    if (failure)
        m_error = failure;
    else
        m_ready = true;
    showBody();
}

// Decides by the controller's value, not by the icon shown; the icon follows when the controller
// reports the change.
void VideoPlayerPage::togglePlay()
{
    if (!m_ready)
        return;
    Haptics::select();
    if (m_c->value().playing)
        spawn(this, m_c->pause());
    else
        spawn(this, m_c->play());
}

void VideoPlayerPage::seek(qint64 ms)
{
    if (m_ready)
        spawn(this, m_c->seekTo(ms));
}

void VideoPlayerPage::showBody()
{
    // A failure wins over ready; before either, the ring.
    m_message->setVisible(m_error.has_value());
    m_player->setVisible(!m_error && m_ready);
    m_ring->setVisible(!m_error && !m_ready);
    if (m_error)
        m_messageText->setText(failedTitle() + *m_error);
    // The bodies cover the whole page, so the bar has to lie above them to stay visible and
    // clickable.
    m_bar->raise();
}

void VideoPlayerPage::showValue()
{
    const VideoController::Value& value = m_c->value();
    // An unknown length becomes 1, which keeps the range from being empty. The slider counts
    // milliseconds in an int, so the range is capped at about 24 days.
    const qint64 maximum = value.durationMs > 0 ? value.durationMs : 1;
    m_slider->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    // While the user holds the thumb, progress must not pull it away; the clocks go on following
    // the controller.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::clamp<qint64>(value.positionMs, 0, m_slider->maximum())));
    m_positionClock->setText(mmss(value.positionMs));
    m_durationClock->setText(mmss(value.durationMs));
    m_playCircle->setVisible(!value.playing);
    showPlaying(m_playButton, value.playing);
    m_tapArea->setAspect(value.aspectRatio);
}

void VideoPlayerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden bodies get their geometry too, so showBody() has nothing to do but switch visibility.
    m_message->setGeometry(rect());
    m_player->setGeometry(rect());
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
    m_bar->setGeometry(0, 0, width(), m_bar->height());
    m_bar->raise();
}

#include "moc_video_player_page.cpp"
