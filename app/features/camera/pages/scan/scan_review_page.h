#pragma once
// Where a scan becomes a PDF: the session's pages in document order, to reorder, delete and
// preview, the two scan options (which re-make the pages taken so far and decide how later
// ones are made), the export with its result, table extraction and clearing the whole scan.
// It keeps no copy of the pages: it shows the session's list whenever a new one is published.
//
// Answers the page that pushed it: true after a finished document, false after clearing or
// from the empty view, nothing when left by back. Back is refused while it is busy.
#include "app_export.h"
#include "features/camera/widgets/busy_action_button.h"
#include "navigation/router.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/scan_options.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class AppBar;
class AppContext;
class BusyIndicator;
class EmptyState;
class MediaTileImages;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
struct ScanExportResult;

namespace scanreview {

// What a tile may do; an absent action is shown disabled.
struct TileActions {
    std::function<void()> remove;
    std::function<void()> moveUp;
    std::function<void()> moveDown;
    std::function<void()> open;
};

class PageTile;

// The grip at a tile's right end: the only place a page is dragged from.
class APP_EXPORT DragHandle : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(PageTile* tile);
    QSize sizeHint() const override { return QSize(48, 64); }

Q_SIGNALS:
    void dragStarted(PageTile* tile);
    void dragMoved(PageTile* tile, QPoint globalPos);
    void dragFinished(PageTile* tile, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PageTile* m_tile;
    bool m_pressed = false;
};

// One page of the list: its picture, "第 N 页" with what a tap does, the page's menu and the
// drag handle. A tap (or Enter/Space) opens the preview.
class APP_EXPORT PageTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCoverWidth = 64;
    static constexpr int kCoverHeight = 84;
    static constexpr int kRadius = 14;

    PageTile(MediaTileImages* images, QWidget* parent = nullptr);
    void setPage(int index, const ScanPage& page, TileActions actions);

    int index() const { return m_index; }
    const ScanPage& page() const { return m_page; }
    QLabel* statusLabel() const { return m_status; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    DragHandle* handle() const { return m_handle; }
    // The menu's entry reading `text`; null when there is none.
    QAction* menuAction(const QString& text) const;
    // The picture drawn in the cover box: null while it decodes or when it cannot be read.
    QImage cover() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MediaTileImages* m_images;
    int m_index = 0;
    ScanPage m_page;
    TileActions m_actions;
    QLabel* m_title;
    QLabel* m_status;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QAction* m_up;
    QAction* m_down;
    QAction* m_delete;
    DragHandle* m_handle;
};

// The bottom panel: the two option switches and "生成 PDF".
class APP_EXPORT OptionsBar : public QWidget {
    Q_OBJECT
public:
    explicit OptionsBar(QWidget* parent = nullptr);
    void setState(ScanOptions options, bool busy);

    QCheckBox* cropSwitch() const { return m_crop; }
    QCheckBox* enhanceSwitch() const { return m_enhance; }
    QPushButton* exportButton() const { return m_export; }
    BusyIndicator* exportRing() const { return m_export->ring(); }

Q_SIGNALS:
    void cropChanged(bool on);
    void enhanceChanged(bool on);
    void exportRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCheckBox* addSwitch(QVBoxLayout* column, const QString& title, const QString& detail, const QString& name);

    QCheckBox* m_crop;
    QCheckBox* m_enhance;
    BusyActionButton* m_export;
};

} // namespace scanreview

class APP_EXPORT ScanReviewPage : public QWidget, public BackHandler {
    Q_OBJECT
public:
    // The list's thumbnails are decoded at this width.
    static constexpr int kThumbWidth = 200;

    explicit ScanReviewPage(const PageContext& context, QWidget* parent = nullptr);

    // "扫描件", with " · N 页" while there are pages.
    QString title() const;
    bool isBusy() const { return m_busy; }
    bool isExporting() const { return m_exporting; }
    ScanOptions options() const { return m_options; }
    // The sweeps the last option pass ran.
    int sweepsRun() const { return m_sweeps; }
    // The busy card's line: the status, with "d/t" during an export that knows its total.
    QString busyText() const;

    AppBar* bar() const { return m_bar; }
    QPushButton* tableButton() const { return m_table; }
    QPushButton* clearButton() const { return m_clear; }
    EmptyState* emptyView() const { return m_empty; }
    QPushButton* backToCameraButton() const { return m_backToCamera; }
    QList<scanreview::PageTile*> tiles() const { return m_tiles; }
    scanreview::OptionsBar* optionsBar() const { return m_optionsBar; }
    QWidget* busyOverlay() const { return m_overlay; }
    QProgressBar* exportProgress() const { return m_progress; }
    QPushButton* cancelExportButton() const { return m_cancel; }

    bool handleBack() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CaptureFlow& flow() const;
    void setBusy(bool busy);
    void render();
    void renderTiles();
    void renderBusy();
    void placeBusyOverlay();
    // A switch flipped: nothing when unchanged, else the current flag and the page's, then the
    // option pass.
    void setOption(bool ScanOptions::*option, bool value);
    QCoro::Task<void> applyOptionsToPages();
    // One sweep: pages whose options differ are made again; true when a page was still being
    // processed by the capture page.
    static QCoro::Task<bool> applyOptionsOnce(AppContext* app, bool crop, bool enhance);
    QCoro::Task<void> exportPdf();
    QCoro::Task<void> showDoneDialog(ScanExportResult result);
    QCoro::Task<void> finish();
    QCoro::Task<void> clearAll();
    QCoro::Task<void> openPreview(int index);
    void dragTo(scanreview::PageTile* tile, QPoint globalPos);
    void drop(scanreview::PageTile* tile, QPoint globalPos);
    // Where the dragged tile would land, counted without it.
    int dropIndex(scanreview::PageTile* tile, QPoint globalPos) const;

    PageContext m_context;
    AppContext* m_app;
    bool m_busy = false;
    bool m_exporting = false;
    int m_done = 0;
    int m_total = 0;
    bool m_cancelRequested = false;
    QString m_status;
    ScanOptions m_options; // what the switches show and the pages are made with
    int m_sweeps = 0;
    QPointer<QWidget> m_focusBeforeBusy;

    AppBar* m_bar;
    QPushButton* m_table;
    QPushButton* m_clear;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    QPushButton* m_backToCamera;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    QWidget* m_dropMark;
    QList<scanreview::PageTile*> m_tiles;
    MediaTileImages* m_images;
    scanreview::OptionsBar* m_optionsBar;
    QWidget* m_overlay;
    QWidget* m_card;
    BusyIndicator* m_ring;
    QLabel* m_statusLabel;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
};
