#pragma once
// The photo editor screen: the picture loaded on a worker, a main screen with the picture as
// edited so far and the tool bar ("裁剪旋转", "涂画", "文字"), and the tools above it. Every
// "完成" on the main screen draws the edited picture from the loaded one (not from the screen)
// on a worker and hands it out as JPEG bytes; the editor stays open. Leaving after changes
// asks first.
#include "app_export.h"
#include "navigation/router.h"
#include "features/camera/editor/edit_document.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class CropRotateTool;
class LayerTool;
class PaintTool;
class TextTool;
class EditorBusyVeil;
class EditorButton;
class QStackedWidget;

// The main screen's picture: the display copy as edited so far, fitted into the canvas.
class APP_EXPORT EditPreview : public QWidget {
    Q_OBJECT
public:
    explicit EditPreview(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
};

class APP_EXPORT ImageEditor : public QWidget, public BackHandler {
    Q_OBJECT
public:
    // The longest side of the copy the screens show.
    static constexpr int kDisplaySide = 2048;

    // `router`: where the editor's entry is popped when it closes.
    ImageEditor(QString file, Router* router, QWidget* parent = nullptr);

    QString file() const { return m_file; }
    bool isLoaded() const { return !m_original.isNull(); }
    bool isSaving() const { return m_saving; }
    const EditHistory& history() const { return m_history; }
    // The main tool bar's tools, in order.
    const QList<EditorButton*>& tools() const { return m_tools; }
    // The open crop and rotate, paint or text screen, or null.
    CropRotateTool* cropTool() const;
    PaintTool* paintTool() const;
    TextTool* textTool() const;
    EditPreview* preview() const { return m_preview; }
    EditorBusyVeil* busyVeil() const { return m_veil; }

    void openCropTool();
    void openPaintTool();
    void openTextTool();
    // "撤销" / "重做": every change since the editor opened, in every screen.
    void undo();
    void redo();
    // "完成": draws and hands out the edited picture.
    QCoro::Task<void> finish();
    // Asks first when something was changed; then pops the editor.
    QCoro::Task<void> close();
    // Esc, the mouse back button: the crop tool open is cancelled, the paint or text tool is
    // left with its changes kept; without changes the router pops
    // the editor; otherwise the editor asks first.
    bool handleBack() override;

Q_SIGNALS:
    // A finished edit as JPEG bytes.
    void edited(const QByteArray& jpeg);
    void loaded();

private:
    QCoro::Task<void> load();
    void commit(const EditState& state);
    void closeCropTool();
    // Paint and text: every change is a step at once; "取消" goes back to how the tool found
    // the edit, "完成" and Esc keep it.
    void openLayerTool(LayerTool* tool);
    void closeLayerTool(bool keep);
    void afterChange();
    void refreshPreview();

    QString m_file;
    QPointer<Router> m_router;
    QImage m_original;
    QImage m_display;
    EditHistory m_history;
    bool m_saving = false;
    bool m_previewStale = false;
    QStackedWidget* m_screens;
    QWidget* m_main;
    EditPreview* m_preview;
    EditorButton* m_done;
    EditorButton* m_undo;
    EditorButton* m_redo;
    QList<EditorButton*> m_tools;
    QPointer<CropRotateTool> m_cropTool;
    QPointer<LayerTool> m_layerTool; // the paint or text screen open
    EditState m_toolStart; // the edit when the paint or text tool opened
    EditorBusyVeil* m_veil;
};
