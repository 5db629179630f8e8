/*
 * Draws a pill-shaped row of checkable buttons, one per album source, and keeps one of them
 * current. A click passes through setCurrent(), which rewrites the checked state of the whole row,
 * and chosen is emitted when the source differs from the previous one. The parent paints the track
 * and a checked segment paints its own pill on top.
 */
#include "features/camera/widgets/source_segments.h"

#include "features/camera/theme/camera_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kInset = 3;
}

SourceSegment::SourceSegment(AlbumSource source, QWidget* parent) : QAbstractButton(parent), m_source(source)
{
    setText(albumSourceLabel(source));
    setAccessibleName(text());
    setObjectName(source == AlbumSource::App        ? QStringLiteral("sourceSegmentApp")
                  : source == AlbumSource::Collages ? QStringLiteral("sourceSegmentCollages")
                                                    : QStringLiteral("sourceSegmentSystem"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize SourceSegment::sizeHint() const
{
    // The extra 32 leaves 16 beside the label on each side.
    return {QFontMetrics(cameraFont(this, 14)).horizontalAdvance(text()) + 32, 34};
}

void SourceSegment::paintEvent(QPaintEvent*)
{
    const ColorScheme s = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An unchecked segment fills nothing, so the parent's track shows through.
    if (isChecked()) {
        QPainterPath shape;
        shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(shape, s.secondaryContainer.isValid() ? s.secondaryContainer : s.surfaceContainerLowest);
    }
    if (hasFocus()) {
        // The ring sits 1 inside the pill, and its radius shrinks by 1 to stay concentric.
        p.setPen(QPen(s.primary, 1.5));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
    }
    p.setPen(isChecked() ? (s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSurface) : s.onSurfaceVariant);
    p.setFont(cameraFont(this, 14, isChecked() ? QFont::DemiBold : QFont::Normal));
    p.drawText(r, Qt::AlignCenter, text());
}

SourceSegments::SourceSegments(const QList<AlbumSource>& sources, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sourceSegments"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(0);
    for (const AlbumSource source : sources) {
        auto* segment = new SourceSegment(source, this);
        m_segments << segment;
        row->addWidget(segment, 1);
        // Clicking the current segment has already unchecked it, so setCurrent() runs even without
        // a change and checks it again. The comparison comes first because setCurrent() overwrites
        // m_current.
        connect(segment, &QAbstractButton::clicked, this, [this, source] {
            // A click toggles the segment; the switch decides what is current.
            const bool changed = source != m_current;
            setCurrent(source);
            if (changed)
                Q_EMIT chosen(source);
        });
    }
    // With an empty list m_current keeps its default and there is no segment to check.
    if (!m_segments.isEmpty())
        setCurrent(sources.first());
}

void SourceSegments::setCurrent(AlbumSource source)
{
    // A source without a segment is ignored and the previous choice stays. setChecked() below
    // doesn't emit clicked, so the click handler isn't re-entered.
    if (!segment(source))
        return;
    m_current = source;
    // Each segment is a checkable button of its own (no exclusive group), so Tab reaches all.
    for (SourceSegment* s : m_segments)
        s->setChecked(s->source() == source);
}

SourceSegment* SourceSegments::segment(AlbumSource source) const
{
    for (SourceSegment* s : m_segments)
        if (s->source() == source)
            return s;
    return nullptr;
}

void SourceSegments::paintEvent(QPaintEvent*)
{
    const ColorScheme s = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    track.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(track, s.surfaceContainerHigh.isValid() ? s.surfaceContainerHigh : s.surface);
}

#include "moc_source_segments.cpp"
