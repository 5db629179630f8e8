/*
 * Filters and pages through the server's photos and shows them in a grid, with separate views for
 * loading, failure and no result. A tap on a filter changes m_year, m_range or m_category, then
 * calls refresh(); where the date chips change too, renderFilters() runs in between. fetchPhotos()
 * numbers the request and hands it to the coroutine fetchSteps(), which ends in applyAnswer() or
 * applyFailure(). Both drop a result whose number is no longer m_generation, otherwise update the
 * paging state and let render() choose the view. The photos themselves live in the grid's model,
 * which photos() reads.
 */
#include "pages/photos/photo_history_page.h"
#include "widgets/ui/overlay_host.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/photos/photo_grid.h"
#include "platform/platform.h"
#include "providers/photo_history_provider.h"
#include "state/store.h"
#include "widgets/full_window.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/role_label.h"
#include "widgets/video_preview_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace photohistory {

constexpr int kChipLine = 30; // the height of one line of chips

// A filter row: its icon and label (when given), centred on the first line of chips, then
// what it filters with.
QHBoxLayout* filterRow(QWidget* row, const QString& icon, const QString& label)
{
    // Built on the row, so the row owns the layout; the caller appends its own widgets to the line
    // returned.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 2);
    line->setSpacing(6);
    if (!icon.isEmpty()) {
        auto* picture = new IconView(icon, 16, ColorRole::Text2, row);
        // One chip line high and aligned to the top: if the row grows taller, the icon stays
        // beside the first line.
        picture->setFixedHeight(kChipLine);
        line->addWidget(picture, 0, Qt::AlignTop);
    }
    if (!label.isEmpty()) {
        QLabel* text = roleLabel(label, 13, "text2", row);
        text->setFixedHeight(kChipLine);
        line->addWidget(text, 0, Qt::AlignTop);
    }
    return line;
}

// A chip's icon in the label's colour: secondary text, or the page's background when chosen.
void setChipIcon(QAbstractButton* chip, const QString& name)
{
    QIcon icon;
    // QIcon picks between the two pixmaps by the button's checked state, Off or On. The colours
    // are fixed when the pixmaps are drawn, so paintChipIcons() must run again after a theme
    // change.
    icon.addPixmap(AppIcons::pixmap(name, 14, AppColors::text2(), chip->devicePixelRatioF()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(AppIcons::pixmap(name, 14, AppColors::bg(), chip->devicePixelRatioF()), QIcon::Normal, QIcon::On);
    chip->setIcon(icon);
    chip->setIconSize(QSize(14, 14));
}

// The date chip keeps its close mark inside its right end.
class RangeChip : public ChipButton {
public:
    explicit RangeChip(QWidget* parent) : ChipButton(QString(), parent, ChipStyle::Filled) {}
    void setCloseMark(QWidget* mark) { m_mark = mark; }
    // A chosen range is written in the heavier weight of a chosen chip, which the style's
    // measure (taken in the normal weight) leaves no room for.
    QSize sizeHint() const override
    {
        QSize size = ChipButton::sizeHint();
        QFont heavy = font();
        heavy.setWeight(QFont::DemiBold);
        // Adds the extra width of the heavy text plus 2 pixels. Text measuring 80 normally and 86
        // in DemiBold widens the chip by 8; where the heavy text is not wider, only the 2 are
        // added.
        size.rwidth() += std::max(0, QFontMetrics(heavy).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text())) + 2;
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        ChipButton::resizeEvent(e);
        // Six pixels from the right edge and centred in height: in a chip of 200 by 30, an 18
        // pixel square mark goes to (176, 6).
        if (m_mark)
            m_mark->move(width() - m_mark->width() - 6, (height() - m_mark->height()) / 2);
    }

private:
    // Null until setCloseMark(). The page creates the mark as a child of the chip, which therefore
    // deletes it.
    QWidget* m_mark = nullptr;
};

} // namespace photohistory

using namespace photohistory;

const QList<PhotoHistoryPage::Category>& PhotoHistoryPage::categories()
{
    // The position here is also the chip's index: the constructor, categoryTapped(),
    // renderFilters() and paintChipIcons() all pair chip i with entry i. A new entry needs nothing
    // more than its line.
    static const QList<Category> list = {
        {u"全部", "photo_library", ""},
        {u"维修", "build", "repair"},
        {u"整改通报", "warning", "hazard"},
        {u"点检", "assignment_turned_in", "inspection"},
    };
    return list;
}

// Builds the filter rows from the top down, then the body, and starts loading last: fetchPhotos()
// calls render(), which already needs m_grid, m_body, m_empty and m_refresh.
PhotoHistoryPage::PhotoHistoryPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("photoHistoryPage"));
    const PageHead head = addPageHead(this, QStringLiteral("照片历史"), m_ctx.router, [this] {
        // The pull sits on the grid.
        if (!m_loading && !photos().isEmpty())
            refresh();
    });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("photoRefresh"));

    // Years: this year first, then the five before it.
    auto* yearRow = new QWidget(this);
    QHBoxLayout* yearLine = filterRow(yearRow, QStringLiteral("calendar_today"), QStringLiteral("年份："));
    // Read once, when the page is built. Chip i and m_yearList[i] must stay the same year, as
    // yearTapped() and renderFilters() translate between them; built in 2025, the list runs from
    // 2025 down to 2020.
    const int thisYear = Clock::now().date().year();
    QStringList yearLabels;
    for (int i = 0; i < kYearCount; ++i) {
        m_yearList << thisYear - i;
        yearLabels << QString::number(thisYear - i);
    }
    m_years = new ChipRow(yearLabels, yearRow, ChipOptions{ChipStyle::Filled, true});
    m_years->setObjectName(QStringLiteral("photoYears"));
    for (int i = 0; i < kYearCount; ++i)
        m_years->chip(i)->setAccessibleName(QStringLiteral("%1年").arg(m_yearList[i]));
    yearLine->addWidget(m_years, 1);
    head.column->addWidget(yearRow);

    auto* dateRow = new QWidget(this);
    QHBoxLayout* dateLine = filterRow(dateRow, QString(), QString());
    auto* rangeChip = new RangeChip(dateRow);
    m_rangeChip = rangeChip;
    m_rangeChip->setObjectName(QStringLiteral("photoRangeChip"));
    // Qt ignores setChecked(false) on the checked button of an exclusive group, and
    // renderFilters() has to uncheck this chip when the range is cleared.
    m_rangeChip->setAutoExclusive(false);
    // A button of its own inside the chip: a click on it reaches clearRange() and does not also
    // open the picker.
    m_rangeClear = new IconButton(QStringLiteral("close"), ColorRole::Bg, QStringLiteral("清除日期范围"), 18, m_rangeChip);
    m_rangeClear->setObjectName(QStringLiteral("photoRangeClear"));
    rangeChip->setCloseMark(m_rangeClear);
    dateLine->addWidget(m_rangeChip, 0, Qt::AlignLeft);
    dateLine->addStretch(1);
    head.column->addWidget(dateRow);
    connect(m_rangeChip, &QAbstractButton::clicked, this, [this] {
        // Qt has flipped a checkable button by the time clicked arrives. Without setting it back,
        // a cancelled picker would leave the chip showing the wrong state.
        m_rangeChip->setChecked(m_range.has_value()); // a tap opens the picker, it does not toggle
        spawn(this, pickRangeSteps(this));
    });
    connect(m_rangeClear, &QAbstractButton::clicked, this, &PhotoHistoryPage::clearRange);

    auto* categoryRow = new QWidget(this);
    QHBoxLayout* categoryLine = filterRow(categoryRow, QStringLiteral("filter_list"), QString());
    QStringList categoryLabels;
    for (const Category& c : categories())
        categoryLabels << QString::fromUtf16(c.label);
    m_categories = new ChipRow(categoryLabels, categoryRow, ChipOptions{ChipStyle::Filled});
    m_categories->setObjectName(QStringLiteral("photoCategories"));
    categoryLine->addWidget(m_categories, 1);
    head.column->addWidget(categoryRow);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    head.column->addSpacing(6);
    head.column->addWidget(divider);

    m_loader = new PhotoImageLoader(m_ctx.store ? &m_ctx.store->appContext().media() : nullptr, this);
    m_content = new QStackedWidget;
    m_empty = new EmptyState(QString(), QStringLiteral("photo_library"), m_content);
    m_empty->setObjectName(QStringLiteral("photoEmpty"));
    m_empty->setHint(QStringLiteral("试试切换筛选条件"));
    m_grid = new PhotoGridView(m_loader, m_content);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_grid);
    m_body = new AsyncView(m_content, this);
    m_body->setObjectName(QStringLiteral("photoBody"));
    m_body->retryButton()->setObjectName(QStringLiteral("photoRetry"));
    head.column->addWidget(m_body, 1);

    connect(m_years, &ChipRow::currentChanged, this, &PhotoHistoryPage::yearTapped);
    connect(m_categories, &ChipRow::currentChanged, this, &PhotoHistoryPage::categoryTapped);
    connect(m_body, &AsyncView::retryRequested, this, &PhotoHistoryPage::refresh);
    connect(m_grid, &PhotoGridView::tapped, this, [this](int row) { openViewer(row); });
    // Coming to rest near the end asks for a page only if the last one was full, none is under way
    // and the photos held match the filters.
    connect(m_grid, &PhotoGridView::reachedEnd, this, [this] {
        if (m_hasMore && !m_loadingMore && !m_stale)
            fetchPhotos(false);
    });

    paintChipIcons();
    renderFilters();
    // The first page loads as a further page would, under the first load's progress.
    fetchPhotos(false);
}

PhotoHistoryPage::~PhotoHistoryPage() = default;

const QList<PhotoItem>& PhotoHistoryPage::photos() const
{
    // The page keeps no list of its own. This refers to the model's list, which the next answer
    // changes, so do not hold the reference across a co_await.
    return m_grid->photoModel()->items();
}

void PhotoHistoryPage::fetchPhotos(bool refresh)
{
    // A refresh may start at any time, even over a running request. Paging goes back to the start
    // at once, before the answer is known.
    if (refresh) {
        m_nextPage = 1;
        m_hasMore = true;
    } else if (m_loadingMore || m_stale) {
        // One further page at a time, and none after a failed refresh, since its photos would be
        // added to those of other filters.
        return;
    }
    // Makes every earlier request outdated. If page 2 is under way as number 4 and a year is
    // tapped, the refresh becomes number 5, and the late answer of number 4 is dropped instead of
    // being appended to the new photos.
    const int generation = ++m_generation;
    if (refresh) {
        m_loading = true;
        m_error.reset();
    } else {
        // On the very first load m_loading is still true from its initialiser, so render() shows
        // the loading view and not the grid's progress row.
        m_loadingMore = true;
    }
    const int page = refresh ? 1 : m_nextPage;
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The filters are copied now, so later taps do not alter a request under way. A chosen year
    // travels as its date range; m_year itself is not sent.
    const QString start = m_range ? m_range->start.toString(format) : QString();
    const QString end = m_range ? m_range->end.toString(format) : QString();
    render();
    if (!m_ctx.store)
        return;
    spawn(this, fetchSteps(this, m_ctx.store->read(photoHistoryServiceProvider), generation, refresh, page, start, end,
                           m_category));
}

QCoro::Task<> PhotoHistoryPage::fetchSteps(QPointer<PhotoHistoryPage> self, PhotoHistoryService service,
                                           int generation, bool refresh, int page, QString start, QString end,
                                           QString category)
{
    // Static and with its arguments by value, because the page can be deleted while the coroutine
    // waits. The outcome is kept in locals until self has been checked, for success and failure
    // alike.
    std::optional<PhotoHistoryAnswer> answer;
    QString failure;
    try {
        answer = co_await service.getHistory(page, start, end, category);
    } catch (...) {
        // The exception is current only inside the handler, so its text is taken here.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (answer)
        self->applyAnswer(generation, refresh, page, *answer);
    else
        self->applyFailure(generation, refresh, failure);
}

void PhotoHistoryPage::applyAnswer(int generation, bool refresh, int requestedPage, const PhotoHistoryAnswer& answer)
{
    // Checked before anything is touched: the loading flags now belong to the newer request.
    if (generation != m_generation)
        return;
    PhotoGridModel* model = m_grid->photoModel();
    // The progress row sits at index m_items.size(), directly after the photos, so it goes before
    // the list changes.
    model->setLoadingMore(false);
    if (refresh)
        model->setItems(answer.items);
    else
        model->appendItems(answer.items);
    // The page number in the answer wins over the one asked for: an answer naming page 3, or
    // naming none when 3 was requested, makes 4 the next.
    m_nextPage = int(answer.page.value_or(requestedPage)) + 1;
    // A full page means there may be more. With 50 a page and exactly 100 photos, page 3 is still
    // asked for, comes back empty and ends the paging.
    m_hasMore = answer.items.size() >= PhotoHistoryService::kPageSize;
    m_loading = false;
    m_loadingMore = false;
    m_error.reset();
    // Only a refresh replaces the photos, so only a refresh can make them match the filters again.
    if (refresh)
        m_stale = false;
    render();
}

void PhotoHistoryPage::applyFailure(int generation, bool refresh, const QString& message)
{
    if (generation != m_generation)
        return;
    // m_nextPage and m_hasMore stay as they are, so after a failed further page the next stop near
    // the end asks for the same page again.
    m_loading = false;
    m_loadingMore = false;
    m_error = message;
    if (refresh)
        m_stale = true;
    render();
    // Without photos the error view says it; over the old photos a snack must.
    if (refresh && !photos().isEmpty()) {
        SnackBarOptions options;
        options.actionText = QStringLiteral("重试");
        // The guarded pointer covers the page being gone by the time the action runs.
        options.onAction = [self = QPointer<PhotoHistoryPage>(this)] {
            if (self)
                self->refresh();
        };
        showSnackBar(this, message, options);
    }
}

void PhotoHistoryPage::yearTapped(int index)
{
    if (index < 0 || index >= m_yearList.size())
        return;
    // Tapping the chosen year again removes the filter. Otherwise the year becomes a range: 2024
    // gives 2024-01-01 to 2024-12-31, which the date chip then shows as well.
    const int year = m_yearList[index];
    if (m_year == year) {
        m_year.reset();
        m_range.reset();
    } else {
        m_year = year;
        m_range = DateRange{QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    renderFilters();
    refresh();
}

void PhotoHistoryPage::categoryTapped(int index)
{
    if (index < 0 || index >= categories().size())
        return;
    // Tapping the category already in use starts no new request.
    const QString key = QString::fromLatin1(categories()[index].key);
    if (key == m_category)
        return;
    m_category = key;
    refresh();
}

void PhotoHistoryPage::clearRange()
{
    // A chosen year is only a way to set the range, so both go together; otherwise its chip would
    // stay lit without a filter behind it.
    m_range.reset();
    m_year.reset();
    renderFilters();
    refresh();
}

QCoro::Task<> PhotoHistoryPage::pickRangeSteps(QPointer<PhotoHistoryPage> self)
{
    // The picker reaches back as far as the year chips do: in 2025 it starts at 2020-01-01. Today
    // is the last day.
    const QDate today = Clock::now().date();
    DateRangePickerOptions options(QDate(today.year() - 5, 1, 1), today);
    options.initial = self->m_range;
    options.color = ColorRole::Gold;
    // The page may have gone while the picker was open. Cancelling, or picking the range already
    // set, changes nothing; a year chip that stands for that same range stays chosen.
    const std::optional<DateRange> picked = co_await showDateRangePicker(self, options);
    if (!self || !picked || picked == self->m_range)
        co_return;
    self->m_range = picked;
    // A range picked by hand replaces the year, so no year chip may stay lit.
    self->m_year.reset();
    self->renderFilters();
    self->refresh();
}

void PhotoHistoryPage::renderFilters()
{
    // An index of -1 stands for no year chosen.
    const int yearIndex = m_year ? int(m_yearList.indexOf(*m_year)) : -1;
    m_years->setCurrentIndex(yearIndex);
    const bool ranged = m_range.has_value();
    const QString text = ranged ? m_range->text() : QStringLiteral("点击选择日期范围（可选）");
    m_rangeChip->setText(text);
    m_rangeChip->setChecked(ranged);
    m_rangeChip->setAccessibleName(ranged ? QStringLiteral("日期范围：%1 至 %2")
                                                .arg(m_range->start.toString(QStringLiteral("yyyy-MM-dd")),
                                                     m_range->end.toString(QStringLiteral("yyyy-MM-dd")))
                                          : text);
    // Room at the right end for the close mark.
    m_rangeChip->setStyleSheet(ranged ? QStringLiteral("QPushButton { padding-right: 28px; }") : QString());
    m_rangeClear->setVisible(ranged);
    for (int i = 0; i < categories().size(); ++i)
        if (QString::fromLatin1(categories()[i].key) == m_category)
            m_categories->setCurrentIndex(i);
}

void PhotoHistoryPage::render()
{
    // Both flags can be set at once, on the first load or when a refresh overtakes a further page;
    // the loading view then takes the place of the progress row.
    m_grid->photoModel()->setLoadingMore(m_loadingMore && !m_loading);
    const bool any = !photos().isEmpty();
    // The order decides: loading hides everything else, an error takes the whole body only when
    // there are no photos, and photos kept from before a failed refresh stay on view.
    if (m_loading) {
        m_body->showLoading();
    } else if (!any && m_error) {
        m_body->showError(*m_error);
    } else if (!any) {
        QString label = QStringLiteral("全部");
        // Names the chosen category in the message: the key "repair" gives "暂无维修照片".
        for (const Category& c : categories())
            if (QString::fromLatin1(c.key) == m_category)
                label = QString::fromUtf16(c.label);
        m_empty->setText(QStringLiteral("暂无") + label + QStringLiteral("照片"));
        m_content->setCurrentWidget(m_empty);
        m_body->showData();
    } else {
        m_content->setCurrentWidget(m_grid);
        m_body->showData();
    }
    // The same condition under which the refresh callback set up in the constructor acts.
    m_refresh->setVisible(!m_loading && any);
}

void PhotoHistoryPage::paintChipIcons()
{
    setChipIcon(m_rangeChip, QStringLiteral("date_range"));
    for (int i = 0; i < categories().size(); ++i)
        setChipIcon(m_categories->chip(i), QString::fromLatin1(categories()[i].icon));
}

void PhotoHistoryPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The chip icons are finished pixmaps and do not follow the palette by themselves.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintChipIcons();
}

OverlayEntry* PhotoHistoryPage::openViewer(int index)
{
    const QList<PhotoItem>& items = photos();
    // The upper bound also turns away the progress row, whose index equals the number of photos.
    if (index < 0 || index >= items.size() || !m_ctx.store)
        return nullptr;
    AppContext& app = m_ctx.store->appContext();
    const PhotoItem& tapped = items[index];
    if (tapped.isVideo()) {
        Platform* platform = app.platform();
        return showFullWindow(this, new VideoPreviewPage(ApiConfig::fileUrl(tapped.url),
                                                         platform ? platform->urlLauncher : nullptr));
    }
    QStringList urls;
    QStringList captions;
    int start = 0;
    // Videos are left out of the viewer, so grid index and viewer index differ. With a photo, a
    // video and a photo, tapping index 2 finds one address gathered so far and gives a start of 1.
    // Addresses and captions grow together and stay paired by position.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].isVideo())
            continue;
        if (i == index)
            start = int(urls.size());
        urls << ApiConfig::fileUrl(items[i].url);
        captions << items[i].detailCaption();
    }
    return showFullWindow(this, new PhotoViewer(urls, start, captions, app.photoSaver().get(), &app.media()));
}

#include "moc_photo_history_page.cpp"
