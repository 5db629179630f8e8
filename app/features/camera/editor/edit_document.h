#pragma once
// What an edit is: the opened picture stays as it was loaded, and every change the user
// confirms is one step on top of it. The picture shown and the one saved are both drawn from
// the original and the steps in force, so the saved picture is never a copy of the screen.
//
// Steps are kept as the state they leave behind: undoing a step is showing the state before it.
// The history holds at most kMaxSteps steps; a step pushed beyond that folds the oldest one into
// the base the history starts from.
#include "app_export.h"
#include "features/camera/editor/edit_layers.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <optional>

// The crop frame's proportions, in the order the crop tool offers them.
enum class CropRatio { Free, Original, R1x1, R4x3, R3x4, R16x9, R9x16 };
APP_EXPORT const QList<CropRatio>& cropRatios();
APP_EXPORT QString cropRatioLabel(CropRatio ratio);

// Crop and rotate: the picture turned left by quarter turns, flipped along the screen's axes,
// tilted, and cut to a frame.
struct APP_EXPORT CropRotate {
    static constexpr double kMaxTilt = 45; // degrees either way

    int quarterTurns = 0; // to the left, 0 … 3
    bool flipH = false;
    bool flipV = false;
    double tilt = 0; // degrees, clockwise
    CropRatio ratio = CropRatio::Free;
    // The frame within the turned picture, as fractions of its width and height.
    QRectF crop{0, 0, 1, 1};

    // The operations of the crop tool, for a picture of `picture` pixels as loaded.
    // Turns the picture, and the frame with it, 90° to the left.
    void rotateLeft();
    void flipHorizontal();
    void flipVertical();
    void setTilt(double degrees);
    // The largest frame of the ratio's proportions, centred on the current frame.
    void setRatio(CropRatio ratio, QSizeF picture);

    friend bool operator==(const CropRotate&, const CropRotate&) = default;
};

// The picture's size once turned.
APP_EXPORT QSizeF turnedSize(QSizeF picture, int quarterTurns);
// How much a tilted picture is enlarged so that it still covers its whole upright box.
APP_EXPORT double tiltCover(QSizeF box, double tiltDegrees);
// Width / height of the ratio for a turned picture of `box`; none for Free.
APP_EXPORT std::optional<double> ratioAspect(CropRatio ratio, QSizeF box);
// Maps the loaded picture's pixels into the turned, flipped and tilted box.
APP_EXPORT QTransform pictureToBox(QSizeF picture, const CropRotate& state);

// Everything the edits add up to: the picture's geometry, then the strokes painted over it in
// order, then the placed texts (the last one on top).
struct APP_EXPORT EditState {
    CropRotate cropRotate;
    QList<PaintStroke> strokes;
    QList<TextLayer> texts;

    friend bool operator==(const EditState&, const EditState&) = default;
};

class APP_EXPORT EditHistory {
public:
    static constexpr int kMaxSteps = 1000;

    const EditState& current() const { return m_position == 0 ? m_base : m_steps[m_position - 1]; }
    // Something differs from the picture as opened.
    bool hasChanges() const { return current() != EditState{}; }

    // A new step; the steps undone before it are dropped.
    void push(const EditState& state);
    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < m_steps.size(); }
    void undo();
    void redo();
    int stepCount() const { return int(m_steps.size()); }

private:
    EditState m_base;
    QList<EditState> m_steps;
    qsizetype m_position = 0; // steps in force
};

// The largest size of the saved picture either way.
inline constexpr int kEditedMaxSide = 4096;
inline constexpr int kEditedJpegQuality = 95;

// The size of the edited picture drawn from a picture of `picture` pixels, at most `maxSide`
// either way.
APP_EXPORT QSize editedSize(QSizeF picture, const CropRotate& state, int maxSide = kEditedMaxSide);
// Maps picture units (edit_layers.h) of a picture of `picture` pixels into the edited picture
// of `out` pixels.
APP_EXPORT QTransform unitsToEdited(QSizeF picture, const CropRotate& state, QSize out);

// The edited picture drawn from the original, at most kEditedMaxSide either way.
APP_EXPORT QImage renderEdited(const QImage& original, const EditState& state, int maxSide = kEditedMaxSide);
// renderEdited as JPEG bytes (quality 95); empty when encoding fails. Runs on a worker.
APP_EXPORT QByteArray encodeEdited(QImage original, EditState state);
// The picture at `path` with its orientation applied; a null image when it cannot be read.
// Runs on a worker.
APP_EXPORT QImage loadEditorPicture(QString path);
