/*
 * Shows photos on black, one page each, with paging, zoom, captions and saving. The state of
 * paging is m_position, a page number with a fraction: swipes and the page animation both write it
 * through setPosition(), which derives m_current and, when that changes, resets the zoom,
 * refreshes the controls and loads the photos around it. Loading begins with the first show or
 * page change. Loads and saves are coroutines that may outlast the viewer, so they carry a shared
 * flag and test it after their wait before they touch the viewer.
 */
#include "widgets/photo_viewer.h"

#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "services/media_service.h"
#include "services/photo_saver_io.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/zoom_pan.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace {

// The opacity runs from 0 to 1 and becomes an alpha of 0 to 255: 0.6 gives 153.
QColor white(double opacity)
{
    return QColor(255, 255, 255, qRound(255 * opacity));
}

void paintIcon(QPainter& p, const QRectF& area, const QString& name, int size, const QColor& color)
{
    const QRectF box(area.center().x() - size / 2.0, area.center().y() - size / 2.0, size, size);
    AppIcons::paint(p, box, name, color);
}

const int kButton = 38;
const int kPageMs = 250;
const int kFadeMs = 200;

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point has to be (1, 1), where an easing curve ends. The page starts quickly and
    // slows down toward its place.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

namespace photo_viewer_detail {

// A round icon button on the photo.
class CircleButton : public QAbstractButton {
public:
    CircleButton(QString glyph, int glyphSize, double fillOpacity, double glyphOpacity,
                 const QString& name, QWidget* parent)
        : QAbstractButton(parent), m_glyph(glyph), m_glyphSize(glyphSize),
          m_fill(fillOpacity), m_glyphOpacity(glyphOpacity)
    {
        setFixedSize(kButton, kButton);
        setCursor(Qt::PointingHandCursor);
        // Focus comes by Tab and not by a click, so clicking a button leaves the keyboard, and
        // with it the arrow keys, to the viewer.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(name);
        setToolTip(name);
    }

    // Arrows fade in and out; a hidden arrow takes no clicks.
    void setShown(bool shown, bool animate)
    {
        // m_shown starts as true while the button is not visible yet. A call to show therefore
        // goes on unless the button is visible, while a repeated call to hide ends here.
        if (m_shown == shown && (isVisible() || !shown))
            return;
        m_shown = shown;
        // Clicks are refused from the start of a fade-out, although the button stays on screen
        // until the fade ends.
        setEnabled(shown);
        setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        // The effect is made at the first change of state, so a button that never gets one paints
        // without it. Its opacity starts from what is on screen now.
        if (!m_effect) {
            m_effect = new QGraphicsOpacityEffect(this);
            m_effect->setOpacity(isVisible() ? 1.0 : 0.0);
            setGraphicsEffect(m_effect);
            m_fade = new QPropertyAnimation(m_effect, "opacity", this);
            m_fade->setDuration(kFadeMs);
            QObject::connect(m_fade, &QPropertyAnimation::finished, this, [this] {
                // The state is read when the fade ends, so a fade-in leaves the button visible.
                if (!m_shown)
                    hide();
            });
        }
        // A fade that is turned round midway goes on from the opacity it had reached, since the
        // start value below is read from the effect. The widget must be visible before a fade-in,
        // or there would be nothing to paint.
        m_fade->stop();
        if (shown)
            show();
        if (!animate) {
            m_effect->setOpacity(shown ? 1.0 : 0.0);
            setVisible(shown);
            return;
        }
        m_fade->setStartValue(m_effect->opacity());
        m_fade->setEndValue(shown ? 1.0 : 0.0);
        m_fade->start();
    }
    bool isShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(white(m_fill));
        p.drawEllipse(rect());
        paintIcon(p, rect(), m_glyph, m_glyphSize, white(m_glyphOpacity));
        if (hasFocus()) {
            p.setPen(QPen(white(0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            // Drawn 1 inside the edge so that the 1.5 wide pen is not cut off by the widget's
            // bounds.
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_glyph;
    int m_glyphSize;
    double m_fill;
    double m_glyphOpacity;
    bool m_shown = true;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};

// The top bar's shade, from black at 87 % to transparent.
class TopShade : public QWidget {
public:
    explicit TopShade(QWidget* parent) : QWidget(parent)
    {
        // Presses on the shade go to the viewer beneath, so a swipe or tap can begin there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, qRound(255 * 0.87)));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), g);
    }
};

// The caption of the shown photo: centred, at most three lines, the last one cut with "…".
class CaptionPill : public QWidget {
public:
    explicit CaptionPill(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("caption"));
    }

    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        // The old lines no longer belong to the text. Until fitTo() has run for the new one, the
        // pill has no text to draw; layoutChrome() makes that call.
        m_lines.clear();
        update();
    }
    QString text() const { return m_text; }
    QStringList lines() const { return m_lines; }

    // Lays the text out for at most maxWidth and takes the size it needs.
    void fitTo(int maxWidth)
    {
        const QFont f = captionFont();
        const QFontMetricsF fm(f);
        // At least 1, so that a very narrow viewer still gives the layout a positive width.
        const double textWidth = std::max(1, maxWidth - 2 * kPadX);
        m_lines.clear();
        QTextLayout layout(m_text, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double widest = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
            // True once two lines are stored. The third takes the whole remaining text, and
            // leaving the loop here keeps a fourth from being made.
            if (m_lines.size() == kMaxLines - 1) {
                // Last allowed line: everything left, cut to fit.
                const QString rest = m_text.mid(line.textStart()).replace(u'\n', u' ');
                const QString cut = fm.elidedText(rest, Qt::ElideRight, textWidth);
                m_lines << cut;
                widest = std::max(widest, fm.horizontalAdvance(cut));
                break;
            }
            // A wrapped line includes the space or line break it ended on; trimming keeps that
            // from shifting the centred text.
            const QString piece = m_text.mid(line.textStart(), line.textLength()).trimmed();
            m_lines << piece;
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // A widest line of 100.2 gives 101 + 24 = 125, unless maxWidth is less. Two lines of 17.4
        // give 35 + 12 = 47 in height.
        const int w = std::min(maxWidth, int(std::ceil(widest)) + 2 * kPadX);
        const int h = int(std::ceil(m_lines.size() * lineHeight())) + 2 * kPadY;
        resize(w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, qRound(255 * 0.55)));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setFont(captionFont());
        p.setPen(Qt::white);
        double y = kPadY;
        for (const QString& line : m_lines) {
            p.drawText(QRectF(kPadX, y, width() - 2 * kPadX, lineHeight()), Qt::AlignCenter, line);
            y += lineHeight();
        }
    }

private:
    static constexpr int kPadX = 12;
    static constexpr int kPadY = 6;
    static constexpr int kMaxLines = 3;
    static QFont captionFont()
    {
        QFont f = QApplication::font();
        f.setPixelSize(12);
        return f;
    }
    static double lineHeight() { return 12 * 1.45; }

    QString m_text;
    QStringList m_lines;
};

} // namespace photo_viewer_detail

using namespace photo_viewer_detail;

// Without a media service the viewer makes one of its own and remembers that in m_ownsMedia,
// because the destructor closes only that one. The saver may be null until a photo is saved.
PhotoViewer::PhotoViewer(QStringList urls, int startIndex, QStringList captions, PhotoSaverIO* saver,
                         MediaService* media, QWidget* parent)
    : QWidget(parent),
      m_urls(std::move(urls)),
      m_captions(std::move(captions)),
      m_saver(saver),
      m_media(media ? media : new MediaService(nullptr, QString(), this)),
      m_ownsMedia(!media),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("photoViewer"));
    setAccessibleName(QStringLiteral("照片"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole widget with black, so Qt need not clear it first. A paint that
    // left a part out would show stale pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // One entry for each url, under the same index. Loads find their entry by that index, so the
    // two lists must keep their length and order.
    m_photos.resize(m_urls.size());
    // With no photos this is 0, which is then no valid index; code that uses m_current as one has
    // to test for an empty list first.
    m_current = m_urls.isEmpty() ? 0 : std::clamp(startIndex, 0, int(m_urls.size()) - 1);
    m_position = m_current;

    m_pageAnimation = new QVariantAnimation(this);
    m_pageAnimation->setDuration(kPageMs);
    m_pageAnimation->setEasingCurve(easeOut());
    connect(m_pageAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPosition(v.toDouble()); });

    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(1000);
    // Runs without end: ensureLoaded() starts it and loadPhoto() stops it once nothing is waiting.
    m_spinner->setLoopCount(-1);
    pauseWhileWindowInactive(m_spinner, this);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spinAngle = v.toDouble();
        update();
    });

    m_topShade = new TopShade(this);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->setStyleSheet(QStringLiteral(
        "QLabel{color:#ffffff;background:rgba(255,255,255,31);border-radius:12px;"
        "padding:4px 10px;font-size:14px;font-weight:500;}"));
    m_saveButton = new CircleButton(QStringLiteral("download"), 20, 0.10, 1.0, QStringLiteral("保存到相册"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_closeButton = new CircleButton(QStringLiteral("close"), 20, 0.10, 1.0, QStringLiteral("关闭"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_prevArrow = new CircleButton(QStringLiteral("chevron_left"), 28, 0.08, 0.70, QStringLiteral("上一张"), this);
    m_prevArrow->setObjectName(QStringLiteral("previousArrow"));
    m_nextArrow = new CircleButton(QStringLiteral("chevron_right"), 28, 0.08, 0.70, QStringLiteral("下一张"), this);
    m_nextArrow->setObjectName(QStringLiteral("nextArrow"));
    m_caption = new CaptionPill(this);
    m_hint = new QLabel(QStringLiteral("← → 方向键翻页  ·  点击两侧翻页  ·  ESC 关闭"), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral(
        "QLabel{color:rgba(255,255,255,97);background:rgba(255,255,255,15);border-radius:10px;"
        "padding:5px 12px;font-size:11px;}"));

    connect(m_saveButton, &QAbstractButton::clicked, this, &PhotoViewer::saveCurrent);
    connect(m_closeButton, &QAbstractButton::clicked, this, &PhotoViewer::closeRequested);
    connect(m_prevArrow, &QAbstractButton::clicked, this, &PhotoViewer::previous);
    connect(m_nextArrow, &QAbstractButton::clicked, this, &PhotoViewer::next);

    // Comes last because it touches the controls made above. Nothing fades, as the viewer is not
    // on screen yet.
    updateChrome(false);
}

// The flag is cleared first, so that a load woken by closeAll() returns without touching the
// viewer. A service that was passed in stays open, since it belongs to the caller.
PhotoViewer::~PhotoViewer()
{
    *m_alive = false;
    // Loads still waiting on the viewer's own service end here, while the viewer is whole
    // (they find it gone and stop): deleted with the service they would never resume.
    if (m_ownsMedia)
        m_media->closeAll();
}

bool PhotoViewer::isAnimating() const
{
    return m_pageAnimation->state() == QAbstractAnimation::Running;
}

void PhotoViewer::next()
{
    // The target is counted from m_current, which changes halfway through a turn. On the last page
    // nothing happens.
    if (m_current < count() - 1)
        animateTo(m_current + 1);
}

void PhotoViewer::previous()
{
    if (m_current > 0)
        animateTo(m_current - 1);
}

void PhotoViewer::animateTo(int page)
{
    // The inner max keeps the upper bound from becoming -1 with no photos, as std::clamp needs
    // bounds in order.
    page = std::clamp(page, 0, std::max(0, count() - 1));
    m_pageAnimation->stop();
    // Starting from the present position, fraction included, lets a turn begin in the middle of
    // another or after a swipe without a jump.
    m_pageAnimation->setStartValue(m_position);
    m_pageAnimation->setEndValue(double(page));
    m_pageAnimation->start();
}

void PhotoViewer::setPosition(double position)
{
    m_position = position;
    // The current page changes at the halfway point: 1.4 is still page 1, 1.5 is page 2. The rest
    // of the work is done only on such a change, not on each step of an animation.
    const int index = std::clamp(int(std::lround(position)), 0, std::max(0, count() - 1));
    if (index != m_current) {
        m_current = index;
        onCurrentChanged();
    }
    update();
}

// May run several times in one drag, as a swipe can cross the halfway point back and forth. The
// signal goes out last, when zoom, controls and loading already fit the new page.
void PhotoViewer::onCurrentChanged()
{
    // A page that scrolls away forgets its zoom.
    m_scale = 1.0;
    m_pan = {};
    updateChrome(true);
    ensureLoaded();
    Q_EMIT currentIndexChanged(m_current);
}

void PhotoViewer::updateChrome(bool animate)
{
    const bool several = count() > 1;
    m_counter->setVisible(several);
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_current + 1).arg(count()));
    m_counter->adjustSize();
    m_hint->setVisible(several);
    // While the viewer itself is hidden the arrows take their state at once, so it does not open
    // with a fade.
    m_prevArrow->setShown(several && m_current > 0, animate && isVisible());
    m_nextArrow->setShown(several && m_current < count() - 1, animate && isVisible());
    // There may be fewer captions than photos; a photo without one gets an empty text, which hides
    // the pill.
    const QString caption = m_current < m_captions.size() ? m_captions[m_current] : QString();
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    // The counter and the caption change size with their text, so the places are worked out after
    // both are set.
    layoutChrome();
}

void PhotoViewer::layoutChrome()
{
    const int w = width();
    const int h = height();
    const bool several = count() > 1;
    // Top bar: inner spacing 8 by 6 around a row of 38-high buttons.
    m_topShade->setGeometry(0, 0, w, kButton + 12);
    m_counter->move(8, 6 + (kButton - m_counter->height()) / 2);
    m_closeButton->move(w - 8 - kButton, 6);
    m_saveButton->move(w - 8 - kButton - 8 - kButton, 6);
    // Arrows centred in the band from 30 % to 70 % of the height.
    const int arrowY = int(h * 0.3 + (h * 0.4 - kButton) / 2);
    // At a height of 800 the band runs from 240 to 560 and arrowY is 240 + (320 - 38) / 2 = 381,
    // which puts the middle of the button at 400.
    m_prevArrow->move(4, arrowY);
    m_nextArrow->move(w - 4 - kButton, arrowY);
    if (!m_caption->text().isEmpty()) {
        // Taking 24 off the width leaves at least 12 free on each side. The size must be known
        // before the pill can be centred.
        m_caption->fitTo(std::max(0, w - 24));
        // With several photos the hint stands at the bottom, so the caption sits higher; a single
        // photo has no hint.
        m_caption->move((w - m_caption->width()) / 2, h - (several ? 42 : 16) - m_caption->height());
    }
    m_hint->adjustSize();
    m_hint->move((w - m_hint->width()) / 2, h - 12 - m_hint->height());
    // The shade goes up first and the controls after it; in another order it would darken them.
    m_topShade->raise();
    m_counter->raise();
    m_saveButton->raise();
    m_closeButton->raise();
}

void PhotoViewer::ensureLoaded()
{
    // The neighbours are loaded along with the current photo, so that a swipe can show them
    // without a wait.
    for (int i = m_current - 1; i <= m_current + 1; ++i) {
        if (i < 0 || i >= count() || m_photos[i].requested)
            continue;
        // Set before the load starts, so coming back to a page does not ask again, neither during
        // the load nor after it, whether it worked or failed.
        m_photos[i].requested = true;
        spawn(this, loadPhoto(m_alive, this, i));
    }
    // Tested after the loop, so that the requests just made are counted.
    if (anyLoadingVisible() && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
}

// Looks at every photo, also those off screen: one counts while it is requested and has neither an
// image nor a failure.
bool PhotoViewer::anyLoadingVisible() const
{
    for (const Photo& photo : m_photos)
        if (photo.requested && !photo.failed && photo.image.isNull())
            return true;
    return false;
}

// The flag and the viewer come as arguments, so the coroutine's frame holds its own share of the
// flag and can read it when the viewer is gone. After the wait, self may be used only once *alive
// has been tested.
QCoro::Task<> PhotoViewer::loadPhoto(std::shared_ptr<bool> alive, PhotoViewer* self, int index)
{
    PictureRequest request;
    request.upright = true;
    // The viewer going away ends its downloads.
    QObject::connect(self, &QObject::destroyed, request.cancel.signal(), [cancel = request.cancel] { cancel.cancel(); });
    request.onProgress = [self, alive, index](qint64 got, qint64 total) {
        // Aborting in the viewer's destruction still reports progress, after its members are gone.
        if (!*alive)
            return;
        self->m_photos[index].received = got;
        self->m_photos[index].total = total;
        self->update();
    };
    const QImage image = co_await self->m_media->load(self->m_urls[index], std::move(request));
    if (!*alive)
        co_return;
    // The entry is looked up after the wait, not held across it. A null image is how a failed load
    // is recognised.
    Photo& photo = self->m_photos[index];
    photo.image = image;
    photo.failed = image.isNull();
    // The result has to be stored first, because anyLoadingVisible() reads it; otherwise this
    // photo would still count as loading and the spinner would run on.
    if (!self->anyLoadingVisible())
        self->m_spinner->stop();
    self->update();
}

void PhotoViewer::saveCurrent()
{
    if (m_urls.isEmpty())
        return;
    // The url is copied into the coroutine, so turning the page during a save does not change what
    // is saved.
    spawn(this, savePhoto(m_alive, this, m_urls[m_current]));
}

QCoro::Task<> PhotoViewer::savePhoto(std::shared_ptr<bool> alive, PhotoViewer* self, QString url)
{
    QString text;
    bool ok = false;
    try {
        // Inside the try, so that an exception from here is reported in the same way as one from
        // the save itself.
        PhotoSaverIO& saver = PhotoSaver::require(self->m_saver);
        text = co_await saver.savePhoto(url);
        ok = true;
    } catch (...) {
        text = QStringLiteral("保存失败: ") + errorText(std::current_exception());
    }
    // Both outcomes pass this test, since the viewer may have been closed during the save. The
    // snack bar and the signal are then left out.
    if (!*alive)
        co_return;
    self->showSnack(text, ok ? AppColors::success() : AppColors::danger());
    Q_EMIT self->saveFinished(text, ok);
}

void PhotoViewer::showSnack(const QString& text, const QColor& color)
{
    SnackBarOptions options;
    options.durationMs = 3000;
    options.background = PaletteColor(color);
    options.textColor = PaletteColor(Qt::white);
    showSnackBar(this, text, std::move(options));
}

QRectF PhotoViewer::photoRect(int index, double pageOffset) const
{
    const QImage& image = m_photos[index].image;
    // A 4000 by 3000 photo in a viewer of 1000 by 600 is fitted to 800 by 600; at a scale of 2 it
    // is drawn 1600 by 1200.
    QSizeF size = QSizeF(image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPointF centre = QRectF(rect()).center() + QPointF(pageOffset, 0);
    // Zoom and pan belong to the current photo alone; a neighbour sliding in keeps its fitted
    // size.
    if (index == m_current) {
        size *= m_scale;
        centre += m_pan;
    }
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void PhotoViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // At position 1.3 pages 1 and 2 are drawn, shifted by -0.3 and 0.7 of the width. At rest both
    // bounds are the same page. With no photos last is -1 and only the black remains.
    const int first = std::max(0, int(std::floor(m_position)));
    const int last = std::min(count() - 1, int(std::ceil(m_position)));
    for (int i = first; i <= last; ++i) {
        const double offset = (i - m_position) * width();
        const Photo& photo = m_photos[i];
        const QPointF centre = QRectF(rect()).center() + QPointF(offset, 0);
        if (!photo.image.isNull()) {
            p.drawImage(photoRect(i, offset), photo.image);
        } else if (photo.failed) {
            paintIcon(p, QRectF(centre.x() - 40, centre.y() - 40, 80, 80), QStringLiteral("broken_image"), 64, AppColors::text2());
        } else {
            // Loading: the share received when the size is known, else a turning arc.
            const QRectF ring(centre.x() - 18, centre.y() - 18, 36, 36);
            p.setPen(QPen(AppColors::gold(), 4, Qt::SolidLine, Qt::FlatCap));
            p.setBrush(Qt::NoBrush);
            if (photo.total > 0) {
                const double share = std::clamp(double(photo.received) / photo.total, 0.0, 1.0);
                // Qt counts arcs in sixteenths of a degree, from three o'clock and
                // counterclockwise. This one starts at the top and grows clockwise: a share of
                // 0.25 spans -1440.
                p.drawArc(ring, 90 * 16, -int(share * 360 * 16));
            } else {
                // A quarter circle whose start moves clockwise as m_spinAngle grows.
                p.drawArc(ring, int((90 - m_spinAngle) * 16), -90 * 16);
            }
        }
    }
}

void PhotoViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limits of the pan depend on the size of the viewer, so an offset that was allowed before
    // may now be too large.
    clampPan();
    layoutChrome();
}

void PhotoViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The arrow keys and Escape are handled here only while the viewer has the focus, so it takes
    // it on each show.
    setFocus(Qt::OtherFocusReason);
    ensureLoaded();
    layoutChrome();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event)
{
    // Holding a key down turns one page, not a run of them.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Left:
        // On the first page the key is not used and is ignored below, which passes it on to the
        // parent; the right arrow does the same on the last page.
        if (m_current > 0) {
            event->accept();
            previous();
            return;
        }
        break;
    case Qt::Key_Right:
        if (m_current < count() - 1) {
            event->accept();
            next();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void PhotoViewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    if (isAnimating()) // catching a moving page
        m_pageAnimation->stop();
    // Read after the animation has stopped. It may hold a fraction if a moving page was caught,
    // and the swipe then goes on from there.
    m_pressPosition = m_position;
    m_pressPan = m_pan;
    event->accept();
}

void PhotoViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF delta = event->position() - m_pressPos;
    // Until the pointer has gone this far the press still counts as a tap.
    if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_dragging)
        m_panning = m_scale > 1.0 + 1e-6; // a zoomed photo pans; a fitted one swipes
    m_dragging = true;
    if (m_panning) {
        m_pan = m_pressPan + delta;
        clampPan();
        update();
    } else if (width() > 0) {
        // Dragging left by 500 in a width of 1000 adds 0.5 to the position. The clamp stops the
        // drag at the first and last photo.
        setPosition(std::clamp(m_pressPosition - delta.x() / width(), 0.0, double(std::max(0, count() - 1))));
    }
}

void PhotoViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging) {
        tap(event->position());
        return;
    }
    m_dragging = false;
    // A panned photo stays where it was let go; moves have already kept it within its limits.
    if (m_panning)
        return;
    // A swipe over a sixth of the width turns the page; a shorter one springs back.
    const int from = int(std::lround(m_pressPosition));
    // Pressed at 2.0 and let go at 2.2, the swipe goes to page 3; at 2.1 it returns to 2.
    const double moved = m_position - m_pressPosition;
    int target = from;
    if (moved > 1.0 / 6)
        target = from + 1;
    else if (moved < -1.0 / 6)
        target = from - 1;
    // The target can lie past the end, and animateTo() brings it back. With three photos, a page
    // caught at 1.6 and let go at 1.8 gives 3, which becomes 2.
    animateTo(target);
}

void PhotoViewer::tap(QPointF pos)
{
    // In a width of 1000, a tap below 200 goes back, one from 800 on goes forward, and one between
    // closes the viewer. With a single photo the sides do nothing. Without a width the tap counts
    // as the middle.
    const double x = width() > 0 ? pos.x() / width() : 0.5;
    const bool several = count() > 1;
    if (x < 0.2) {
        if (several)
            previous();
    } else if (x >= 0.8) {
        if (several)
            next();
    } else {
        Q_EMIT closeRequested();
    }
}

bool PhotoViewer::event(QEvent* event)
{
    // Zoom requests are taken out before the usual dispatch; other events go on to QWidget, which
    // calls the key and mouse handlers above.
    if (const std::optional<zoom_pan::ZoomRequest> zoom = zoom_pan::zoomRequestOf(event)) {
        zoomAt(zoom->factor, zoom->at);
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PhotoViewer::zoomAt(double factor, QPointF at)
{
    const double scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    // At either limit the scale stays the same, and returning here keeps the photo from moving.
    if (scale == m_scale)
        return;
    // Needs the old scale as well as the new one, so it runs before m_scale is set. clampPan()
    // reads the new scale and must come after.
    m_pan = zoom_pan::panAfterZoom(m_pan, at, QRectF(rect()).center(), m_scale, scale);
    m_scale = scale;
    clampPan();
    update();
}

void PhotoViewer::clampPan()
{
    if (m_urls.isEmpty())
        return;
    const QImage& image = m_photos[m_current].image;
    // Without an image there is no size to measure against, so the photo goes back to the centre.
    if (image.isNull()) {
        m_pan = {};
        return;
    }
    // The same fitted and scaled size that photoRect() draws; the two must agree, or the limits
    // would not match the edges on screen.
    const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    m_pan = zoom_pan::clampedPan(m_pan, shown, QSizeF(size()));
}

#include "moc_photo_viewer.cpp"
