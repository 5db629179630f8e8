/*
 * Does the geometry, the undo history and the final drawing of an edit. The crop operations change
 * only a small record of turns, flips, tilt and a frame in fractions. pictureToBox makes a
 * transform of that record, pictureToEdited adds the cut and the output scale, and unitsToEdited
 * puts picture units in front, so pixels, strokes and texts all land through the same mapping.
 * renderEdited draws them in that order. The history keeps whole states and a position that tells
 * how many are in force.
 */
#include "features/camera/editor/edit_document.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

const QList<CropRatio>& cropRatios()
{
    static const QList<CropRatio> ratios{CropRatio::Free, CropRatio::Original, CropRatio::R1x1, CropRatio::R4x3,
                                         CropRatio::R3x4, CropRatio::R16x9, CropRatio::R9x16};
    return ratios;
}

QString cropRatioLabel(CropRatio ratio)
{
    switch (ratio) {
    case CropRatio::Free: return QStringLiteral("Free");
    case CropRatio::Original: return QStringLiteral("Original");
    case CropRatio::R1x1: return QStringLiteral("1*1");
    case CropRatio::R4x3: return QStringLiteral("4*3");
    case CropRatio::R3x4: return QStringLiteral("3*4");
    case CropRatio::R16x9: return QStringLiteral("16*9");
    case CropRatio::R9x16: return QStringLiteral("9*16");
    }
    return {};
}

namespace {
// The same proportions once the picture has turned a quarter.
CropRatio turned(CropRatio ratio)
{
    switch (ratio) {
    case CropRatio::R4x3: return CropRatio::R3x4;
    case CropRatio::R3x4: return CropRatio::R4x3;
    case CropRatio::R16x9: return CropRatio::R9x16;
    case CropRatio::R9x16: return CropRatio::R16x9;
    default: return ratio;
    }
}
} // namespace

void CropRotate::rotateLeft()
{
    quarterTurns = (quarterTurns + 1) % 4;
    // A flip along one screen axis becomes a flip along the other once the picture has turned.
    std::swap(flipH, flipV);
    // A point (x, y) goes to (y, 1 - x), so the frame's right edge becomes its top: (0.1, 0.2)
    // sized 0.3 × 0.4 becomes (0.2, 0.6) sized 0.4 × 0.3.
    crop = QRectF(crop.y(), 1 - crop.x() - crop.width(), crop.height(), crop.width());
    ratio = turned(ratio);
}

void CropRotate::flipHorizontal()
{
    flipH = !flipH;
    // Mirroring reverses the sense of a rotation, so the tilt changes sign to keep the result a
    // true mirror image.
    tilt = -tilt;
    crop.moveLeft(1 - crop.x() - crop.width());
}

void CropRotate::flipVertical()
{
    flipV = !flipV;
    tilt = -tilt;
    crop.moveTop(1 - crop.y() - crop.height());
}

void CropRotate::setTilt(double degrees) { tilt = std::clamp(degrees, -kMaxTilt, kMaxTilt); }

void CropRotate::setRatio(CropRatio chosen, QSizeF picture)
{
    ratio = chosen;
    const QSizeF box = turnedSize(picture, quarterTurns);
    const std::optional<double> aspect = ratioAspect(chosen, box);
    // Free keeps the frame as it is and only records the choice.
    if (!aspect || box.isEmpty())
        return;
    // For 1*1 on a full 4000 × 3000 box the width is min(4000, 3000) = 3000, left is 500, and the
    // frame becomes (0.125, 0) sized 0.75 × 1.
    const double width = std::min(box.width(), box.height() * *aspect);
    const double height = width / *aspect;
    const QPointF centre(crop.center().x() * box.width(), crop.center().y() * box.height());
    // Near an edge the frame slides back inside the box instead of shrinking; the width and height
    // chosen above fit the box.
    const double left = std::clamp(centre.x() - width / 2, 0.0, box.width() - width);
    const double top = std::clamp(centre.y() - height / 2, 0.0, box.height() - height);
    crop = QRectF(left / box.width(), top / box.height(), width / box.width(), height / box.height());
}

QSizeF turnedSize(QSizeF picture, int quarterTurns)
{
    return quarterTurns % 2 ? picture.transposed() : picture;
}

double tiltCover(QSizeF box, double tiltDegrees)
{
    if (box.isEmpty())
        return 1;
    const double a = qDegreesToRadians(std::abs(tiltDegrees));
    const double w = box.width();
    const double h = box.height();
    // A corner of the box, seen along the tilted picture's axes, reaches w/2·cos + h/2·sin across
    // and w/2·sin + h/2·cos down; the enlarged picture must reach both. A 4000 × 3000 box tilted
    // by 10° needs about 1.22.
    return std::max(std::cos(a) + h / w * std::sin(a), w / h * std::sin(a) + std::cos(a));
}

std::optional<double> ratioAspect(CropRatio ratio, QSizeF box)
{
    switch (ratio) {
    case CropRatio::Free: return std::nullopt;
    // Measured on the turned box, so Original follows a quarter turn by itself: 4000 × 3000 gives
    // 4/3, and 3/4 once turned.
    case CropRatio::Original: return box.isEmpty() ? 1.0 : box.width() / box.height();
    case CropRatio::R1x1: return 1.0;
    case CropRatio::R4x3: return 4.0 / 3.0;
    case CropRatio::R3x4: return 3.0 / 4.0;
    case CropRatio::R16x9: return 16.0 / 9.0;
    case CropRatio::R9x16: return 9.0 / 16.0;
    }
    return std::nullopt;
}

QTransform pictureToBox(QSizeF picture, const CropRotate& state)
{
    const QSizeF box = turnedSize(picture, state.quarterTurns);
    const double cover = tiltCover(box, state.tilt);
    QTransform t;
    // Each call acts before the ones already made, so read upwards: centre on the origin, turn
    // left, flip, tilt, enlarge, move to the box's centre. Flipping after the turn is what makes
    // flips follow the screen's axes.
    t.translate(box.width() / 2, box.height() / 2);
    t.scale(cover, cover);
    t.rotate(state.tilt);
    t.scale(state.flipH ? -1 : 1, state.flipV ? -1 : 1);
    t.rotate(-90.0 * state.quarterTurns);
    t.translate(-picture.width() / 2, -picture.height() / 2);
    return t;
}

void EditHistory::push(const EditState& state)
{
    m_steps.resize(m_position);
    m_steps.append(state);
    ++m_position;
    // The list has shifted by one, so the position moves back with it. Undo can then go no further
    // than the state after the folded step.
    if (m_steps.size() > kMaxSteps) {
        m_base = m_steps.takeFirst();
        --m_position;
    }
}

void EditHistory::undo()
{
    if (canUndo())
        --m_position;
}

void EditHistory::redo()
{
    if (canRedo())
        ++m_position;
}

namespace {
QRectF frameIn(QSizeF picture, const CropRotate& geometry)
{
    const QSizeF box = turnedSize(picture, geometry.quarterTurns);
    return QRectF(geometry.crop.x() * box.width(), geometry.crop.y() * box.height(),
                  geometry.crop.width() * box.width(), geometry.crop.height() * box.height());
}

// Maps the picture's pixels into the edited picture of `out` pixels.
QTransform pictureToEdited(QSizeF picture, const CropRotate& geometry, QSize out)
{
    const QRectF frame = frameIn(picture, geometry);
    QTransform toOut;
    // The translation below is applied first: the frame's corner goes to the origin, then the
    // frame is stretched to the output.
    toOut.scale(out.width() / frame.width(), out.height() / frame.height());
    toOut.translate(-frame.x(), -frame.y());
    return pictureToBox(picture, geometry) * toOut;
}
} // namespace

QSize editedSize(QSizeF picture, const CropRotate& geometry, int maxSide)
{
    QSizeF outSize = frameIn(picture, geometry).size();
    // Only shrinks: a frame of 8000 × 6000 with a limit of 4096 gives 4096 × 3072, while a smaller
    // one keeps its size.
    if (outSize.width() > maxSide || outSize.height() > maxSide)
        outSize = outSize.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    return {std::max(1, qRound(outSize.width())), std::max(1, qRound(outSize.height()))};
}

QTransform unitsToEdited(QSizeF picture, const CropRotate& state, QSize out)
{
    // One unit is the longer side, so the bottom right corner of a 4000 × 3000 picture is (1,
    // 0.75).
    const double side = std::max(picture.width(), picture.height());
    return QTransform::fromScale(side, side) * pictureToEdited(picture, state, out);
}

QImage renderEdited(const QImage& original, const EditState& state, int maxSide)
{
    if (original.isNull())
        return {};
    const CropRotate& geometry = state.cropRotate;
    const QSizeF picture = original.size();
    const QSize pixels = editedSize(picture, geometry, maxSide);

    QImage out(pixels, QImage::Format_RGB32);
    // The output has no alpha, so transparent parts of the original come out black.
    out.fill(Qt::black);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Square turns map pixels onto pixels; only a tilt needs smoothed edges.
    p.setRenderHint(QPainter::Antialiasing, geometry.tilt != 0);
    p.setTransform(pictureToEdited(picture, geometry, pixels));
    p.drawImage(QPointF(0, 0), original);
    // Qt allows one active painter per image, and drawStrokes opens its own on this one.
    p.end();
    const QTransform units = unitsToEdited(picture, geometry, pixels);
    drawStrokes(out, state.strokes, units);
    if (!state.texts.isEmpty()) {
        QPainter texts(&out);
        for (const TextLayer& text : state.texts)
            drawText(texts, text, units);
    }
    return out;
}

// Both arguments come by value, so the caller may change its own picture and edit while this runs.
QByteArray encodeEdited(QImage original, EditState state)
{
    const QImage image = renderEdited(original, state);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", kEditedJpegQuality))
        return {};
    return bytes;
}

QImage loadEditorPicture(QString path)
{
    QImageReader reader(path);
    // Has to be set before read(), which applies the orientation.
    reader.setAutoTransform(true);
    return reader.read();
}
