/*
 * Stacks the top bar over a canvas that takes the spare height, leaves the column open for a
 * derived tool's own bar, and passes the cancel, undo and redo clicks on as signals without
 * touching the edit.
 */
#include "features/camera/editor/layer_tool.h"

#include "features/camera/editor/edit_canvas.h"
#include "features/camera/editor/editor_widgets.h"

#include <QVBoxLayout>

LayerTool::LayerTool(const QImage& picture, const EditState& state, const QString& title, const QString& prefix,
                     QWidget* parent)
    : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_top = std::make_unique<ToolTopBar>(makeToolTopBar(this, title, prefix));
    connect(m_top->cancel, &QAbstractButton::clicked, this, &LayerTool::cancelled);
    connect(m_top->undo, &QAbstractButton::clicked, this, &LayerTool::undoRequested);
    connect(m_top->redo, &QAbstractButton::clicked, this, &LayerTool::redoRequested);
    // Goes through the virtual finish, so a tool can settle open work before done is sent.
    connect(m_top->done, &QAbstractButton::clicked, this, [this] { finish(); });
    m_column->addWidget(m_top->bar);
    m_canvas = new EditCanvas(this);
    m_canvas->setPicture(picture);
    m_column->addWidget(m_canvas, 1);
}

// Defined here, where ToolTopBar is complete, because the unique_ptr has to delete it.
LayerTool::~LayerTool() = default;

void LayerTool::setHistory(bool canUndo, bool canRedo)
{
    m_top->undo->setEnabled(canUndo);
    m_top->redo->setEnabled(canRedo);
}

#include "moc_layer_tool.cpp"
