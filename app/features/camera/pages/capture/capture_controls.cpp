/*
 * Builds the camera page's controls: the zoom pill, and a bottom bar with the gallery slot, the
 * shutter and a label. State comes down from the page: BottomBar::setState() passes saving and
 * recording to the shutter and the last shot to the thumbnail, while the pill gets its ratio
 * through setRatio(). Input goes back up through the callbacks in the Actions structs. The shutter
 * sorts a press into a tap or a long press by a hold timer, and its look follows setState(), not
 * the finger. Thumbnails are decoded off the interface thread, and a result is dropped if a newer
 * decode has started since.
 */
#include "features/camera/pages/capture/capture_controls.h"

#include "theme/app_theme.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/services/haptics.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/glass_surface.h"
#include "features/camera/widgets/media_grid.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/interface_timer.h"

#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>
#include <cmath>

namespace {

const QColor kRecordRed = QColor::fromRgba(kCameraRedArgb);
constexpr int kSlot = 52;
constexpr int kShutter = 74;
constexpr int kAnimationMs = 140;
// The thumbnail is decoded at three times the slot (sharp on dense screens, still small).
constexpr int kThumbDecodeWidth = kSlot * 3;

// A video is shown by its thumbnail file. Without one the result is empty, which
// LastShotThumb::setItem() takes as nothing to decode.
QString pictureOf(const MediaItem& item)
{
    return item.isVideo() ? item.thumb().value_or(QString()) : item.file();
}

// The path is taken by value so that the coroutine holds its own copy; the decoding itself runs in
// Qt's thread pool.
QCoro::Task<QImage> decodeSmall(QString path)
{
    // A function, not a lambda: a temporary closure inside co_await is not safe with every compiler.
    co_return co_await QtConcurrent::run(&MediaTileImages::decode, path, kThumbDecodeWidth);
}

// The slot: a rounded frame that takes the tap, around the icon or the thumbnail.
class ThumbSlot : public QAbstractButton {
public:
    explicit ThumbSlot(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(kSlot, kSlot);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The text is never painted, since paintEvent() draws only the fill. It serves as the
        // accessible name and the tooltip.
        setText(QStringLiteral("照片"));
        setAccessibleName(text());
        setToolTip(text());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The same inset and corner radius as in SlotBorder, so the fill ends under the middle of
        // the border line.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, qRound(255 * 0.12)));
        p.drawRoundedRect(box, 14, 14);
    }
};

// Drawn over the thumbnail: the border (children paint over their parent's fill).
class SlotBorder : public QWidget {
public:
    explicit SlotBorder(QWidget* parent) : QWidget(parent)
    {
        // The border covers the whole slot; without this it would take the clicks meant for the
        // button below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlphaF(cameraAccentOf(this), 0.55), 1.5));
        p.setBrush(Qt::NoBrush);
        // Half of the 1.5 wide pen falls outside the path, so an inset of 0.75 keeps the full line
        // within the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }
};

} // namespace

// ---- zoom pill ----------------------------------------------------------------------------

ZoomPill::ZoomPill(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("cameraZoomPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_text = new QLabel;
    QFont font = appFont(13, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_text->setAlignment(Qt::AlignCenter);
    GlassSurface::Options options;
    options.tone = GlassTone::onCamera;
    options.opacity = 0.62;
    options.minOpacity = 0.58;
    options.radius = 20;
    options.padding = QMargins(13, 6, 13, 6);
    m_glass = new GlassSurface(m_text, options, this);
    // The glass fills the pill, so clicks must pass through it to reach the button.
    m_glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_glass);
    setRatio(1);
}

// One decimal, dropped when it is zero: 2.5 gives "2.5", while 1.0 and 1.04 both give "1".
QString ZoomPill::format(double ratio)
{
    QString text = QString::number(ratio, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text;
}

void ZoomPill::setRatio(double ratio)
{
    // The exact ratio is kept even when the text stays. During a pinch many steps read the same,
    // 1.52 and 1.54 both as "1.5×", and those skip the resize and repaint.
    m_ratio = ratio;
    const QString shown = shownText();
    if (m_text->text() == shown)
        return;
    m_text->setText(shown);
    setText(shown);
    setAccessibleName(shown);
    adjustSize();
    update();
}

QString ZoomPill::shownText() const { return format(m_ratio) + QStringLiteral("×"); }

// The page places the pill by this size, so it has to follow the text inside the glass.
QSize ZoomPill::sizeHint() const { return m_glass->sizeHint(); }

// QAbstractButton leaves this pure virtual, so it must exist. The glass and its label, both child
// widgets, do the drawing.
void ZoomPill::paintEvent(QPaintEvent*) {}

// ---- last shot ----------------------------------------------------------------------------

LastShotThumb::LastShotThumb(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraLastShot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LastShotThumb::setItem(const MediaItem& item)
{
    const QString source = pictureOf(item);
    m_item = item;
    // BottomBar::setState() hands over the item at every call, so a picture already loaded is not
    // decoded again. A source whose image is still null, because decoding failed or has not
    // finished, is tried once more. The repaint is still needed, as the item may have changed.
    if (source == m_source && (!m_image.isNull() || source.isEmpty())) {
        update();
        return;
    }
    m_source = source;
    // Dropped at once, so the placeholder shows while the new picture loads, not the previous
    // shot.
    m_image = QImage();
    update();
    if (source.isEmpty())
        return;
    // Only the newest request may change the picture.
    const int load = ++m_loads;
    spawn(this, decodeSmall(source), [this, load](QImage image) {
        // If load 3 is still decoding when load 4 starts, the result of 3 no longer matches the
        // counter and is ignored, whichever finishes first.
        if (load != m_loads)
            return;
        m_image = std::move(image);
        update();
        Q_EMIT imageLoaded();
    });
}

void LastShotThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(clip);
    if (m_image.isNull()) {
        p.fillRect(rect(), QColor(255, 255, 255, qRound(255 * 0.12)));
        AppIcons::paint(p, QRectF(QPointF(0, 0), QSizeF(20, 20)).translated((width() - 20) / 2.0, (height() - 20) / 2.0),
                        QStringLiteral("movie"), cameraAccentOf(this));
    } else {
        // Cover: the picture's centre, cropped to the slot's shape.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 400 by 300 picture in the 52 slot is scaled to about 69 by 52 and starts at about
        // -8.7, so the clip cuts both sides equally.
        p.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
    }
    if (m_item.isVideo())
        AppIcons::paint(p, QRectF(width() - 3 - 14, height() - 3 - 14, 14, 14), QStringLiteral("play_circle"), Qt::white);
}

// ---- shutter ------------------------------------------------------------------------------

ShutterButton::ShutterButton(Actions actions, QWidget* parent) : QWidget(parent), Pressable(this), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("cameraShutter"));
    setFixedSize(kShutter, kShutter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("拍照"));
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    // Still pressed when the hold time is over: this is a long press. A save that began in the
    // meantime cancels it.
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (!m_pressed || m_saving)
            return;
        // Set before the callback, so released() knows that an end is due even if the finger lifts
        // before setState() has reported the recording.
        m_longPress = true;
        if (m_actions.recordStart)
            m_actions.recordStart();
    });
    // Each animation writes its progress from 0 to 1 into one member and asks for a repaint;
    // paintEvent() only reads these members.
    auto animation = [this](double* target) {
        auto* a = new QVariantAnimation(this);
        a->setDuration(kAnimationMs);
        a->setEasingCurve(QEasingCurve::InOutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, [this, target](const QVariant& v) {
            *target = v.toDouble();
            update();
        });
        return a;
    };
    m_lookAnimation = animation(&m_look);
    m_savingAnimation = animation(&m_savingLook);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1200);
    // Repeats without end, one turn in 1.2 seconds, until setState() stops it.
    m_spin->setLoopCount(-1);
    pauseWhileWindowInactive(m_spin, this);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ShutterButton::setState(bool saving, bool recording)
{
    // Starts from the look on the screen, not from 0 or 1, so a change that reverses halfway does
    // not jump.
    auto move = [](QVariantAnimation* a, double from, double to) {
        a->stop();
        a->setStartValue(from);
        a->setEndValue(to);
        a->start();
    };
    // Only a real change starts an animation. The bar calls this at every update, and restarting
    // each time would keep the look from settling.
    if (saving != m_saving) {
        m_saving = saving;
        move(m_savingAnimation, m_savingLook, saving ? 1.0 : 0.0);
    }
    if (recording != m_recording) {
        m_recording = recording;
        move(m_lookAnimation, m_look, recording ? 1.0 : 0.0);
        if (recording)
            m_spin->start();
        else
            m_spin->stop();
    }
    update();
}

void ShutterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double look = m_look;
    if (m_recording) {
        // The indeterminate ring: a red arc running round a faint track.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.25)), 4));
        p.drawEllipse(ring);
        QPen arc(kRecordRed, 4);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        const double turn = m_spin->currentValue().toDouble();
        // Qt counts in sixteenths of a degree, counterclockwise from three o'clock. The minus
        // makes the arc run clockwise: a turn of 90 starts it at six o'clock, with a length of 100
        // degrees.
        p.drawArc(ring, int(-turn * 16), 100 * 16);
    }
    // Outer ring: 74 across, 34 while recording; dimmer while saving.
    const double outer = 74 + (34 - 74) * look;
    const double ringAlpha = 0.95 + (0.40 - 0.95) * m_savingLook;
    p.setPen(QPen(QColor(255, 255, 255, qRound(255 * ringAlpha)), 3.5));
    p.setBrush(Qt::NoBrush);
    // Takes off half the 3.5 pen so that the line's outer edge lies on the wanted diameter: 74
    // gives a radius of 35.25.
    const double r = outer / 2 - 1.75;
    p.drawEllipse(centre, r, r);
    // Inner disc: 56 round in the accent, a 30 wide rounded square in red while recording.
    const double inner = 56 + (30 - 56) * look;
    // Half the side at rest, which makes the square a circle: 28 of 56. Halfway to recording the
    // side is 43 and the radius 17.
    const double radius = 28 + (6 - 28) * look;
    const QColor accent = cameraAccentOf(this);
    const QColor fill = QColor::fromRgbF(accent.redF() + (kRecordRed.redF() - accent.redF()) * look,
                                         accent.greenF() + (kRecordRed.greenF() - accent.greenF()) * look,
                                         accent.blueF() + (kRecordRed.blueF() - accent.blueF()) * look);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(centre.x() - inner / 2, centre.y() - inner / 2, inner, inner), std::min(radius, inner / 2),
                      std::min(radius, inner / 2));
}

// A press during a save is noted but starts no timer. Since a tap needs the timer running, such a
// press does nothing on release, even if the save has ended by then.
void ShutterButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_longPress = false;
    if (!m_saving)
        m_hold->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
}

void ShutterButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The running timer tells a tap from a hold, so it must be read before the stop below. With an
    // interval of 800 ms, letting go after 300 ms over the button is a tap; sliding off first is
    // not.
    const bool wasTap = m_pressed && !m_longPress && m_hold->isActive() && rect().contains(e->position().toPoint());
    m_hold->stop();
    if (wasTap && !m_saving && m_actions.tap) {
        // Cleared before the callback, so that a grab lost later finds no open press.
        m_pressed = false;
        m_actions.tap();
        return;
    }
    released();
}

bool ShutterButton::event(QEvent* e)
{
    // A press the window lost (another window took the mouse, a touch cancelled).
    if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::TouchCancel) {
        // Otherwise the timer could still start a recording that no release would end. After a
        // normal release m_pressed is already false, so the end is not reported twice.
        m_hold->stop();
        if (m_pressed)
            released();
    }
    return QWidget::event(e);
}

void ShutterButton::released()
{
    // The flags are copied and cleared first, so a callback that leads back here finds the press
    // finished.
    const bool longPress = m_longPress;
    m_pressed = false;
    m_longPress = false;
    if (m_saving || !m_actions.recordEnd)
        return;
    // Letting go always ends a recording, even when the long press itself went astray.
    if (longPress || m_recording)
        m_actions.recordEnd();
}

// Keys only take a photo; there is no long press by keyboard. During a save the key goes on to the
// default handling.
void ShutterButton::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_saving) {
        press();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ShutterButton::press()
{
    if (canPress())
        m_actions.tap();
}

// ---- bottom bar ---------------------------------------------------------------------------

QString BottomBar::mmss(int seconds)
{
    // Two digits are a minimum and minutes do not roll over into hours: 75 gives "01:15" and 3600
    // gives "60:00".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

BottomBar::BottomBar(Actions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraBottomBar"));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_slot = new ThumbSlot(row);
    m_slot->setObjectName(QStringLiteral("cameraGallerySlot"));
    auto* slotLayout = new QVBoxLayout(m_slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_libraryIcon = new IconView(QStringLiteral("photo_library"), 22, PaletteColor(cameraAccentOf(this)));
    m_libraryIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    slotLayout->addWidget(m_libraryIcon, 0, Qt::AlignCenter);
    m_thumb = new LastShotThumb(m_slot);
    // Placed by hand, outside the slot's layout, so that it covers the centred icon instead of
    // sharing the space. The border is created after it and therefore lies on top.
    m_thumb->setGeometry(0, 0, kSlot, kSlot);
    m_thumb->hide();
    (new SlotBorder(m_slot))->setGeometry(0, 0, kSlot, kSlot);
    // Copies the one callback it needs, because the constructor's parameter is gone by the time of
    // a click.
    connect(m_slot, &QAbstractButton::clicked, this, [open = actions.openGallery] {
        Haptics::select();
        if (open)
            open();
    });
    layout->addWidget(m_slot, 0, Qt::AlignVCenter);

    auto* centre = new QWidget(row);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_shutter = new ShutterButton({actions.shutter, actions.recordStart, actions.recordEnd}, centre);
    column->addWidget(m_shutter, 0, Qt::AlignHCenter);
    m_label = new QLabel(centre);
    m_label->setObjectName(QStringLiteral("cameraShutterLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addWidget(centre, 1);

    auto* balance = new QWidget(row);
    // An empty counterweight as wide as the gallery slot; without it the shutter would sit right
    // of the middle.
    balance->setFixedWidth(kSlot);
    layout->addWidget(balance);

    GlassSurface::Options options;
    options.tone = GlassTone::onCamera;
    options.opacity = 0.62;
    options.minOpacity = 0.58;
    options.radii = std::array<qreal, 4>{28, 28, 0, 0};
    options.padding = QMargins(24, 16, 24, 16);
    m_glass = new GlassSurface(row, options, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glass);
    // Applies the default state, so label, font and icon are set up before the page sends its
    // first one.
    setState(State());
}

void BottomBar::setState(const State& state)
{
    m_state = state;
    m_shutter->setState(state.saving, state.recording);
    // Read again at each update, so a changed accent reaches the icon.
    m_libraryIcon->setColor(PaletteColor(cameraAccentOf(this)));
    // Icon and thumbnail take turns: exactly one is meant to show, depending on whether there is a
    // last shot.
    m_libraryIcon->setVisible(!state.lastShot);
    m_thumb->setVisible(state.lastShot.has_value());
    if (state.lastShot)
        m_thumb->setItem(*state.lastShot);
    // 11.5 rounded to the whole pixels a font takes.
    m_label->setFont(appFont(12, state.recording ? QFont::DemiBold : QFont::Normal));
    // While recording, the running time replaces the hint: 75 seconds read "01:15" before the
    // words about letting go.
    if (state.recording) {
        m_label->setText(mmss(state.elapsed) + QStringLiteral("　松手结束"));
        m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kRecordRed.name()));
    } else {
        m_label->setText(state.hint);
        m_label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 70%); background: transparent;"));
    }
}

#include "moc_capture_controls.cpp"
