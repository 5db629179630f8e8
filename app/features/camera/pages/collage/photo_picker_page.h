#pragma once
// The full-screen chooser the collage page opens: the app's photos (and, where there is one,
// the device album, or only the collages) as the day-grouped grid; taps choose items in the
// order they fill the cells, a long press enlarges one, and confirming answers the chosen
// items, device-album ones fetched as full-size files first.
#include "app_export.h"
#include "navigation/router.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AlbumFeed;
class AppBar;
class EmptyState;
class MediaGrid;
class QLabel;
class QPushButton;
class QStackedWidget;
class SourceSegments;

class APP_EXPORT PhotoPickerPage : public QWidget {
    Q_OBJECT
public:
    static QList<AlbumSource> defaultSources() { return {AlbumSource::App, AlbumSource::System}; }
    static QString hintText() { return QStringLiteral("点照片选中 · 长按放大看"); }
    static QString emptyText(AlbumSource source);
    static QString tooManyText(int max) { return QStringLiteral("这个版式最多选 %1 张").arg(max); }
    static QString loadingText() { return QStringLiteral("正在加载选中的原图…"); }
    static QString resolveFailedText() { return QStringLiteral("有照片原图加载失败，请检查 iCloud/网络后重试"); }
    static QString previewFailedText() { return QStringLiteral("原图加载失败：可能在 iCloud 或网络不可用"); }
    static constexpr int kLongNoticeMs = 4000;

    // Pushes the picker above the camera section; the chosen items, or nothing on back.
    static QCoro::Task<std::optional<QList<MediaItem>>> show(PageContext ctx, int max,
                                                             QList<AlbumSource> sources = defaultSources());

    // `feed`: the list of the first source (tests give their own); none: read through the app.
    PhotoPickerPage(const PageContext& ctx, int max, QList<AlbumSource> sources, AlbumFeed* feed = nullptr,
                    QWidget* parent = nullptr);
    ~PhotoPickerPage() override;

    bool collagesOnly() const;
    int maximum() const { return m_max; }
    const QList<MediaItem>& selected() const { return m_selected; }
    // 1 + the item's place in the selection, 0 when not chosen (by file path).
    int orderOf(const MediaItem& item) const;
    void toggle(const MediaItem& item);
    void clearSelection();
    void switchSource(AlbumSource source);
    QCoro::Task<void> preview(MediaItem item);
    QCoro::Task<void> confirm();

    AlbumFeed* feed() const { return m_feed; }
    AppBar* bar() const { return m_bar; }
    QLabel* counter() const { return m_counter; }
    QPushButton* clearButton() const { return m_clear; }
    SourceSegments* segments() const { return m_segments; }
    MediaGrid* grid() const { return m_grid; }
    EmptyState* empty() const { return m_empty; }
    QLabel* hint() const { return m_hint; }
    QPushButton* confirmButton() const { return m_confirm; }
    QWidget* ring() const { return m_ring; }

private:
    void rebuild();
    void refreshSelection();
    QCoro::Task<std::optional<MediaItem>> resolveSystemItem(MediaItem item);

    PageContext m_ctx;
    int m_max;
    QList<AlbumSource> m_sources;
    AlbumFeed* m_feed;
    QList<MediaItem> m_selected;
    AppBar* m_bar;
    QLabel* m_counter;
    QPushButton* m_clear;
    SourceSegments* m_segments = nullptr;
    QStackedWidget* m_body;
    QWidget* m_ring;
    QWidget* m_gridPane;
    QLabel* m_hint;
    MediaGrid* m_grid;
    EmptyState* m_empty;
    QPushButton* m_confirm;
};
