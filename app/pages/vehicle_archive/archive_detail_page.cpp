/*
 * Shows the archive of one vehicle, found by the plate number in the route: a photo box, a table
 * of facts and a row of actions. Changes of the archive or of the signed-in user reach render()
 * through store watches; it shows loading, an error, a missing archive or the data, and for data
 * rebuilds table and buttons from scratch. infoRows() first turns the archive into plain rows,
 * with hoursState() and statusColor() supplying wording and colour, and renderTable() then makes
 * widgets of them. The photo box paints itself, keeping images and failures by url, so results may
 * arrive in any order.
 */
#include "pages/vehicle_archive/archive_detail_page.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "pages/vehicle_archive/archive_format.h"
#include "providers/auth_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/media_service.h"
#include "state/store.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/role_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Box height with photos, and below it the lower one for the placeholder; setPhotos() and
// sizeHint() must choose between them by the same test.
constexpr int kDetailPhotoHeight = 280;
constexpr int kDetailNoPhotoHeight = 220;
constexpr int kDetailArrowSize = 36;

// Only a missing text becomes a dash; a text that is present but empty stays empty.
QString detailOrDash(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

// `extra` is shown behind the value with a colour of its own. Colours left unset fall back to the
// normal text role in renderTable().
ArchiveInfoRow detailRow(const QString& label, const QString& value, std::optional<ColorRole> valueColor = {},
                         const QString& extra = {}, std::optional<ColorRole> extraColor = {})
{
    return ArchiveInfoRow{label, value, valueColor, extra, extraColor};
}

// The table's box: surface with a border-coloured outline, read from the palette when painted.
class ArchiveInfoBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
        // inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, AppColors::surface());
        p.setPen(QPen(AppColors::border(), 1));
        p.drawPath(path);
    }
};

} // namespace

// ---- photo box -----------------------------------------------------------------------------

ArchivePhotoCarousel::ArchivePhotoCarousel(MediaService* media, QWidget* parent)
    : QWidget(parent), m_media(media)
{
    setObjectName(QStringLiteral("archivePhotoCarousel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a service from outside the box creates one and remembers it in m_ownMedia. The
    // destructor shuts down that one alone, never a service it was given.
    if (!m_media)
        m_media = m_ownMedia = new MediaService(nullptr, QString(), this);
    m_fadeAnimation = new QVariantAnimation(this);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->setDuration(300);
    // The animation drives m_fade from 0 to 1 over 300 ms, and paintEvent() uses it as the opacity
    // of the current photo.
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fade = v.toReal();
        update();
    });
    auto arrow = [this](const QString& icon, const QString& name, const char* objectName) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setAccessibleName(name);
        b->setToolTip(name);
        b->setFixedSize(kDetailArrowSize, kDetailArrowSize);
        b->setIcon(AppIcons::icon(icon, 24, Qt::white));
        b->setIconSize(QSize(24, 24));
        b->setCursor(Qt::PointingHandCursor);
        // The radius is half of kDetailArrowSize, which makes the button a circle; change both
        // together.
        b->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,115); border: none; border-radius: 18px; }"));
        return b;
    };
    m_previous = arrow(QStringLiteral("chevron_left"), QStringLiteral("上一张"), "photoPrevious");
    m_next = arrow(QStringLiteral("chevron_right"), QStringLiteral("下一张"), "photoNext");
    // Adding the size before taking the remainder avoids a negative index: with 3 photos, index 0
    // goes to (0 + 3 - 1) % 3 = 2. The division needs a non-empty list, which holds because the
    // arrows are hidden below two photos.
    connect(m_previous, &QToolButton::clicked, this,
            [this] { setIndex((m_index + m_urls.size() - 1) % m_urls.size()); });
    connect(m_next, &QToolButton::clicked, this, [this] { setIndex((m_index + 1) % m_urls.size()); });
    // Brings the box into its empty state. It has to come after the arrows are created, since
    // setPhotos() shows, hides and moves them.
    setPhotos({});
}

// Called on each render with data, so an unchanged list starts no loads and keeps the photo being
// viewed; visibility, height and accessible name are refreshed regardless.
void ArchivePhotoCarousel::setPhotos(const QStringList& paths)
{
    QStringList urls;
    for (const QString& p : paths)
        urls << ApiConfig::fileUrl(p);
    if (urls != m_urls) {
        m_urls = urls;
        // The position survives a new list if it still fits. At index 3, a list cut to 2 photos
        // goes back to 0, because paintEvent() indexes the list without a check.
        if (m_index >= m_urls.size())
            m_index = 0;
        for (const QString& url : m_urls)
            loadPhoto(url);
    }
    const bool paging = m_urls.size() > 1;
    m_previous->setVisible(paging);
    m_next->setVisible(paging);
    setAccessibleName(m_urls.isEmpty() ? QStringLiteral("暂无外观照片")
                                       : QStringLiteral("外观照片 %1/%2").arg(m_index + 1).arg(m_urls.size()));
    setFixedHeight(m_urls.isEmpty() ? kDetailNoPhotoHeight : kDetailPhotoHeight);
    placeArrows();
    update();
}

// False for an index out of range. A photo that is neither loaded nor broken is still on its way.
bool ArchivePhotoCarousel::isLoaded(int i) const
{
    return i >= 0 && i < m_urls.size() && m_images.contains(m_urls[i]);
}

bool ArchivePhotoCarousel::isBroken(int i) const
{
    return i >= 0 && i < m_urls.size() && m_broken.contains(m_urls[i]);
}

QSize ArchivePhotoCarousel::sizeHint() const
{
    return QSize(320, m_urls.isEmpty() ? kDetailNoPhotoHeight : kDetailPhotoHeight);
}

// The index is not range-checked here, so callers must pass a valid one; the arrow handlers do so
// through their remainder. An unchanged index starts no fade.
void ArchivePhotoCarousel::setIndex(int index)
{
    if (index == m_index || m_urls.isEmpty())
        return;
    m_index = index;
    setAccessibleName(QStringLiteral("外观照片 %1/%2").arg(m_index + 1).arg(m_urls.size()));
    m_fade = 0;
    // start() does nothing on a running animation, so it is stopped first; paging quickly then
    // restarts the fade from 0 for the new photo.
    m_fadeAnimation->stop();
    m_fadeAnimation->start();
    update();
}

// The flag goes down before anything else, so a load callback that runs from here on returns
// without touching members.
ArchivePhotoCarousel::~ArchivePhotoCarousel()
{
    *m_alive = false;
    // Photos still loading on the box's own service end here, while the box is whole:
    // deleted with the service they would never resume and never free their memory.
    if (m_ownMedia)
        m_ownMedia->closeAll();
}

// Asks for a url at most once in the life of the box, whether the load succeeds or fails.
// Duplicate paths in one list therefore share a single load.
void ArchivePhotoCarousel::loadPhoto(const QString& url)
{
    if (m_requested.contains(url))
        return;
    // Recorded before the load starts, so a repeated call while it is under way is turned away as
    // well.
    m_requested.insert(url);
    // The callback holds its own share of the alive flag, which thus outlives the box. It must be
    // read before anything reached through `this`.
    spawn(this, m_media->load(url), [this, url, alive = m_alive](QImage image) {
        if (!*alive)
            return;
        // A null image is how a failed load shows up here; the url is then painted with the
        // broken-image icon.
        if (image.isNull())
            m_broken.insert(url);
        else
            m_images.insert(url, std::move(image));
        // Requested even if the photo is not the one on view, as the callback does not compare it
        // with m_index.
        update();
    });
}

// Centres the arrows vertically, 4 pixels from the sides. In a box of 400 by 280 both sit at y =
// 122, the right one at x = 360.
void ArchivePhotoCarousel::placeArrows()
{
    const int y = (height() - kDetailArrowSize) / 2;
    m_previous->move(4, y);
    m_next->move(width() - 4 - kDetailArrowSize, y);
}

// The arrows are in no layout, so they have to be moved by hand whenever the size changes.
void ArchivePhotoCarousel::resizeEvent(QResizeEvent*)
{
    placeArrows();
}

void ArchivePhotoCarousel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    if (m_urls.isEmpty()) {
        p.fillPath(clip, AppColors::surface2());
        // The icon sits above the middle to leave room for the text: at a height of 220 it spans
        // 74 to 122, and the text starts at 130.
        const QRectF icon(width() / 2.0 - 24, height() / 2.0 - 36, 48, 48);
        AppIcons::paint(p, icon, QStringLiteral("directions_car"), AppColors::border());
        p.setFont(appFont(14));
        p.setPen(AppColors::text2());
        p.drawText(QRectF(0, icon.bottom() + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("暂无外观照片"));
        return;
    }
    // From here on everything is cut to the rounded corners, including the black ground and the
    // dots.
    p.setClipPath(clip);
    // Black fills the bars beside a photo of another shape, and is all that shows while the photo
    // is loading.
    p.fillRect(rect(), Qt::black);
    const QString& url = m_urls[m_index];
    p.setOpacity(m_fade);
    if (const auto it = m_images.constFind(url); it != m_images.constEnd()) {
        // Fits the whole photo without cropping, enlarging small ones too. A 4000 by 3000 photo in
        // a box of 400 by 280 becomes 373 by 280 and starts at x = 13.
        const QSize fitted = it->size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, *it);
    } else if (m_broken.contains(url)) {
        p.fillRect(rect(), AppColors::surface2());
        AppIcons::paint(p, QRectF(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48), QStringLiteral("broken_image"),
                        AppColors::text2());
    }
    p.setOpacity(1);
    if (m_urls.size() > 1) {
        const int n = int(m_urls.size());
        // Each dot takes 14 pixels: 8 for itself and 3 on either side. Three photos need 42, so in
        // a width of 400 the dots start at 182, 196 and 210, which leaves equal space at both
        // ends.
        const int dotsWidth = n * 8 + n * 6;
        qreal x = (width() - dotsWidth) / 2.0 + 3;
        const qreal y = height() - 10 - 8;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            QColor c(Qt::white);
            if (i != m_index)
                c.setAlphaF(0.38);
            p.setBrush(c);
            p.drawEllipse(QRectF(x, y, 8, 8));
            x += 14;
        }
    }
}

// ---- page ----------------------------------------------------------------------------------

ArchiveDetailPage::ArchiveDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_plateNumber(ctx.param(QStringLiteral("plateNumber")))
{
    setObjectName(QStringLiteral("archiveDetailPage"));
    setProperty("bg", QStringLiteral("bg"));
    // Makes this plain QWidget subclass paint the background that the style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(m_plateNumber, m_ctx.router, this));

    auto* body = new QWidget;
    body->setProperty("transparentViewport", true);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(14, 14, 14, 14);
    bodyColumn->setSpacing(0);
    m_carousel = new ArchivePhotoCarousel(ctx.store ? mediaServicesOf(ctx.store->appContext()).media : nullptr, body);
    bodyColumn->addWidget(m_carousel);
    bodyColumn->addSpacing(16);

    m_table = new ArchiveInfoBox(body);
    m_table->setObjectName(QStringLiteral("archiveInfoTable"));
    m_tableRows = new QVBoxLayout(m_table);
    m_tableRows->setContentsMargins(0, 0, 0, 0);
    m_tableRows->setSpacing(0);
    bodyColumn->addWidget(m_table);
    bodyColumn->addSpacing(20);

    m_buttons = new QWidget(body);
    m_buttons->setObjectName(QStringLiteral("archiveDetailButtons"));
    auto* buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    bodyColumn->addWidget(m_buttons);
    bodyColumn->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the body and everything in it.
    scroll->setWidget(body);

    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("archiveDetailView"));
    // Retrying only invalidates the provider; the new state comes back through the watch below,
    // which calls render().
    connect(m_view, &AsyncView::retryRequested, this,
            [this] { m_ctx.store->invalidate(vehicleArchiveDetailProvider(m_plateNumber)); });
    column->addWidget(m_view, 1);

    // Watches come last because render() uses the view, the photo box, the table and the button
    // row. The user is watched as well, since the management buttons depend on that user's rights.
    m_ctx.store->watch(vehicleArchiveDetailProvider(m_plateNumber), this, [this] { render(); });
    m_ctx.store->watch(authProvider, this, [this] { render(); });
    render();
}

// Gives the visible button captions in child order, looking at direct children of the button row
// only.
QStringList ArchiveDetailPage::buttonTexts() const
{
    QStringList texts;
    for (auto* b : m_buttons->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (!b->isHidden())
            texts << b->text();
    return texts;
}

void ArchiveDetailPage::render()
{
    // The order of the checks matters: a value is looked at only once loading and failure are
    // ruled out.
    const auto& q = m_ctx.store->read(vehicleArchiveDetailProvider(m_plateNumber));
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // The rows are dropped so that m_rows does not describe an archive no longer shown.
        // Loading, in contrast, leaves them as they were.
        m_rows.clear();
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()));
        return;
    }
    // A successful answer without a value means there is no archive for this plate, which gets its
    // own message instead of the load failure text.
    if (!q.value()) {
        m_rows.clear();
        m_view->showError(QStringLiteral("车辆档案不存在"), false, ColorRole::Text2);
        return;
    }
    const VehicleArchive& archive = *q.value();
    m_carousel->setPhotos(archive.photos);
    renderTable(archive);
    renderButtons(archive);
    // Switched to last, when photos, table and buttons already hold the new archive.
    m_view->showData();
}

void ArchiveDetailPage::renderTable(const VehicleArchive& archive)
{
    m_rows = infoRows(archive);
    // takeAt() hands over the layout item, so it is deleted here. The row widget belongs to the
    // table, not to the item, and has to be removed separately.
    while (QLayoutItem* item = m_tableRows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const ArchiveInfoRow& r = m_rows[i];
        auto* row = new QWidget(m_table);
        row->setObjectName(QStringLiteral("archiveInfoRow"));
        // Joins the parts of a row so that assistive technology can read it as one phrase.
        row->setAccessibleName(r.label + QStringLiteral(" ") + r.value + r.extraText);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 11, 14, 11);
        line->setSpacing(0);
        QLabel* label = roleLabel(r.label, 13, "text2", row);
        // The same width in all rows lines the values up as a column; longer labels wrap.
        label->setFixedWidth(140);
        label->setWordWrap(true);
        line->addWidget(label, 0, Qt::AlignTop);
        // Kept in a named variable so that the pointer from constData() stays valid during the
        // call below.
        const QByteArray valueRole = AppPalette::roleName(r.valueColor.value_or(ColorRole::Text)).toLatin1();
        QLabel* value = roleLabel(r.value, 14, valueRole.constData(), row);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 0, Qt::AlignTop);
        if (!r.extraText.isEmpty()) {
            const QByteArray extraRole = AppPalette::roleName(r.extraColor.value_or(ColorRole::Text)).toLatin1();
            line->addWidget(roleLabel(r.extraText, 14, extraRole.constData(), row, QFont::DemiBold), 0, Qt::AlignTop);
        }
        line->addStretch(1);
        m_tableRows->addWidget(row);
        // Lines go between rows, not below the last one: 12 rows get 11 lines.
        if (i + 1 < m_rows.size()) {
            auto* rule = new QFrame(m_table);
            rule->setFrameShape(QFrame::HLine);
            m_tableRows->addWidget(rule);
        }
    }
}

void ArchiveDetailPage::renderButtons(const VehicleArchive& archive)
{
    auto* row = static_cast<QHBoxLayout*>(m_buttons->layout());
    // deleteLater() waits for the event loop, so a rebuild set off from within a button's own
    // click handler does not destroy that button while it is still emitting.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto& user = m_ctx.store->read(authProvider).state().user;
    // With nobody signed in, or without the right to manage vehicles, the button for going back is
    // the only one.
    const bool manages = user && user->canManageVehicles();
    auto filled = [this](const QString& text, const QString& icon, ColorRole fill, PaletteColor fg, const char* name) {
        auto* b = new FilledActionButton(text, fill, 38, m_buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setTextColor(fg);
        b->setLeadingIcon(icon);
        b->setAccessibleName(text);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The width is fixed from the caption, measured in 14 DemiBold, plus 54 pixels: a caption
        // of 28 gives 82.
        b->setFixedWidth(QFontMetrics(appFont(14, QFont::DemiBold)).horizontalAdvance(text) + 16 + 6 + 28 + 4);
        return b;
    };
    // This stretch and the one at the end share the spare width, which centres the buttons.
    row->addStretch(1);
    if (manages) {
        auto* edit = filled(QStringLiteral("编辑"), QStringLiteral("edit"), ColorRole::Gold, ColorRole::Bg,
                            "archiveEditButton");
        // The handler keeps its own copy of the plate, because `archive` is a reference into the
        // store's value and may be gone by the time of the click.
        const QString plate = archive.plateNumber;
        connect(edit, &QPushButton::clicked, this, [this, plate] {
            m_ctx.router->pushNamed(QStringLiteral("vehicle-archive-edit"), {{QStringLiteral("plateNumber"), plate}});
        });
        row->addWidget(edit);
        // Recording maintenance is offered only if the vehicle has a schedule, by hours or by
        // months.
        if (archive.useHoursMaintenance() || archive.maintenanceIntervalMonths > 0) {
            auto* record = filled(QStringLiteral("记录保养"), QStringLiteral("build"), ColorRole::Success, Qt::white,
                                  "archiveMaintenanceButton");
            connect(record, &QPushButton::clicked, this,
                    [this] { m_ctx.router->push(QStringLiteral("/ledger/maintenance")); });
            row->addWidget(record);
        }
    }
    // The icon's colour is fixed when the button is made, so it follows the palette only at the
    // next rebuild.
    auto* back = new QPushButton(AppIcons::icon(QStringLiteral("arrow_back"), 16, AppColors::text2()),
                                 QStringLiteral("返回列表"), m_buttons);
    back->setObjectName(QStringLiteral("archiveBackButton"));
    back->setProperty("variant", QStringLiteral("outlined"));
    back->setProperty("fg", QStringLiteral("text2"));
    back->setFixedHeight(38);
    back->setAccessibleName(back->text());
    connect(back, &QPushButton::clicked, this, [this] { m_ctx.router->pop(); });
    row->addWidget(back);
    row->addStretch(1);
}

// Rates the hours left until maintenance against a tenth of the interval. With an interval of 200
// and maintenance due at 1000, 975 hours is normal, 980 to 1000 is due soon, and anything above
// 1000 is overdue.
QString ArchiveDetailPage::hoursState(const VehicleArchive& a)
{
    const double next = double(a.nextMaintenanceHours);
    // Without a due value there is nothing to measure against, so this comes before the gap is
    // computed.
    if (next <= 0)
        return QStringLiteral("未设置");
    const double gap = next - a.currentHours;
    if (gap < 0)
        return QStringLiteral("保养过期");
    // Strictly greater: a gap of exactly a tenth already counts as due soon.
    if (gap > double(a.maintenanceInterval) * 0.1)
        return QStringLiteral("正常");
    return QStringLiteral("即将保养");
}

// Matches on the displayed wording, so the texts must stay identical to those hoursState()
// returns. Anything else, such as "未设置", gets the muted colour.
ColorRole ArchiveDetailPage::statusColor(const QString& state)
{
    if (state == u"保养过期")
        return ColorRole::Danger;
    if (state == u"即将保养")
        return ColorRole::Warning;
    if (state == u"正常")
        return ColorRole::Success;
    return ColorRole::Text2;
}

QList<ArchiveInfoRow> ArchiveDetailPage::infoRows(const VehicleArchive& a)
{
    // The row layout has no spacing, so these blanks are what separates a value from its extra
    // text.
    const QString twoBlanks = QStringLiteral("  ");
    // These rows appear for any vehicle. Missing texts and amounts that are not positive show a
    // dash, except the department, which has a default name; an asset value of 1234.5 reads
    // "¥1234.50".
    QList<ArchiveInfoRow> rows{
        detailRow(QStringLiteral("内部编号"), a.plateNumber),
        detailRow(QStringLiteral("所属部门"), a.department.value_or(QStringLiteral("Velmor"))),
        detailRow(QStringLiteral("类型"), detailOrDash(a.vehicleType)),
        detailRow(QStringLiteral("具体型号"), detailOrDash(a.model)),
        detailRow(QStringLiteral("出厂日期"), detailOrDash(a.manufactureDate)),
        detailRow(QStringLiteral("购买日期"), detailOrDash(a.purchaseDate)),
        detailRow(QStringLiteral("车辆资产净值"),
                  a.assetValue > 0 ? QStringLiteral("¥") + QString::number(a.assetValue, 'f', 2) : QStringLiteral("-")),
        detailRow(QStringLiteral("小时单价"), a.hourlyRate > 0 ? QStringLiteral("¥") + QString::number(a.hourlyRate, 'f', 2)
                                                                 + QStringLiteral("/h")
                                                           : QStringLiteral("-")),
        detailRow(QStringLiteral("车辆识别代码(VIN)"), detailOrDash(a.vin)),
        detailRow(QStringLiteral("保险到期日"), detailOrDash(a.insuranceExpiry)),
        detailRow(QStringLiteral("年检日期"), detailOrDash(a.inspectionDate)),
    };

    // The date schedule takes precedence: with 6 months and an interval of 200 hours both set,
    // only the date rows are listed.
    const bool dateSchedule = a.maintenanceIntervalMonths >= 1;
    if (dateSchedule) {
        rows << detailRow(QStringLiteral("保养方式"), QStringLiteral("日期保养"))
             << detailRow(QStringLiteral("保养间隔"), QString::number(a.maintenanceIntervalMonths) + QStringLiteral("个月"));
        // A missing date and an empty one are treated alike and shown as not set.
        const QString due = a.nextMaintenanceDate.value_or(QString());
        if (!due.isEmpty()) {
            // The sign picks the wording: 3 says three days are left, 0 says due today, and -2 is
            // negated to say two days overdue. The colour comes separately from dateStatus().
            const qint64 d = a.daysUntilDateMaintenance();
            const QString extra = d >= 1   ? QStringLiteral("（还剩%1天）").arg(d)
                                  : d == 0 ? QStringLiteral("（今天到期）")
                                           : QStringLiteral("（已过期%1天）").arg(-d);
            rows << detailRow(QStringLiteral("下次保养日期"), due + twoBlanks, {}, extra, statusColor(a.dateStatus()));
        } else {
            rows << detailRow(QStringLiteral("下次保养日期"), QStringLiteral("未设置"));
        }
    } else if (a.maintenanceInterval >= 1) {
        // Computed once so that the text in brackets and its colour cannot disagree.
        const QString state = hoursState(a);
        rows << detailRow(QStringLiteral("保养方式"), QStringLiteral("工时保养"))
             << detailRow(QStringLiteral("保养间隔"), QString::number(a.maintenanceInterval) + QStringLiteral("h"))
             << detailRow(QStringLiteral("下次保养工时"), a.nextMaintenanceHours < 1
                                                              ? QStringLiteral("未设置")
                                                              : QString::number(a.nextMaintenanceHours) + QStringLiteral("h"))
             << detailRow(QStringLiteral("当前工时"), QString::number(a.currentHours, 'f', 1) + QStringLiteral("h") + twoBlanks,
                          {}, QStringLiteral("(") + state + QStringLiteral(")"), statusColor(state));
    } else {
        rows << detailRow(QStringLiteral("保养设置"), QStringLiteral("未设置"));
    }

    // Kilometres depend on the vehicle type, not on the schedule chosen above, so these rows can
    // follow any of its three outcomes.
    if (VehicleArchive::isDateMaintenanceType(a.vehicleType)) {
        rows << detailRow(QStringLiteral("当前公里数"), a.currentKm > 0
                                                          ? QString::number(a.currentKm, 'f', 1) + QStringLiteral("km")
                                                          : QStringLiteral("-"));
        if (a.nextMaintenanceKm > 0) {
            QString extra;
            // Without a current reading the due value stands alone, since no distance can be
            // worked out. Otherwise a gap of 500 is reported as still to go, and one of -200 as
            // 200 over.
            if (a.currentKm > 0) {
                const double gap = double(a.nextMaintenanceKm) - a.currentKm;
                extra = gap >= 0 ? QStringLiteral("(还差") + archiveRealText(gap) + QStringLiteral("km)")
                                 : QStringLiteral("(已超") + archiveRealText(-gap) + QStringLiteral("km)");
            }
            rows << detailRow(QStringLiteral("下次保养公里数"),
                              QString::number(a.nextMaintenanceKm) + QStringLiteral("km") + twoBlanks, {}, extra,
                              ColorRole::Text2);
        }
    } else if (dateSchedule) {
        // The hours schedule has already listed the current hours, so they are added here only for
        // a date schedule on a vehicle type that shows no kilometres.
        rows << detailRow(QStringLiteral("当前工时"), QString::number(a.currentHours, 'f', 1) + QStringLiteral("h"));
    }

    // A missing status compares unequal, so it is shown as normal, just like any status other than
    // "repairing".
    const bool repairing = a.vehicleStatus == std::optional<QString>(QStringLiteral("repairing"));
    rows << detailRow(QStringLiteral("行为监控"), a.hasBehaviorMonitor ? QStringLiteral("有") : QStringLiteral("无"))
         << detailRow(QStringLiteral("360环影"), a.has360Camera ? QStringLiteral("有") : QStringLiteral("无"))
         << detailRow(QStringLiteral("当前驾驶员"), a.driverName.value_or(QStringLiteral("无")))
         << detailRow(QStringLiteral("车辆状态"), repairing ? QStringLiteral("维修中") : QStringLiteral("正常"),
                      repairing ? ColorRole::Warning : ColorRole::Success);
    return rows;
}

#include "moc_archive_detail_page.cpp"
