#pragma once
// The picture the paint and text tools work on: the edit so far drawn into the canvas, the
// shape being drawn and the placed texts over it, and the mapping between the screen and
// picture units (edit_layers.h). In move-and-zoom the wheel zooms and a drag moves the view;
// otherwise presses, drags and double clicks are handed to the tool in picture units.
#include "app_export.h"
#include "features/camera/editor/edit_document.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QTransform>
#include <QWidget>
#include <optional>

class APP_EXPORT EditCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;

    explicit EditCanvas(QWidget* parent = nullptr);
    // `picture`: the shown copy of the loaded picture.
    void setPicture(const QImage& picture);
    // The edit to show; its texts are drawn over the picture unless `withTexts` is false
    // (the text tool draws them itself, live).
    void setState(const EditState& state, bool withTexts = true);
    const EditState& state() const { return m_state; }
    void setPending(const std::optional<PaintStroke>& stroke);
    // Texts drawn live over the picture, the selected one framed.
    void setLiveTexts(const QList<TextLayer>& texts, int selected);
    void setViewMoves(bool on) { m_viewMoves = on; }
    // A render running on a worker (large pictures with pixelate or blur).
    bool isRendering() const { return m_rendering > 0; }
    double zoom() const { return m_zoom; }

    // Picture units to screen, and back.
    QTransform toScreen() const;
    QPointF toUnits(QPointF screen) const;
    // Screen pixels per picture unit.
    double unitPixels() const;

Q_SIGNALS:
    void pressed(QPointF units);
    void dragged(QPointF units);
    void released(QPointF units);
    void doubleClicked(QPointF units);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF shownRect() const;
    void rerender();
    QCoro::Task<void> renderOnWorker(EditState shown);

    QImage m_picture;
    EditState m_state;
    bool m_withTexts = true;
    QImage m_rendered;
    std::optional<PaintStroke> m_pending;
    QList<TextLayer> m_live;
    int m_selected = -1;
    bool m_viewMoves = false;
    double m_zoom = 1;
    QPointF m_pan;
    std::optional<QPointF> m_panFrom;
    bool m_pressing = false;
    int m_rendering = 0;
    quint64 m_generation = 0; // of the latest render asked for
};
