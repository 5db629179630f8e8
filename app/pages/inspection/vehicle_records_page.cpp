/*
 * Loads one vehicle's check rows, turns them into a flat list of day separators and entries, and
 * fills a list area with one widget per item. Opening the page, the refresh button and a matching
 * inspection event all go through load(), which stores the rows and entries and then calls
 * showEntries(). The list area runs the request and holds the loading state, while the page keeps
 * the last rows and entries that arrived.
 */
#include "pages/inspection/vehicle_records_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "pages/inspection/record_list_parts.h"
#include "pages/inspection/record_list_rules.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

// The 8 by 8 dot of an entry's overall status.
class VehicleRecordStatusDot : public QWidget {
public:
    VehicleRecordStatusDot(bool abnormal, QWidget* parent) : QWidget(parent), m_abnormal(abnormal)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_abnormal ? AppColors::danger() : AppColors::success());
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool m_abnormal;
};

// A tag other than the two tested here, 早检 included, gets the gold palette role; the two others
// have fixed colours.
PaletteColor vehicleRecordTagColor(const QString& tag)
{
    if (tag == u"中检")
        return PaletteColor(QColor(0x7E, 0x57, 0xC2));
    if (tag == u"晚检")
        return PaletteColor(QColor(0x5B, 0x9B, 0xD5));
    return PaletteColor(ColorRole::Gold);
}

RecordListCard* vehicleRecordEntryCard(const RecordEntry& entry, QWidget* parent)
{
    auto* card = new RecordListCard(parent);
    card->setObjectName(QStringLiteral("recordEntry"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 12, 44, 12);
    line->setSpacing(10);
    // The dot shows the row's overall status, not that of the single check, so entries made from
    // the same row share its colour. A status other than exactly "abnormal", an empty one
    // included, draws the success colour.
    line->addWidget(new VehicleRecordStatusDot(entry.row.overallStatus == u"abnormal", card), 0,
                    Qt::AlignVCenter);
    const QString tag = entry.tag();
    auto* pill = new Pill(tag, vehicleRecordTagColor(tag), Pill::Kind::Tinted, card);
    pill->setObjectName(QStringLiteral("recordTag"));
    pill->setFillOpacity(0.15);
    pill->setBorderOpacity(0.0);
    pill->setFontPixelSize(12);
    line->addWidget(pill, 0, Qt::AlignVCenter);
    const QString time = recordEntryTime(entry.showTime);
    auto* timeLabel = roleLabel(time, 14, "text", card, QFont::DemiBold);
    timeLabel->setObjectName(QStringLiteral("recordTime"));
    line->addWidget(timeLabel, 0, Qt::AlignVCenter);
    const QString who = entry.row.driverName + QStringLiteral(" · ") + entry.row.vehicleType;
    auto* whoLabel = roleLabel(who, 12, "text2", card);
    whoLabel->setObjectName(QStringLiteral("recordWho"));
    line->addWidget(whoLabel, 1, Qt::AlignVCenter);
    card->setAccessibleName(QStringList{tag, time, who}.join(QLatin1Char(' ')));
    return card;
}

} // namespace

VehicleRecordsPage::VehicleRecordsPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_vehicleId(ctx.intParam(QStringLiteral("vehicleId"))),
      m_plate(ctx.param(QStringLiteral("plate")))
{
    setObjectName(QStringLiteral("vehicleRecordsPage"));
    const PageHead head =
        addPageHead(this, m_plate + QStringLiteral(" 点检记录"), ctx.router, [this] { spawn(this, load()); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("recordsRefresh"));

    // Must exist before the first load() at the end of the constructor, which uses it at once.
    m_area = new RecordListArea(this, head.column, QStringLiteral("暂无记录"), 8, 8);

    // The provider holds the last event of whichever vehicle changed, or none yet, so both are
    // checked before reloading.
    m_store.watch(lastInspectionUpdateProvider, this, [this] {
        const std::optional<InspectionUpdateEvent>& event = m_store.read(lastInspectionUpdateProvider);
        if (event && event->vehicleId == m_vehicleId)
            spawn(this, load());
    });
    spawn(this, load());
}

bool VehicleRecordsPage::isLoading() const
{
    return m_area->isLoading();
}

// Runs as a coroutine that may outlive the page. The service is a local, so it stays in the
// coroutine's frame until the request is done.
QCoro::Task<void> VehicleRecordsPage::load()
{
    QPointer<VehicleRecordsPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    QCoro::Task<QList<VehicleRecordRow>> request = service.getVehicleRecords(m_vehicleId);
    const std::optional<QList<VehicleRecordRow>> rows = co_await m_area->load(
        std::move(request), QStringLiteral("[VehicleRecords] 加载失败: "), QStringLiteral("车辆记录加载失败："));
    // The page is tested before a member is touched, since it may have been destroyed during the
    // wait. Without rows the previous rows and entries stay as they are.
    if (!self || !rows)
        co_return;
    m_rawRows = *rows;
    m_entries = vehicleRecordEntries(*rows);
    showEntries();
}

void VehicleRecordsPage::showEntries()
{
    // The flag comes from the raw rows, not from the entries, so rows that yield no entry do not
    // count as an empty answer.
    m_area->clear(m_rawRows.isEmpty());
    for (const RecordEntry& e : m_entries) {
        if (e.kind == RecordEntry::Kind::Day) {
            auto* day = roleLabel(e.date, 13, "text2", m_area->list(), QFont::Bold);
            day->setObjectName(QStringLiteral("recordDay"));
            day->setContentsMargins(2, 8, 0, 0);
            m_area->add(day);
            continue;
        }
        // The row id selects the record and the type selects the check within it: id 42 gives
        // "/inspection/detail/42?type=" followed by check().
        const QString location =
            QStringLiteral("/inspection/detail/%1?type=%2").arg(e.row.id).arg(e.check());
        m_area->addCard(vehicleRecordEntryCard(e, m_area->list()), m_ctx.router, location);
    }
}

void VehicleRecordsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_vehicle_records_page.cpp"
