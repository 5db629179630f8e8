#pragma once
// The crop and rotate screen: the whole turned picture with a rectangular frame over it, and
// its controls in this order: rotate 90° to the left, flip (horizontal, vertical), tilt, the
// frame's proportions, reset. Nothing changes the edit until "完成"; "取消" leaves it as it was.
#include "app_export.h"
#include "features/camera/editor/edit_document.h"

#include <QImage>
#include <QMap>
#include <QWidget>

class EditorButton;
class QLabel;
class QSlider;
class QStackedWidget;

// The picture in its box with the frame: corners and edges drag the frame (edges only in free
// proportions), a drag inside it moves it; outside it the picture is veiled. From the keyboard
// the arrows move the frame and Shift with the arrows resizes it from its bottom right corner
// (in its proportions when they are fixed).
class APP_EXPORT CropFrameView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 28;
    static constexpr int kMinFrame = 32; // on screen
    static constexpr int kKeyStep = 10;  // on screen, per arrow key

    explicit CropFrameView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    void setState(const CropRotate& state);
    const CropRotate& state() const { return m_state; }
    // Where the turned picture's box and the frame are drawn.
    QRectF boxRect() const;
    QRectF frameRect() const;

Q_SIGNALS:
    // The user dragged the frame.
    void frameChanged(const QRectF& crop);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Which sides a drag moves: bits of left, top, right, bottom; all four: the whole frame.
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8, Move = 15 };
    int sidesAt(QPointF pos) const;
    QRectF dragged(QPointF pos) const;
    // Tells the tool the frame now drawn at `r` (on screen).
    void emitFrame(const QRectF& r);

    QImage m_picture;
    CropRotate m_state;
    int m_sides = 0;
    QPointF m_pressAt;
    QRectF m_pressFrame; // on screen
};

class APP_EXPORT CropRotateTool : public QWidget {
    Q_OBJECT
public:
    // `picture`: the picture to show (a smaller copy of the one loaded); `loaded`: the loaded
    // picture's size, which the proportions are measured in.
    CropRotateTool(const QImage& picture, QSize loaded, const CropRotate& state, QWidget* parent = nullptr);
    const CropRotate& state() const { return m_state; }
    CropFrameView* view() const { return m_view; }

    void rotateLeft();
    void flip(bool horizontal);
    void setTilt(double degrees);
    void setRatio(CropRatio ratio);
    void reset();

Q_SIGNALS:
    void done(const CropRotate& state);
    void cancelled();

private:
    void showOptions(int index);
    void refresh();

    QSize m_loaded;
    CropRotate m_state;
    CropFrameView* m_view;
    QStackedWidget* m_options;
    QList<EditorButton*> m_optionButtons; // flip, tilt, ratio
    QMap<CropRatio, EditorButton*> m_ratioButtons;
    QSlider* m_tilt;
    QLabel* m_tiltValue;
};
