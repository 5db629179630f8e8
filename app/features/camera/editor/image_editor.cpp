/*
 * Runs one picture edit from reading the file to handing out the JPEG. The picture is held twice:
 * the screens work on the reduced display copy, while saving renders from the original. The edit
 * itself is the current EditState in the history; tools deliver new states through commit, and
 * undo and redo step through them. After a history change, refreshPreview and afterChange bring
 * the preview, the buttons and an open layer tool into line. Loading, saving and the leave dialog
 * are coroutines, so the editor may be gone when they resume.
 */
#include "features/camera/editor/image_editor.h"

#include "core/spawn.h"
#include "features/camera/editor/crop_rotate_tool.h"
#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/editor/paint_tool.h"
#include "features/camera/editor/text_tool.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

// Named, not anonymous: a coroutine frame holds one (GCC's -Wsubobject-linkage).
namespace image_editor_detail {
// What the worker hands back to the GUI thread; both images are null when the file could not be
// read.
struct LoadedPicture {
    QImage original;
    QImage display;
};

// Runs off the GUI thread, so it takes the path by value and touches no widget.
LoadedPicture loadWorker(QString path)
{
    LoadedPicture picture;
    picture.original = loadEditorPicture(path);
    if (picture.original.isNull())
        return picture;
    const QSize size = picture.original.size();
    // Only pictures with a side above the limit are scaled, and small ones are never enlarged:
    // twice kDisplaySide by kDisplaySide becomes kDisplaySide by half of it. Otherwise the two
    // images share their pixel data, so the copy costs no memory to speak of.
    picture.display = size.width() > ImageEditor::kDisplaySide || size.height() > ImageEditor::kDisplaySide
        ? picture.original.scaled(ImageEditor::kDisplaySide, ImageEditor::kDisplaySide, Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation)
        : picture.original;
    return picture;
}
} // namespace image_editor_detail

using image_editor_detail::LoadedPicture;

namespace {
QVBoxLayout* bareColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}
} // namespace

EditPreview::EditPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editPreview"));
    setMinimumSize(200, 200);
}

void EditPreview::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void EditPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), mainEditorStyleOf(this).background);
    if (m_picture.isNull())
        return;
    const QRectF room = QRectF(rect()).adjusted(16, 16, -16, -16);
    // Fits the picture into the room, enlarging small ones too. In a widget of 432 x 432 the room
    // is 400 x 400, a picture of 1600 x 1200 becomes 400 x 300, and its top left corner lands at
    // (16, 66).
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_picture);
}

ImageEditor::ImageEditor(QString file, Router* router, QWidget* parent)
    : QWidget(parent), m_file(std::move(file)), m_router(router)
{
    setObjectName(QStringLiteral("imageEditor"));
    m_screens = new QStackedWidget(this);
    bareColumn(this)->addWidget(m_screens);

    m_main = new QWidget(m_screens);
    m_main->setObjectName(QStringLiteral("editorMain"));
    auto* column = bareColumn(m_main);
    auto* top = new EditorBar(m_main);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 8, 12, 8);
    auto* back = new EditorButton(EditorButton::Look::Square, QStringLiteral("close"), QStringLiteral("返回"), top);
    back->setObjectName(QStringLiteral("editorClose"));
    connect(back, &QAbstractButton::clicked, this, [this] { spawn(this, close()); });
    m_done = new EditorButton(EditorButton::Look::Square, QStringLiteral("check"), QStringLiteral("完成"), top);
    m_done->setObjectName(QStringLiteral("editorDone"));
    connect(m_done, &QAbstractButton::clicked, this, [this] { spawn(this, finish()); });
    m_undo = new EditorButton(EditorButton::Look::Square, QStringLiteral("undo"), QStringLiteral("撤销"), top);
    m_undo->setObjectName(QStringLiteral("editorUndo"));
    connect(m_undo, &QAbstractButton::clicked, this, &ImageEditor::undo);
    m_redo = new EditorButton(EditorButton::Look::Square, QStringLiteral("redo"), QStringLiteral("重做"), top);
    m_redo->setObjectName(QStringLiteral("editorRedo"));
    connect(m_redo, &QAbstractButton::clicked, this, &ImageEditor::redo);
    topRow->addWidget(back);
    topRow->addStretch(1);
    topRow->addWidget(m_undo);
    topRow->addWidget(m_redo);
    topRow->addWidget(m_done);
    column->addWidget(top);

    m_preview = new EditPreview(m_main);
    column->addWidget(m_preview, 1);

    auto* bottom = new EditorBar(m_main);
    auto* toolRow = new QHBoxLayout(bottom);
    toolRow->setContentsMargins(12, 6, 12, 10);
    toolRow->setSpacing(16);
    toolRow->addStretch(1);
    struct Tool {
        QString icon, label, name;
    };
    for (const Tool& t : {Tool{QStringLiteral("crop_rotate"), QStringLiteral("裁剪旋转"), QStringLiteral("editorCropTool")},
                          Tool{QStringLiteral("brush"), QStringLiteral("涂画"), QStringLiteral("editorPaintTool")},
                          Tool{QStringLiteral("title"), QStringLiteral("文字"), QStringLiteral("editorTextTool")}}) {
        auto* b = new EditorButton(EditorButton::Look::Tool, t.icon, t.label, bottom);
        b->setObjectName(t.name);
        toolRow->addWidget(b);
        // The connections below pick the tools by index, so a change of order in the list above
        // must be made there too.
        m_tools << b;
    }
    toolRow->addStretch(1);
    connect(m_tools[0], &QAbstractButton::clicked, this, &ImageEditor::openCropTool);
    connect(m_tools[1], &QAbstractButton::clicked, this, &ImageEditor::openPaintTool);
    connect(m_tools[2], &QAbstractButton::clicked, this, &ImageEditor::openTextTool);
    column->addWidget(bottom);
    // The first page added to a stacked widget becomes the current one, so the editor opens on the
    // main screen.
    m_screens->addWidget(m_main);

    // Undo and redo reach every screen; in the input box they stay the box's own.
    auto shortcut = [this](const QKeySequence& keys, void (ImageEditor::*act)()) {
        auto* s = new QShortcut(keys, this, this, act);
        s->setContext(Qt::WidgetWithChildrenShortcut);
    };
    shortcut(QKeySequence::Undo, &ImageEditor::undo);
    shortcut(QKeySequence::Redo, &ImageEditor::redo);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &ImageEditor::redo);
    auto* remove = new QShortcut(QKeySequence::Delete, this);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        // The shortcut exists on every screen; without an open text tool the key does nothing.
        if (TextTool* text = textTool())
            text->removeSelected();
    });

    // Created after the screens so that it lies above them. It covers the editor until load has a
    // picture.
    m_veil = new EditorBusyVeil(QStringLiteral("正在加载…"), this);
    // Needs both buttons to exist; sets them to match the fresh history.
    afterChange();
    spawn(this, load());
}

QCoro::Task<void> ImageEditor::load()
{
    // The editor can be destroyed while the worker runs. After the co_await this guard has to be
    // checked before any member is used.
    QPointer<ImageEditor> self(this);
    const LoadedPicture picture = co_await QtConcurrent::run(image_editor_detail::loadWorker, m_file);
    if (!self)
        co_return;
    if (picture.original.isNull()) {
        qWarning().noquote() << QStringLiteral("[Camera] 图片无法读取: ") + m_file;
        // The veil stays up and carries the message; loaded is not emitted.
        m_veil->setText(QStringLiteral("图片无法读取"));
        co_return;
    }
    m_original = picture.original;
    m_display = picture.display;
    m_veil->hide();
    refreshPreview();
    Q_EMIT loaded();
}

CropRotateTool* ImageEditor::cropTool() const { return m_cropTool.data(); }
// Paint and text tool share one pointer, so at most one of them is open; the cast gives null when
// it is the other one or none.
PaintTool* ImageEditor::paintTool() const { return qobject_cast<PaintTool*>(m_layerTool.data()); }
TextTool* ImageEditor::textTool() const { return qobject_cast<TextTool*>(m_layerTool.data()); }

void ImageEditor::openCropTool()
{
    if (!isLoaded() || m_cropTool)
        return;
    // The layers turn and cut with the picture: the tool shows them on the upright picture.
    EditState layers = m_history.current();
    // Cleared for the rendering only. The current crop and rotation go to the tool as a separate
    // argument, which would otherwise meet a picture already cropped.
    layers.cropRotate = {};
    m_cropTool = new CropRotateTool(renderEdited(m_display, layers, kDisplaySide), m_original.size(),
                                    m_history.current().cropRotate, m_screens);
    connect(m_cropTool, &CropRotateTool::done, this, [this](const CropRotate& cropRotate) {
        // Starts from the current state, so strokes and texts stay and only the geometry is
        // replaced. The tool is still the current screen during commit, which therefore just marks
        // the preview stale; closeCropTool then draws it once.
        EditState state = m_history.current();
        state.cropRotate = cropRotate;
        commit(state);
        closeCropTool();
    });
    connect(m_cropTool, &CropRotateTool::cancelled, this, &ImageEditor::closeCropTool);
    m_screens->addWidget(m_cropTool);
    m_screens->setCurrentWidget(m_cropTool);
}

void ImageEditor::closeCropTool()
{
    if (!m_cropTool)
        return;
    // The main screen must be current before refreshPreview below, or the preview would only be
    // marked stale again.
    m_screens->setCurrentWidget(m_main);
    m_screens->removeWidget(m_cropTool);
    // Deferred, because this can run inside a signal the tool itself is emitting. The pointer is
    // cleared by hand, since until the deletion it would keep undo and redo blocked.
    m_cropTool->deleteLater();
    m_cropTool = nullptr;
    if (m_previewStale)
        refreshPreview();
}

void ImageEditor::openPaintTool()
{
    // Requiring the main screen in front keeps a second tool from opening on top of another.
    if (isLoaded() && m_screens->currentWidget() == m_main)
        openLayerTool(new PaintTool(m_display, m_history.current(), m_screens));
}

void ImageEditor::openTextTool()
{
    if (!isLoaded() || m_screens->currentWidget() != m_main)
        return;
    auto* tool = new TextTool(m_display, m_history.current(), m_screens);
    openLayerTool(tool);
    // Comes after the tool has become the current screen, so typing can start at once.
    tool->input()->setFocus();
}

void ImageEditor::openLayerTool(LayerTool* tool)
{
    m_layerTool = tool;
    connect(tool, &LayerTool::commitRequested, this, &ImageEditor::commit);
    connect(tool, &LayerTool::undoRequested, this, &ImageEditor::undo);
    connect(tool, &LayerTool::redoRequested, this, &ImageEditor::redo);
    connect(tool, &LayerTool::done, this, [this] { closeLayerTool(true); });
    connect(tool, &LayerTool::cancelled, this, [this] { closeLayerTool(false); });
    // Taken before the tool can commit anything; cancelling returns to this state.
    m_toolStart = m_history.current();
    m_screens->addWidget(tool);
    m_screens->setCurrentWidget(tool);
    afterChange();
}

void ImageEditor::closeLayerTool(bool keep)
{
    // Kept in a local, since the member is cleared before the tool is removed. With the member
    // null, afterChange below no longer updates the closing tool.
    LayerTool* tool = m_layerTool.data();
    if (!tool)
        return;
    m_layerTool = nullptr;
    m_screens->setCurrentWidget(m_main);
    m_screens->removeWidget(tool);
    tool->deleteLater();
    if (!keep) {
        // Back to how the tool found the edit: its own steps undone where they can be.
        while (m_history.current() != m_toolStart && m_history.canUndo())
            m_history.undo();
        // Undo inside the tool can go back past the state it started from. With a history of E and
        // S, the tool opened at S and one undo to E, the loop finds nothing left to undo, so S is
        // pushed as a new step.
        if (m_history.current() != m_toolStart)
            m_history.push(m_toolStart);
    }
    refreshPreview();
    afterChange();
}

void ImageEditor::commit(const EditState& state)
{
    // A tool that reports an unchanged state adds no empty undo step.
    if (state == m_history.current())
        return;
    m_history.push(state);
    refreshPreview();
    afterChange();
}

void ImageEditor::undo()
{
    // The crop tool works on the state it was opened with, so the history must not move while it
    // is open, nor during a save.
    if (m_saving || m_cropTool || !m_history.canUndo())
        return;
    m_history.undo();
    refreshPreview();
    afterChange();
}

void ImageEditor::redo()
{
    if (m_saving || m_cropTool || !m_history.canRedo())
        return;
    m_history.redo();
    refreshPreview();
    afterChange();
}

// To be called after each change of the history or of the open layer tool. The tool gets the state
// on every call, also when the change came from itself.
void ImageEditor::afterChange()
{
    m_undo->setEnabled(m_history.canUndo());
    m_redo->setEnabled(m_history.canRedo());
    if (m_layerTool) {
        m_layerTool->setState(m_history.current());
        m_layerTool->setHistory(m_history.canUndo(), m_history.canRedo());
    }
}

void ImageEditor::refreshPreview()
{
    // Hidden behind a tool it is drawn when the main screen shows again.
    m_previewStale = m_screens->currentWidget() != m_main;
    if (!m_previewStale)
        m_preview->setPicture(renderEdited(m_display, m_history.current(), kDisplaySide));
}

QCoro::Task<void> ImageEditor::finish()
{
    if (!isLoaded() || m_saving)
        co_return;
    // Set before the first suspension, so a second click on the button returns at the check above.
    m_saving = true;
    m_veil->setText(QStringLiteral("正在保存…"));
    m_veil->show();
    m_veil->raise();
    QPointer<ImageEditor> self(this);
    // The worker gets its own copies of the image handle and the state, so it reads nothing from
    // the editor while it runs.
    const QByteArray jpeg = co_await QtConcurrent::run(encodeEdited, m_original, m_history.current());
    if (!self)
        co_return;
    m_saving = false;
    m_veil->hide();
    // An empty result means that encoding failed. The veil is already hidden and the history
    // untouched, so the user can go on editing or try again.
    if (jpeg.isEmpty()) {
        qWarning().noquote() << QStringLiteral("[Camera] 编辑结果无法编码: ") + m_file;
        co_return;
    }
    Q_EMIT edited(jpeg);
}

QCoro::Task<void> ImageEditor::close()
{
    if (m_saving)
        co_return;
    if (m_history.hasChanges()) {
        QPointer<ImageEditor> self(this);
        const std::optional<bool> leave = co_await confirmDialog(
            this, QStringLiteral("退出编辑器？"), QStringLiteral("确定退出编辑器吗？未保存的修改会丢失。"));
        // Dismissing the dialog without an answer counts as staying, just like a no. The guard is
        // tested first, as the editor may have gone while the dialog was open.
        if (!self || !leave || !*leave)
            co_return;
    }
    if (m_router)
        m_router->pop();
}

// Returns true when the step back has been dealt with here, and false when the caller may leave
// the editor. It goes from the inside out: a save swallows the step, an open tool is closed, and
// only then is the editor itself left.
bool ImageEditor::handleBack()
{
    if (m_saving)
        return true;
    if (m_cropTool) {
        // Closes without a commit, so crop changes not yet confirmed are dropped. A layer tool
        // below is closed with its committed steps kept.
        closeCropTool();
        return true;
    }
    if (m_layerTool) {
        closeLayerTool(true);
        return true;
    }
    if (!m_history.hasChanges())
        return false;
    // The question is answered later, so the step is reported as handled now and close pops the
    // page itself if the user agrees.
    spawn(this, close());
    return true;
}

#include "moc_image_editor.cpp"
