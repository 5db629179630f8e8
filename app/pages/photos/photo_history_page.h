#pragma once
// Every photo and video the server collected from the records, filtered by year, date range
// and record category, in a grid loaded 50 at a time. A tap opens the photo viewer over the
// loaded photos, or the video preview. The page keeps its photos and filters itself: leaving
// and reopening starts afresh.
#include "widgets/ui/overlay_host.h"
#include "app_export.h"
#include "navigation/router.h"
#include "models/photo_history.h"
#include "widgets/date_range_picker.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AsyncView;
class ChipRow;
class EmptyState;
class IconButton;
class OverlayEntry;
class PhotoGridView;
class PhotoHistoryService;
class PhotoImageLoader;
class QPushButton;
class QStackedWidget;
class RefreshButton;

class APP_EXPORT PhotoHistoryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kYearCount = 6;

    explicit PhotoHistoryPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~PhotoHistoryPage() override;

    // The category chips: label, icon and the key sent as "category" ("" for all).
    struct Category {
        const char16_t* label;
        const char* icon;
        const char* key;
    };
    static const QList<Category>& categories();

    PhotoGridView* grid() const { return m_grid; }
    ChipRow* yearChips() const { return m_years; }
    ChipRow* categoryChips() const { return m_categories; }
    QPushButton* rangeChip() const { return m_rangeChip; }
    IconButton* rangeClear() const { return m_rangeClear; }
    AsyncView* body() const { return m_body; }
    EmptyState* emptyState() const { return m_empty; }
    RefreshButton* refreshButton() const { return m_refresh; }

    const QList<PhotoItem>& photos() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    // A refresh failed: the photos shown belong to other filters, so no page is added to them.
    bool isStale() const { return m_stale; }
    int nextPage() const { return m_nextPage; }
    std::optional<DateRange> dateRange() const { return m_range; }

    // The pull: page 1 again with the current filters.
    void refresh() { fetchPhotos(true); }
    // Opens the photo at `index` in the viewer, or the video's preview.
    OverlayEntry* openViewer(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fetchPhotos(bool refresh);
    void applyAnswer(int generation, bool refresh, int requestedPage, const PhotoHistoryAnswer& answer);
    void applyFailure(int generation, bool refresh, const QString& message);
    void yearTapped(int index);
    void categoryTapped(int index);
    void clearRange();
    void render();
    void renderFilters();
    void paintChipIcons();

    static QCoro::Task<> fetchSteps(QPointer<PhotoHistoryPage> self, PhotoHistoryService service, int generation,
                                    bool refresh, int page, QString start, QString end, QString category);
    static QCoro::Task<> pickRangeSteps(QPointer<PhotoHistoryPage> self);

    PageContext m_ctx;
    RefreshButton* m_refresh;
    ChipRow* m_years;
    QList<int> m_yearList;
    QPushButton* m_rangeChip;
    IconButton* m_rangeClear;
    ChipRow* m_categories;
    AsyncView* m_body;
    QStackedWidget* m_content;
    EmptyState* m_empty;
    PhotoImageLoader* m_loader;
    PhotoGridView* m_grid;

    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    bool m_stale = false;
    int m_nextPage = 1;
    std::optional<QString> m_error;
    int m_generation = 0;
    QString m_category;
    std::optional<DateRange> m_range;
    std::optional<int> m_year;
};
