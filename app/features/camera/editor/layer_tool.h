#pragma once
// What the paint and text screens share: the top bar ("取消", "撤销", "重做", the title,
// "完成"), the canvas with the edit so far, and the way out. Every change a screen makes is
// one step of the edit, handed out through commitRequested; the editor answers with setState.
#include "app_export.h"
#include "features/camera/editor/edit_document.h"

#include <QWidget>
#include <memory>

class EditCanvas;
class QVBoxLayout;
struct ToolTopBar;

class APP_EXPORT LayerTool : public QWidget {
    Q_OBJECT
public:
    ~LayerTool() override;

    virtual void setState(const EditState& state) = 0;
    void setHistory(bool canUndo, bool canRedo);
    EditCanvas* canvas() const { return m_canvas; }

Q_SIGNALS:
    void commitRequested(const EditState& state);
    void undoRequested();
    void redoRequested();
    void done();
    void cancelled();

protected:
    // `prefix` names the top bar's buttons (<prefix>Cancel, <prefix>Undo …).
    LayerTool(const QImage& picture, const EditState& state, const QString& title, const QString& prefix,
              QWidget* parent);
    // "完成": the screen closes, its steps kept.
    virtual void finish() { Q_EMIT done(); }
    // Under the canvas.
    QVBoxLayout* column() const { return m_column; }

    EditState m_state;

private:
    QVBoxLayout* m_column;
    std::unique_ptr<ToolTopBar> m_top;
    EditCanvas* m_canvas;
};
