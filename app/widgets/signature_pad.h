#pragma once
// Hand-drawn signature: a drawing surface, export as base64 PNG, reuse of the last signature.
#include "app_export.h"

#include <QImage>
#include <QList>
#include <QPicture>
#include <QPointF>
#include <QPointer>
#include <QPointingDevice>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;
class QPointerEvent;
class QAbstractButton;

namespace signature {

using Stroke = QList<QPointF>;

// One quadratic piece of a stroke with its own pen width.
struct Seg {
    QPointF start;
    QPointF control;
    QPointF end;
    qreal width = 0;
};

// Width falls with speed: points far apart (fast movement) give a thin line.
APP_EXPORT Seg makeSeg(QPointF start, QPointF control, QPointF end);
// The segments of finished strokes, as drawn for export (thinned to points >= 1.5 apart).
APP_EXPORT QList<Seg> buildSegments(const QList<Stroke>& strokes);
// Black, round caps, the segment's width, anti-aliased.
APP_EXPORT void drawSegs(QPainter& painter, const QList<Seg>& segs);

// The strokes that write `name` in a slanted, pen-like hand inside `box`: the outlines of its
// letters in a brush-like face, bent a little and broken into short steps so the pen's width
// varies as in a drawn signature. Empty for a blank name.
APP_EXPORT QList<Stroke> handwrittenStrokes(const QString& name, const QRectF& box);

// The export image: the strokes' bounding box plus a margin of 16, scaled to touch 900 by 600,
// on white. Null when the strokes hold no segment.
APP_EXPORT QImage renderSignature(const QList<Stroke>& strokes);
// renderSignature as standard padded base64 of the PNG bytes; empty when there is no segment.
APP_EXPORT std::optional<QString> encodeSignature(const QList<Stroke>& strokes);

} // namespace signature

// Strokes since the last clear, the segments of the stroke being drawn and a recorded picture
// of the finished ones, so a repaint does not redraw every stroke's segments.
class APP_EXPORT SignatureController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void begin(QPointF point);
    // Replaces the ink with these finished strokes (a name typed on the keyboard).
    void setStrokes(const QList<signature::Stroke>& strokes);
    void move(QPointF point);
    void end();
    void clear();

    const QList<signature::Stroke>& strokes() const { return strokes_; }
    const QList<signature::Seg>& liveSegments() const { return live_; }
    const QPicture* bakedPicture() const { return baked_.get(); }
    bool hasInk() const { return hasInk_; }

Q_SIGNALS:
    void changed();
    void hasInkChanged(bool hasInk);

private:
    void setHasInk(bool value);

    QList<signature::Stroke> strokes_;
    QList<signature::Seg> live_;
    std::unique_ptr<QPicture> baked_;
    bool hasInk_ = false;
};

// The white box the user signs in. Takes mouse, pen and touch; one pointer draws at a time.
// It also takes the keyboard: a name typed into it (letters or an input method's characters)
// is written as a signature, Backspace takes a character back, Enter confirms.
class APP_EXPORT SignatureSurface : public QWidget {
    Q_OBJECT
public:
    explicit SignatureSurface(SignatureController* controller, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    SignatureController* controller() const { return controller_; }
    // The name typed so far; empty once the ink is cleared or drawn by hand.
    QString typedName() const { return typed_; }

Q_SIGNALS:
    // Enter while the surface holds ink.
    void confirmRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    struct PointerId {
        const QInputDevice* device = nullptr;
        int id = 0;
        bool operator==(const PointerId&) const = default;
    };
    void handlePointer(QPointerEvent* event);
    void pointerDown(PointerId id, QPointF pos);
    void pointerMove(PointerId id, QPointF pos);
    void pointerUp(PointerId id);
    void watchScrollingAncestors();
    void setTypedName(const QString& name);
    void announceInk();

    SignatureController* controller_;
    QString typed_;
    bool writing_ = false; // the strokes being set come from typed_
    std::optional<PointerId> active_;
    QList<QPointer<QObject>> watched_;
};

class APP_EXPORT SignaturePad : public QWidget {
    Q_OBJECT
public:
    // lastSignature: base64 PNG of the user's last saved signature, or empty.
    explicit SignaturePad(const QString& lastSignature = {}, QWidget* parent = nullptr);

    SignatureController* controller() const { return controller_; }
    // True while the last signature is shown instead of the drawing surface.
    bool showsSaved() const { return showSaved_; }

    // A last signature that arrives after the pad was built (or another one): offered as the
    // constructor would, while what the user has drawn stays. A user who has begun drawing
    // keeps the drawing face, with the reuse button above it.
    void setLastSignature(const QString& lastSignature);

Q_SIGNALS:
    // The signature to submit: a drawn one as base64 PNG, or the last one unchanged.
    void saved(const QString& base64Png);

private:
    QWidget* buildSavedFace(const QImage& image);
    QWidget* buildDrawingFace();
    void offerLast(); // builds the saved face and the reuse button for last_
    void showDrawingFace();
    void confirmDrawn();
    void askReuse();

    QString last_;
    bool showSaved_ = false;
    SignatureController* controller_;
    QWidget* savedFace_ = nullptr;
    QWidget* drawingFace_ = nullptr;
    QWidget* drawingReuse_ = nullptr; // "使用历史签名" above the surface
};
