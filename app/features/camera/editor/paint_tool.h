#pragma once
// The paint screen ("涂画"): the picture with the strokes so far, the modes in a strip (those
// that do not fit under "更多"), the settings "线宽", "填充", "不透明度" and "颜色", and for the
// arrow its head. Every finished stroke is one step of the edit, handed out through
// commitRequested; the settings apply to the next stroke.
#include "app_export.h"
#include "features/camera/editor/layer_tool.h"

#include <QList>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>

class EditorButton;

class APP_EXPORT PaintTool : public LayerTool {
    Q_OBJECT
public:
    PaintTool(const QImage& picture, const EditState& state, QWidget* parent = nullptr);

    void setState(const EditState& state) override;

    PaintMode mode() const { return m_mode; }
    void setMode(PaintMode mode);
    // What the next stroke is drawn with.
    const PaintStroke& brush() const { return m_brush; }
    void setArrowHeads(ArrowHeads heads);
    void setStrokeWidth(double width);
    void setOpacity(double opacity);
    void setFill(bool on);
    void setColor(QColor color);

    // Opens the sheets of the settings.
    void openWidthSheet();
    void openOpacitySheet();
    void openColorSheet();
    void openMoreSheet();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void press(QPointF at);
    void drag(QPointF at);
    void release(QPointF at);
    void closePolygon();
    void commitStroke(const PaintStroke& stroke);
    void fitModes();
    void refreshControls();

    PaintMode m_mode = PaintMode::Free;
    PaintStroke m_brush;
    std::optional<PaintStroke> m_pending;
    QWidget* m_modeStrip;
    QMap<PaintMode, EditorButton*> m_modeButtons;
    EditorButton* m_more;
    QWidget* m_headsRow;
    QMap<ArrowHeads, EditorButton*> m_headButtons;
    EditorButton* m_fill;
    EditorButton* m_width;
    EditorButton* m_opacity;
    EditorButton* m_color;
};
