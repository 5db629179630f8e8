/*
 * Runs a two-tab page for reporting a matter to the dispatch office and following one's own
 * reports. The form's state is in m_category, m_photos and the input widgets, and the render
 * functions bring the screen in line after a change. Submitting passes through FormSubmit to
 * send(), which builds a draft, awaits the create action and, on success, empties the inputs and
 * opens the second tab. That tab starts watching its provider when first shown, and its cards open
 * a dialog that fetches the record. Picked photos and retried uploads both arrive through
 * addPhotos().
 */
#include "pages/dispatch/dispatch_report_page.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/dispatch_provider.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/failed_uploads.h"
#include "widgets/list_query_view.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/status_badge.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/tap_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>


namespace {

// The paint code depends on this height: the icon takes 12 to 38, the label 42 to 62, which leaves
// 10 px below.
constexpr int kReportTileHeight = 72;

// A category tile of the form: the icon over the label, drawn in the category's colour when
// chosen. Reads as a radio button of the category group.
class DispatchCategoryTile : public ChipButton {
public:
    DispatchCategoryTile(const DispatchCategory& category, QWidget* parent)
        : ChipButton(category.label, parent), m_color(category.color), m_icon(category.icon)
    {
        // This name is the tile's key: tile() and renderCategory() find a category by comparing it
        // with "tile_" plus the code.
        setObjectName(QStringLiteral("tile_") + category.code);
        // Drawn here entirely: the chips' stylesheet would size and letter it as a chip.
        setProperty("chip", QVariant());
        // Exclusive among the buttons of the same parent, so checking one tile unchecks the
        // previous one.
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(kReportTileHeight);
    }

    // Returns the current width instead of one measured from the text, since layoutTiles() fixes
    // the width from the page's size.
    QSize sizeHint() const override { return {width(), kReportTileHeight}; }
    QSize minimumSizeHint() const override { return {60, kReportTileHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QColor color = on ? m_color.resolve() : AppColors::text2();
        // Keyboard focus shows only as a thicker border, 2 px instead of 1.
        const qreal edge = hasFocus() ? 2 : 1;
        p.setPen(QPen(on ? m_color.resolve() : AppColors::border(), edge));
        p.setBrush(on ? m_color.withOpacity(0.15).resolve() : AppColors::surface());
        // The pen is centred on the outline, so the rectangle shrinks by half its width; with
        // focus that is 1 px a side, and the stroke is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 10, 10);
        // Centred across: in a tile 100 px wide the icon starts at 37.
        AppIcons::paint(p, QRectF((width() - 26) / 2.0, 12, 26, 26), m_icon, color);
        p.setFont(appFont(13, on ? QFont::DemiBold : QFont::Normal));
        p.setPen(color);
        p.drawText(QRectF(4, 42, width() - 8, 20), Qt::AlignCenter,
                   QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width() - 8));
    }

private:
    PaletteColor m_color;
    QString m_icon;
};

// One of the page's two tabs: its label gold over a gold line when shown, text2 otherwise.
class DispatchTabButton : public ChipButton {
public:
    DispatchTabButton(const QString& label, QWidget* parent) : ChipButton(label, parent)
    {
        setProperty("chip", QVariant()); // drawn here entirely
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(44);
    }

    // Measured with one font for both states, so choosing a tab does not change its width; the
    // extra 32 px leave 16 on either side of the text.
    QSize sizeHint() const override { return {QFontMetrics(appFont(14)).horizontalAdvance(text()) + 32, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool on = isChecked();
        if (hasFocus())
            p.fillRect(rect(), PaletteColor(ColorRole::Gold, 0.08).resolve());
        p.setFont(appFont(14, on ? QFont::DemiBold : QFont::Normal));
        p.setPen(on ? AppColors::gold() : AppColors::text2());
        p.drawText(rect(), Qt::AlignCenter, text());
        // Drawn in both states: the tabs stand without a gap, so the grey and gold pieces join
        // into one line under the strip.
        p.fillRect(QRect(0, height() - 2, width(), 2), on ? AppColors::gold() : AppColors::border());
    }
};

// A field's caption above it; the field's accessible name is the caption without its "*".
QWidget* dispatchReportField(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QLabel* label = roleLabel(caption, 13, "text2", box);
    label->setBuddy(field);
    col->addWidget(label);
    // buildForm() creates the fields without a parent; here the box takes ownership of them.
    field->setParent(box);
    QString name = caption;
    // "标题（一句话说清什么事）*" is announced without its star, which is a visual mark only.
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    field->setAccessibleName(name.trimmed());
    // Filled with the surface rather than the inputs' usual fill.
    field->setProperty("bg", AppPalette::roleName(ColorRole::Surface));
    col->addWidget(field);
    return box;
}

// One of my matters: its category, title and time, and its status at the right.
class DispatchMineCard : public TapCard {
public:
    DispatchMineCard(const DispatchReport& report, std::function<void()> open, QWidget* parent)
        : TapCard(Style{.padding = 12}, std::move(open), parent)
    {
        setObjectName(QStringLiteral("mineCard_%1").arg(report.id));
        const QString status = DispatchReport::statusLabel(report.status);
        // The status is otherwise carried by a dot and painted text, so it is joined to the title
        // for screen readers.
        setAccessibleName(report.title + QLatin1Char(' ') + status);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* left = new QVBoxLayout;
        left->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(dispatchCategoryChip(report.category, 10, this));
        auto* title = new ElidedLabel(report.title, 1, this);
        title->setObjectName(QStringLiteral("mineTitle"));
        title->setFont(appFont(14, QFont::DemiBold));
        title->setProperty("fg", AppPalette::roleName(ColorRole::Text));
        // The stretch gives the title the width left beside the chip, and a longer one is elided
        // instead of pushing the status away.
        top->addWidget(title, 1);
        left->addLayout(top);
        left->addWidget(roleLabel(TimeFmt::relative(report.createdAt), 11, "text2", this));
        row->addLayout(left, 1);
        auto* dot = new IconView(QStringLiteral("circle"), 8, dispatchStatusColor(report.status), this);
        row->addWidget(dot);
        auto* statusText = new PaintedText(status, 12, dispatchStatusColor(report.status), QFont::DemiBold, this);
        statusText->setObjectName(QStringLiteral("mineStatus"));
        row->addWidget(statusText);
        body()->addLayout(row);
    }
};

} // namespace

// ---- my matter's dialog ------------------------------------------------------------------------

DispatchMineDialog::DispatchMineDialog(Store& store, DispatchReport card, QWidget* parent)
    : DispatchDetailDialog(store, std::move(card), parent)
{
    setObjectName(QStringLiteral("mineDetailDialog"));
    // Uses shown(), because `card` was moved into the base class.
    auto* heading = new ElidedLabel(shown().title, 2, panel());
    heading->setObjectName(QStringLiteral("detailTitle"));
    heading->setFont(appFont(18, QFont::DemiBold));
    heading->setProperty("fg", AppPalette::roleName(ColorRole::Text));
    setHeading(heading);
    addCloseButton();
    // Comes last: the first drawing also sets the tab order over the whole panel, and the close
    // button has to be there to be included.
    start();
}

void DispatchMineDialog::renderRecord(QVBoxLayout* column)
{
    // The column's parent is the box built for this drawing. Giving the widgets to it means that
    // they go away together with it at the next redraw.
    QWidget* box = column->parentWidget();
    const DispatchReport& r = shown();
    auto* kind = new PaintedText(DispatchReport::categoryLabel(r.category) + QStringLiteral(" · ")
                                     + DispatchReport::statusLabel(r.status),
                                 12, dispatchCategoryColor(r.category), QFont::DemiBold, box);
    kind->setObjectName(QStringLiteral("detailKind"));
    column->addWidget(kind);
    addSpinnerIfWaiting(column, box);
    addDescription(column, box);
    addAssignee(column, 12, box);
    addDispatchProgress(column, r.progress, QStringLiteral("调度科尚未开始处理"), box);
}

// ---- the page -------------------------------------------------------------------------------

DispatchReportPage::DispatchReportPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return retryUpload(std::move(item)); });
    // Failed uploads share the photo row, so a change among them redraws the whole row.
    // renderPhotos() needs the widgets made by buildForm(), so this signal must not fire before
    // then.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    setObjectName(QStringLiteral("dispatchReportPage"));
    // Refreshing invalidates the provider and leaves the drawing to the watch set up in showTab().
    PageHead head = addPageHead(this, QStringLiteral("调度上报"), ctx.router,
                                [this] { m_store.invalidate(myDispatchReportsProvider); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("refreshButton"));

    // The two tabs: the form and my matters; the shown tab's label is gold and underlined.
    auto* tabStrip = new QWidget(this);
    tabStrip->setObjectName(QStringLiteral("dispatchReportTabs"));
    auto* tabRow = new QHBoxLayout(tabStrip);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    const QString tabNames[] = {QStringLiteral("tab_form"), QStringLiteral("tab_mine")};
    const QString tabLabels[] = {QStringLiteral("上报"), QStringLiteral("我的上报")};
    for (int i = 0; i < 2; ++i) {
        auto* tab = new DispatchTabButton(tabLabels[i], tabStrip);
        tab->setObjectName(tabNames[i]);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { showTab(i); });
        tabRow->addWidget(tab, 1);
        m_tabs << tab;
    }
    head.column->addWidget(tabStrip);

    // A page's index here must equal its tab's index, form 0 and list 1, because showTab() uses
    // one number for both.
    m_pages = new QStackedLayout;
    head.column->addLayout(m_pages, 1);
    auto* form = new QWidget(this);
    buildForm(form);
    m_pages->addWidget(form);
    auto* mine = new QWidget(this);
    buildMine(mine);
    m_pages->addWidget(mine);

    // These give the form its first look from the initial state, including the submit button's
    // text, which buildForm() leaves unset. They must follow buildForm(), which creates the
    // widgets they touch.
    renderCategory();
    renderPhotos();
    renderSubmit();
    // Starting on the form hides the refresh button and leaves the list unrequested until its tab
    // is opened.
    showTab(0);
}

DispatchReportPage::~DispatchReportPage() = default;

// Null when no tile carries this code.
ChipButton* DispatchReportPage::tile(const QString& category) const
{
    for (ChipButton* t : m_tiles)
        if (t->objectName() == QStringLiteral("tile_") + category)
            return t;
    return nullptr;
}

void DispatchReportPage::buildForm(QWidget* form)
{
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn content = pageScrollColumn(QStringLiteral("formScroll"), 12, QMargins(16, 12, 16, 24));
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QVBoxLayout* col = content.column;
    // The widget inside the scroll area, which is the parent of the form's sections.
    QWidget* body = col->parentWidget();
    outer->addWidget(content.scroll);

    // 1. The categories, three to a row.
    auto* tiles = new QWidget(body);
    tiles->setObjectName(QStringLiteral("categoryTiles"));
    m_tileGrid = new QGridLayout(tiles);
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setHorizontalSpacing(8);
    m_tileGrid->setVerticalSpacing(8);
    // Without an alignment the grid would spread over the full width and the fixed-width tiles
    // would drift apart.
    m_tileGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QList<DispatchCategory>& categories = dispatchCategories();
    for (int i = 0; i < categories.size(); ++i) {
        auto* tile = new DispatchCategoryTile(categories[i], tiles);
        // The handler keeps its own copy of the code, as it runs long after this loop.
        const QString code = categories[i].code;
        connect(tile, &QAbstractButton::clicked, this, [this, code] { selectCategory(code); });
        // Filled row by row: index 4 lands in row 1, column 1.
        m_tileGrid->addWidget(tile, i / 3, i % 3);
        m_tiles << tile;
    }
    col->addWidget(tiles);

    // 2. The emergency banner.
    m_banner = new NoticeBox(QStringLiteral("warning"), QStringLiteral("应急事项请确保电话已同步联系调度科"),
                             ColorRole::Danger, ColorRole::Danger, body);
    m_banner->setObjectName(QStringLiteral("emergencyBanner"));
    col->addWidget(m_banner);

    // 3. The fields.
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("titleField"));
    col->addWidget(dispatchReportField(QStringLiteral("标题（一句话说清什么事）*"), m_title, body));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    // Tab moves on to the next field instead of typing a tab character, which would trap keyboard
    // users here.
    m_description->setTabChangesFocus(true);
    // Three lines of the field's font plus 24 px: a line spacing of 18 gives 78.
    m_description->setFixedHeight(3 * QFontMetrics(m_description->font()).lineSpacing() + 24);
    col->addWidget(dispatchReportField(QStringLiteral("详细描述"), m_description, body));
    m_location = new QLineEdit;
    m_location->setObjectName(QStringLiteral("locationField"));
    col->addWidget(dispatchReportField(QStringLiteral("地点（选填）"), m_location, body));

    // 4. The photos.
    m_photoCaption = roleLabel(QString(), 13, "text2", body);
    m_photoCaption->setObjectName(QStringLiteral("photoCaption"));
    col->addWidget(m_photoCaption);
    m_photoRow = new QWidget(body);
    m_photoRow->setObjectName(QStringLiteral("photoRow"));
    m_photoFlow = new FlowLayout(m_photoRow, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    auto* add = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_photoRow);
    add->setObjectName(QStringLiteral("galleryButton"));
    // Both ways in lead to pickPhotos(); the flag chooses between the picker's openGallery() and
    // openPhotos().
    new UploadSource(add, [this] { return pickPhotos(true); }, [this] { return pickPhotos(false); });
    // Kept because renderPhotos() adds this same tile to the row again after each refill.
    m_addPhoto = add;
    col->addWidget(m_photoRow);

    // 5. Anonymity, for tip-offs and sensitive information only.
    m_anonymityRow = new QWidget(body);
    m_anonymityRow->setObjectName(QStringLiteral("anonymityRow"));
    auto* anonRow = new QHBoxLayout(m_anonymityRow);
    anonRow->setContentsMargins(0, 0, 0, 0);
    anonRow->setSpacing(8);
    anonRow->addWidget(new IconView(QStringLiteral("visibility_off"), 18, ColorRole::Text2, m_anonymityRow));
    const QString anonText = QStringLiteral("匿名上报（姓名显示为\"匿名\"）");
    QLabel* anonLabel = roleLabel(anonText, 13, "text", m_anonymityRow);
    anonRow->addWidget(anonLabel, 1);
    m_anonymous = new QCheckBox(m_anonymityRow);
    m_anonymous->setObjectName(QStringLiteral("anonymitySwitch"));
    m_anonymous->setProperty("switch", true);
    m_anonymous->setAccessibleName(anonText);
    anonLabel->setBuddy(m_anonymous);
    anonRow->addWidget(m_anonymous);
    col->addWidget(m_anonymityRow);

    // 6. Submit.
    m_submit = new QPushButton(body);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setMinimumHeight(46);
    m_submit->setCursor(Qt::PointingHandCursor);
    // The button and the public submit() share this object, so both reach send() by the same path.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);
}

void DispatchReportPage::buildMine(QWidget* mine)
{
    auto* outer = new QVBoxLayout(mine);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* stack = new QStackedLayout(content);
    const ScrollColumn list = pageScrollColumn(QStringLiteral("mineScroll"), 4, QMargins(12, 8, 12, 16));
    m_mineColumn = list.column;
    m_mineList = m_mineColumn->parentWidget();
    m_mineList->setObjectName(QStringLiteral("mineList"));
    // This stretch keeps the cards at the top and must stay the column's last item: showMine()
    // clears everything except it and inserts in front of it.
    m_mineColumn->addStretch(1);
    stack->addWidget(list.scroll);
    auto* empty = new EmptyState(QStringLiteral("还没有上报过"), QStringLiteral("outbox"), content);
    empty->setObjectName(QStringLiteral("mineEmpty"));
    stack->addWidget(empty);
    // Loading and failure belong to this view; the stack inside it only chooses between the cards
    // and the empty notice once there is data.
    m_mineView = new AsyncView(content, mine);
    m_mineView->setObjectName(QStringLiteral("mineView"));
    outer->addWidget(m_mineView);
    m_mineQuery = std::make_shared<ListQueryView<DispatchReport>>(
        m_mineView, [](const QString& message) { return errorText(message); },
        [this, stack](const QList<DispatchReport>& reports) {
            // An empty list turns to the notice at index 1. showMine() still runs then, so that
            // cards from an earlier answer are removed.
            stack->setCurrentIndex(reports.isEmpty() ? 1 : 0);
            showMine(reports);
        },
        false);
}

int DispatchReportPage::currentTab() const
{
    return m_pages->currentIndex();
}

void DispatchReportPage::showTab(int index)
{
    // Set from the index, not left to the click, because send() also changes tabs. Qt ignores
    // unchecking the current button of an exclusive set, but checking the new one clears it, so
    // the loop's order does not matter.
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(i == index);
    m_pages->setCurrentIndex(index);
    // Refreshing concerns the list alone, so the button is hidden on the form.
    m_refresh->setVisible(index == 1);
    if (index == 1 && !m_mineWatched) {
        // My matters are watched from their first showing on.
        m_mineWatched = true;
        // The value returned now is drawn right below; the callback redraws the list on later
        // changes.
        const auto& q = m_store.watch(myDispatchReportsProvider, this,
                                      [this] { m_mineQuery->render(m_store.read(myDispatchReportsProvider)); });
        m_mineQuery->render(q);
    }
    orderTabByLayout(this);
}

void DispatchReportPage::selectCategory(const QString& code)
{
    m_category = code;
    renderCategory();
}

void DispatchReportPage::renderCategory()
{
    // The checks follow m_category, so the tiles also come out right when the category was set by
    // code and not by a click.
    for (ChipButton* t : m_tiles)
        t->setChecked(t->objectName() == QStringLiteral("tile_") + m_category);
    m_banner->setVisible(m_category == u"emergency");
    // The switch keeps its value while hidden; it is sent only for these categories.
    m_anonymityRow->setVisible(dispatchCanBeAnonymous(m_category));
}

void DispatchReportPage::addPhotos(const QStringList& paths)
{
    // The strings are kept as they come and go unchanged into the draft in send().
    m_photos << paths;
    renderPhotos();
}

void DispatchReportPage::renderPhotos()
{
    m_photoCaption->setText(QStringLiteral("拍照/相册（最多6张，已选%1张）").arg(m_photos.size()));
    // The helper gets the list itself and this redraw as a callback, so that a change made from a
    // tile shows in the caption and the row alike.
    fillPhotoTiles(m_photoRow, m_photoFlow, mediaServicesOf(m_store.appContext()), &m_photos, [this] { renderPhotos(); });
    m_failedUploads->placeTiles(m_photoRow, m_photoFlow);
    // Goes in after the photos and the failed uploads, which keeps the add tile at the end of the
    // row.
    m_photoFlow->addWidget(m_addPhoto);
    // Counts the photos in m_photos alone; failed uploads waiting for a retry take no place in the
    // limit.
    m_addPhoto->setVisible(m_photos.size() < kMaxPhotos);
    m_photoRow->updateGeometry();
    orderTabByLayout(this);
}

void DispatchReportPage::renderSubmit()
{
    m_submit->setEnabled(!m_submitting);
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交给生产调度科"));
    m_submit->setAccessibleName(m_submit->text());
}

QCoro::Task<void> DispatchReportPage::pickPhotos(bool sheet)
{
    // Out of the text fields, onto the tile that opened the gallery, where the picker leaves it.
    if (m_addPhoto->isVisible())
        m_addPhoto->setFocus(Qt::OtherFocusReason);
    // Picking can outlast the page, so the picker's callbacks hold this guarded pointer and drop
    // their results once the page is gone.
    QPointer<DispatchReportPage> self(this);
    AppContext& app = m_store.appContext();
    Platform* platform = app.platform();
    // The picker lives in the coroutine's frame and so stays alive across the awaits below. A
    // missing platform gives it a null file picker.
    MediaPicker picker(this, MediaPickerEnv{&app, platform ? platform->filePicker : nullptr},
                       [self](QStringList photos, QStringList) {
                           if (self)
                               self->addPhotos(photos);
                       },
                       int(m_photos.size()), kMaxPhotos, true);
    // The bytes are kept with the name, so a retry can upload them again without the user picking
    // the photo a second time.
    picker.setOnFailed([self](QByteArray bytes, QString name, bool) {
        if (self)
            self->m_failedUploads->add(FailedUpload{std::move(bytes), std::move(name)});
    });
    // Nothing of the page is used after either await, so no check of `self` follows.
    if (sheet)
        co_await picker.openGallery();
    else
        co_await picker.openPhotos();
}

// Takes the item by value: its bytes must outlive the await and are moved back into the failed
// list if the upload fails again.
QCoro::Task<void> DispatchReportPage::retryUpload(FailedUpload item)
{
    QPointer<DispatchReportPage> self(this);
    QString reference;
    QString failure;
    try {
        reference = co_await m_store.appContext().uploads().uploadImage(item.bytes, item.name);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // The reference is still empty when the upload threw, so this one test covers an exception and
    // an empty answer.
    if (reference.isEmpty()) {
        showSnackBar(this, QStringLiteral("上传失败: ") + failure);
        // Goes back among the failed uploads, where it can be retried or dropped again.
        m_failedUploads->add(std::move(item));
        co_return;
    }
    addPhotos({reference});
}

QCoro::Task<void> DispatchReportPage::submit()
{
    // Not a coroutine itself: it hands on FormSubmit's task, and the caller awaits that.
    return m_formSubmit->submit();
}

QCoro::Task<void> DispatchReportPage::send()
{
    // A second call while one is running ends here, so one filled form cannot be sent twice at
    // once.
    if (m_submitting)
        co_return;
    const QString title = m_title->text().trimmed();
    // Checked after trimming, so a title of spaces counts as missing; nothing has been locked yet
    // and the form stays usable.
    if (title.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写标题（一句话说清什么事）"));
        co_return;
    }
    // Set before the first await, since other events can run from there on and must already find
    // the form busy.
    m_submitting = true;
    renderSubmit();

    // The inputs are copied now; what is typed while the request runs does not alter what is sent.
    DispatchReportDraft draft;
    draft.category = m_category;
    draft.title = title;
    draft.description = m_description->toPlainText().trimmed();
    draft.photos = m_photos;
    draft.location = m_location->text().trimmed();
    // A switch turned on and then hidden by a change of category is still checked, but the first
    // condition makes the draft non-anonymous.
    draft.isAnonymous = dispatchCanBeAnonymous(m_category) && m_anonymous->isChecked();

    QPointer<DispatchReportPage> self(this);
    DispatchActions actions = m_store.read(dispatchActionsProvider);
    // Success has its own flag because an error's text might be empty and could not tell the two
    // outcomes apart.
    bool sent = false;
    QString failure;
    try {
        co_await actions.create(draft);
        sent = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // Leaving the page does not undo the request; only the messages and the clearing are skipped.
    if (!self)
        co_return;
    // Unlocked on both outcomes. After a failure the inputs keep their contents, so the user can
    // submit again without retyping.
    m_submitting = false;
    renderSubmit();
    if (!sent) {
        showSnackBar(this, failure);
        co_return;
    }
    showSnackBar(this, QStringLiteral("已送达生产调度科，可在\"我的上报\"查看处理进度"), SnackBarOptions{.durationMs = 4000});
    // Cleared only after the server has accepted the report; the chosen category stays for the
    // next one.
    m_title->clear();
    m_description->clear();
    m_location->clear();
    m_photos.clear();
    // Reset so that the next report does not go out anonymous because of this one.
    m_anonymous->setChecked(false);
    // Clearing m_photos changes no widget by itself; this removes the tiles and sets the caption's
    // count back to 0.
    renderPhotos();
    showTab(1);
}

void DispatchReportPage::showMine(const QList<DispatchReport>& reports)
{
    // The one item left is the trailing stretch: with three cards the count is 4, and three are
    // taken.
    while (m_mineColumn->count() > 1) {
        QLayoutItem* item = m_mineColumn->takeAt(0);
        // Deleting a layout item does not delete its widget, so the card is discarded separately.
        if (QWidget* w = item->widget())
            discardWidget(w, this);
        delete item;
    }
    for (int i = 0; i < reports.size(); ++i) {
        // A copy, because the card's handler may run long after the list passed in is gone.
        const DispatchReport report = reports[i];
        auto* card = new DispatchMineCard(report, [this, report] { openMine(report); }, m_mineList);
        // Inserting at i keeps the list's order and pushes the stretch further down.
        m_mineColumn->insertWidget(i, card);
    }
    orderTabByLayout(this);
}

void DispatchReportPage::openMine(const DispatchReport& report)
{
    // The dialog's constructor already starts the detail request, so reading begins before the
    // overlay is shown. The card's copy gives it something to display meanwhile.
    auto* dialog = new DispatchMineDialog(m_store, report);
    spawn(this, showOverlay(this, dialog));
}

void DispatchReportPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Tile widths are fixed, so they have to be computed again whenever the page's width changes.
    layoutTiles();
}

void DispatchReportPage::layoutTiles()
{
    // Of the 52 px, 32 are the form's side margins and 16 the two gaps, which leaves 4 spare. A
    // page 376 wide gives tiles of 108; below 232 the minimum of 60 applies.
    const int w = std::max(60, (width() - 52) / 3);
    for (ChipButton* t : m_tiles)
        t->setFixedWidth(w);
}

#include "moc_dispatch_report_page.cpp"
