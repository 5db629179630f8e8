#pragma once
// The text screen ("文字"): an input box ("输入文字") whose text is placed in the middle of the
// picture with Enter or "完成", the settings "对齐", "字号", "背景" and "颜色", and the placed
// texts: a click selects one, a drag moves it, and its actions are "删除", "编辑" and
// "旋转缩放" (then a drag turns and scales it about its centre). Every change is one step,
// handed out through commitRequested.
#include "app_export.h"
#include "features/camera/editor/layer_tool.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <memory>
#include <optional>

class EditorButton;

// The input box: filled, a thin border, rounded corners; its cursor in the accent.
class APP_EXPORT TextInput : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextInput(QWidget* parent = nullptr);
    void restyle();

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class APP_EXPORT TextTool : public LayerTool {
    Q_OBJECT
public:
    TextTool(const QImage& picture, const EditState& state, QWidget* parent = nullptr);

    void setState(const EditState& state) override;
    TextInput* input() const { return m_input; }
    int selected() const { return m_selected; }
    void select(int index);
    // What a new text is written with.
    const TextLayer& style() const { return m_style; }

    // Places the input's text (new, or into the text being edited).
    void submit();
    void removeSelected();
    void editSelected();
    void setAlignment(Qt::Alignment align);
    void setFontSize(double size);
    void setBackground(bool on);
    void setColor(QColor color);
    void setTurning(bool on);

protected:
    // The text still in the box is placed first.
    void finish() override;

private:
    void press(QPointF at);
    void drag(QPointF at);
    void release(QPointF at);
    // Applies `change` to the selected text (one step), or to the style of new texts.
    void restyle(const std::function<void(TextLayer&)>& change);
    void refreshControls();
    void showTexts();

    TextLayer m_style;
    int m_selected = -1;
    int m_editing = -1;
    bool m_turning = false;
    std::optional<QPointF> m_pressAt;
    TextLayer m_pressLayer;
    TextLayer m_moving;
    QWidget* m_layerActions;
    EditorButton* m_turn;
    TextInput* m_input;
    EditorButton* m_align;
    EditorButton* m_background;
};
