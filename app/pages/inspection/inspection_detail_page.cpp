/*
 * Shows one stored vehicle inspection as a scrolling column of read-only cards under an app bar.
 * The constructor builds the frame in its loading state and starts read(), which fetches the
 * record by id and hands it to showRecord(), or puts the error text in the view. showRecord()
 * appends to m_blocks from top to bottom: header, basic facts, the section group for the page's
 * type (morning, mid or evening), then photos and videos. The type comes from the page's query,
 * not from the record, and also picks the title and the media lists. Stored answer codes become
 * Chinese labels through a lookup table, and most gaps show as a dash or drop their row.
 */
#include "pages/inspection/inspection_detail_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/evening_check_page.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/role_label.h"

#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

// Looks the code up in two steps: the field picks a table, then the code picks the label. An
// unknown field yields an empty table, so it ends like an unknown code: the raw code is returned
// and stays visible. For example, "tire_condition" with "worn" gives 磨损, while "appearance" with
// "worn" gives "worn" back. Only an absent code becomes a dash.
QString detailAnswerLabel(const QString& field, const std::optional<QString>& code)
{
    using Table = QHash<QString, QString>;
    // Shared by the two fluid levels below. It has to be declared before the outer table, whose
    // initialiser copies it; both are built once, on the first call.
    static const Table levels{{QStringLiteral("high"), QStringLiteral("高位")},
                              {QStringLiteral("mid"), QStringLiteral("中位")},
                              {QStringLiteral("low"), QStringLiteral("低位")}};
    static const QHash<QString, Table> tables{
        {QStringLiteral("oil_level"), levels},
        {QStringLiteral("coolant_level"), levels},
        {QStringLiteral("appearance"),
         {{QStringLiteral("normal"), QStringLiteral("正常")},
          {QStringLiteral("damaged"), QStringLiteral("有损坏")},
          {QStringLiteral("dirty"), QStringLiteral("需清洁")}}},
        {QStringLiteral("tire_condition"),
         {{QStringLiteral("normal"), QStringLiteral("正常")},
          {QStringLiteral("worn"), QStringLiteral("磨损")},
          {QStringLiteral("damaged"), QStringLiteral("有损坏")}}},
        // The detail reads a toolkit marked "normal" as complete.
        {QStringLiteral("toolkit_check"),
         {{QStringLiteral("ok"), QStringLiteral("齐全")},
          {QStringLiteral("missing"), QStringLiteral("缺失")},
          {QStringLiteral("normal"), QStringLiteral("齐全")}}},
        {QStringLiteral("overall_status"),
         {{QStringLiteral("normal"), QStringLiteral("正常")}, {QStringLiteral("abnormal"), QStringLiteral("异常")}}},
    };
    if (!code)
        return QStringLiteral("-");
    return tables.value(field).value(*code, *code);
}

namespace {

// A titled card of label/value rows.
class DetailSection : public Card {
public:
    // Sets up the card with its heading and an empty two-column grid; rows come later through
    // addRow(), and callers may also add widgets to body(), which then sit under the grid. Column
    // 0 keeps at least 100 px and column 1 takes the remaining width.
    DetailSection(const QString& title, QWidget* parent) : Card(parent)
    {
        setObjectName(QStringLiteral("detailSection"));
        setAccessibleName(title);
        body()->setSpacing(10);
        auto* heading = roleLabel(title, 15, "gold", this, QFont::DemiBold);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        body()->addWidget(heading);
        m_rows = new QGridLayout;
        m_rows->setHorizontalSpacing(0);
        m_rows->setVerticalSpacing(8);
        m_rows->setColumnMinimumWidth(0, 100);
        m_rows->setColumnStretch(1, 1);
        body()->addLayout(m_rows);
    }

    // Appends one row at the bottom of the grid. Callers decide beforehand whether a missing value
    // becomes a dash or no row at all; the text is shown as given.
    void addRow(const QString& label, const QString& value)
    {
        // An empty QGridLayout already reports one row, so the first entry lands in row 1 and row
        // 0 stays empty. After that rowCount() is the next free row.
        const int row = m_rows->rowCount();
        auto* name = roleLabel(label, 14, "text2", this);
        // Equal to the column's minimum width, so the values start at the same offset in every
        // section.
        name->setFixedWidth(100);
        name->setObjectName(QStringLiteral("rowLabel"));
        m_rows->addWidget(name, row, 0, Qt::AlignTop);
        auto* shown = roleLabel(value, 14, "text", this);
        shown->setObjectName(QStringLiteral("rowValue"));
        shown->setWordWrap(true);
        // Read aloud, the value carries its label with it, since the two are separate widgets.
        shown->setAccessibleName(label + QLatin1Char(' ') + value);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_rows->addWidget(shown, row, 1, Qt::AlignTop);
    }

private:
    // Belongs to the card's body layout once the constructor has added it there.
    QGridLayout* m_rows;
};

QString detailTextOrDash(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}

// Guards the optional text fields: callers dereference the value only after this returns true, so
// an absent and an empty text are both treated as not given.
bool detailFilled(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// The "照片" or "视频" section: 100 px tiles; a photo opens the viewer over all of them.
QWidget* detailMediaSection(const QStringList& paths, bool videos, const MediaServices& services, QWidget* parent)
{
    const QString noun = videos ? QStringLiteral("视频") : QStringLiteral("照片");
    auto* section = new DetailSection(noun, parent);
    // Replaces the general name set by the DetailSection constructor, so the two media sections
    // can be told apart.
    section->setObjectName(videos ? QStringLiteral("detailVideos") : QStringLiteral("detailPhotos"));
    auto* tiles = new QWidget(section);
    auto* flow = new FlowLayout(tiles, 8, 8);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        MediaThumbnailOptions options;
        options.isVideo = videos;
        options.size = 100;
        // Only photos get the whole list and their own position in it; a video tile knows just its
        // own path.
        if (!videos) {
            options.allPaths = paths;
            options.index = int(i);
        }
        auto* tile = new MediaThumbnail(paths[i], services, options, tiles);
        // The object name counts from 0 and the spoken name from 1: the first photo is "photo_0"
        // and reads "照片 1".
        tile->setObjectName((videos ? QStringLiteral("video_%1") : QStringLiteral("photo_%1")).arg(i));
        tile->setAccessibleName(noun + QStringLiteral(" %1").arg(i + 1));
        flow->addWidget(tile);
    }
    section->body()->addWidget(tiles);
    return section;
}

} // namespace

// Needs a store in the context, as it is dereferenced here. Without a "type" in the query the page
// behaves as a morning check. The type is set in the initialiser list because title() already
// reads it while the app bar is being built.
InspectionDetailPage::InspectionDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_recordId(ctx.intParam(QStringLiteral("recordId"))),
      m_type(ctx.queryOr(QStringLiteral("type"), QStringLiteral("morning")))
{
    setObjectName(QStringLiteral("inspectionDetailPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(title(), ctx.router, this));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setProperty("transparentViewport", true);
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(16, 16, 16, 16);
    contentColumn->setSpacing(0);
    // The blocks have a layout of their own, so showRecord() can simply append while the stretch
    // after it keeps them at the top when they don't fill the height.
    m_blocks = new QVBoxLayout;
    m_blocks->setSpacing(12);
    contentColumn->addLayout(m_blocks);
    contentColumn->addStretch(1);
    scroll->setWidget(m_content);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("detailArea"));
    column->addWidget(m_view, 1);

    m_view->showLoading();
    // Comes last because a QCoro task runs at once until it first suspends, and read() uses m_view
    // and, through showRecord(), m_blocks and m_content.
    spawn(this, read());
}

QString InspectionDetailPage::title() const
{
    if (m_type == u"morning")
        return QStringLiteral("早检详情");
    if (m_type == u"mid")
        return QStringLiteral("中检详情");
    return QStringLiteral("晚检详情");
}

// Fetches the record and switches the view from loading to data or error. The outcome is kept in
// locals of the coroutine, which outlive the page, so nothing touches a member between the await
// and the check on self.
QCoro::Task<void> InspectionDetailPage::read()
{
    QPointer<InspectionDetailPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    std::optional<InspectionRecord> record;
    QString failure;
    try {
        record = co_await service.getRecordById(m_recordId);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The page may have been closed and destroyed while the request ran. The QPointer is then
    // null, and using m_view or m_blocks would be access to freed memory.
    if (!self)
        co_return;
    if (!record) {
        m_view->showError(failure, false);
        co_return;
    }
    // The cards are filled in before the view switches over, so the data state doesn't appear with
    // an empty column.
    showRecord(*record);
    m_view->showData();
}

// Builds all cards from the record in display order. Nothing clears m_blocks first, so a second
// call would stack another set of cards below the first.
void InspectionDetailPage::showRecord(const InspectionRecord& r)
{
    auto* header = new Card(m_content);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->body()->setSpacing(6);
    const QString plateText = r.plateNumber.value_or(QString());
    auto* plate = roleLabel(plateText, 18, "text", header, QFont::Bold);
    plate->setObjectName(QStringLiteral("headerPlate"));
    header->body()->addWidget(plate);
    // The separator stays even if the type or driver is absent; the rows of the next card show a
    // dash for those instead.
    const QString who = r.vehicleType.value_or(QString()) + QStringLiteral("  ·  ") + r.driverName.value_or(QString());
    auto* whoLabel = roleLabel(who, 13, "text2", header);
    whoLabel->setObjectName(QStringLiteral("headerWho"));
    header->body()->addWidget(whoLabel);
    auto* date = roleLabel(r.inspectionDate, 13, "gold", header);
    date->setObjectName(QStringLiteral("headerDate"));
    header->body()->addWidget(date);
    header->setAccessibleName(QStringList{plateText, who, r.inspectionDate}.join(QLatin1Char(' ')));
    m_blocks->addWidget(header);

    auto* basic = new DetailSection(QStringLiteral("基本信息"), m_content);
    basic->addRow(QStringLiteral("车牌号"), detailTextOrDash(r.plateNumber));
    basic->addRow(QStringLiteral("车型"), detailTextOrDash(r.vehicleType));
    basic->addRow(QStringLiteral("驾驶员"), detailTextOrDash(r.driverName));
    basic->addRow(QStringLiteral("检查日期"), r.inspectionDate);
    const QString created = r.createdAt.value_or(QString());
    const QString updated = r.updatedAt.value_or(QString());
    if (!created.isEmpty())
        basic->addRow(QStringLiteral("创建时间"), TimeFmt::display(created));
    // The raw stored strings are compared, before formatting. A record not changed since its
    // creation has equal times and shows only 创建时间; an update time without a creation time is
    // still shown.
    if (!updated.isEmpty() && updated != created)
        basic->addRow(QStringLiteral("最后更新"), TimeFmt::display(updated));
    m_blocks->addWidget(basic);

    if (m_type == u"morning")
        addMorning(r);
    else if (m_type == u"mid")
        addMid(r);
    else if (m_type == u"evening")
        addEvening(r);
    addMedia(r);
}

// Adds the morning cards: the checked items, then blood pressure if measured, the start readings,
// and the description of a defect if there is one.
void InspectionDetailPage::addMorning(const InspectionRecord& r)
{
    auto* items = new DetailSection(QStringLiteral("检查项目"), m_content);
    // Each entry holds the shown label, the field key for detailAnswerLabel() and the stored code.
    // The key must match one in that function's table, or the raw code is shown.
    const QList<std::tuple<QString, QString, std::optional<QString>>> coded{
        {QStringLiteral("机油油位"), QStringLiteral("oil_level"), r.oilLevel},
        {QStringLiteral("冷却液位"), QStringLiteral("coolant_level"), r.coolantLevel},
        {QStringLiteral("外观情况"), QStringLiteral("appearance"), r.appearance},
        {QStringLiteral("轮胎状况"), QStringLiteral("tire_condition"), r.tireCondition},
        {QStringLiteral("随车九样"), QStringLiteral("toolkit_check"), r.toolkitCheck},
    };
    for (const auto& [label, field, code] : coded)
        items->addRow(label, detailAnswerLabel(field, code));
    items->addRow(QStringLiteral("个人精神状态"), r.mentalStateLabel());
    items->addRow(QStringLiteral("劳保用品"), r.ppeWearingLabel());
    items->addRow(QStringLiteral("总体状态"), detailAnswerLabel(QStringLiteral("overall_status"), r.overallStatus));
    m_blocks->addWidget(items);

    // The high value decides for the whole card: absent or 0 leaves it out, even if a low value
    // exists. With 120 and no low value the rows read "120" and "-".
    if (r.bloodPressureHigh.value_or(0) > 0) {
        auto* pressure = new DetailSection(QStringLiteral("血压"), m_content);
        pressure->addRow(QStringLiteral("高压"), QString::number(*r.bloodPressureHigh));
        // A record may carry the high value alone.
        pressure->addRow(QStringLiteral("低压"),
                         r.bloodPressureLow ? QString::number(*r.bloodPressureLow) : QStringLiteral("-"));
        m_blocks->addWidget(pressure);
    }

    auto* readings = new DetailSection(QStringLiteral("上班读数"), m_content);
    // A missing start reading counts as 0 and shows as "0.0", unlike the evening card, which drops
    // such a row.
    readings->addRow(QStringLiteral("上班工时"), EveningCheckPage::readingText(r.startHours.value_or(0.0)));
    readings->addRow(QStringLiteral("上班公里"), EveningCheckPage::readingText(r.startKm.value_or(0.0)));
    m_blocks->addWidget(readings);

    if (detailFilled(r.abnormalDesc)) {
        auto* box = new NoticeBox(QStringLiteral("warning_amber"), *r.abnormalDesc, ColorRole::Warning,
                                  ColorRole::Warning, m_content);
        box->setObjectName(QStringLiteral("detailAbnormal"));
        auto* section = new DetailSection(QStringLiteral("异常描述"), m_content);
        // Adding the box to the section's layout makes it a child of the section, although it was
        // created under m_content.
        section->body()->addWidget(box);
        m_blocks->addWidget(section);
    }
}

// Adds the on-site reminder, the six safety answers and the optional work details. The safety rows
// are fixed, with a dash for an unanswered one, so gaps stay visible.
void InspectionDetailPage::addMid(const InspectionRecord& r)
{
    auto* notice = new NoticeBox(QStringLiteral("info_outline"), QStringLiteral("提示：到达现场请执行工程机械四步骤！"),
                                 ColorRole::Gold, ColorRole::Gold, m_content);
    notice->setObjectName(QStringLiteral("midNotice"));
    // Lined up with the cards' boxes, inside their shadow room.
    auto* noticeRow = new QWidget(m_content);
    auto* noticeLine = new QHBoxLayout(noticeRow);
    noticeLine->setContentsMargins(AppStyles::card().shadowExtent());
    noticeLine->addWidget(notice);
    m_blocks->addWidget(noticeRow);

    auto* safety = new DetailSection(QStringLiteral("现场安全检查"), m_content);
    safety->addRow(QStringLiteral("风险辨识"), detailTextOrDash(r.riskIdentify));
    safety->addRow(QStringLiteral("安全交底"), detailTextOrDash(r.safetyBriefing));
    safety->addRow(QStringLiteral("作业票齐全"), detailTextOrDash(r.workPermit));
    safety->addRow(QStringLiteral("拉设警戒线"), detailTextOrDash(r.warningLine));
    safety->addRow(QStringLiteral("对讲机正常"), detailTextOrDash(r.radioCheck));
    safety->addRow(QStringLiteral("交叉作业"), detailTextOrDash(r.crossOperation));
    m_blocks->addWidget(safety);

    // Repeats the conditions of the rows inside so that no card appears with only a heading. A new
    // optional row has to be added to this test as well.
    if (detailFilled(r.workLocation) || detailFilled(r.siteSupervisor) || detailFilled(r.notes)) {
        auto* work = new DetailSection(QStringLiteral("作业信息"), m_content);
        if (detailFilled(r.workLocation))
            work->addRow(QStringLiteral("作业地点"), *r.workLocation);
        if (detailFilled(r.siteSupervisor))
            work->addRow(QStringLiteral("现场监护人"), *r.siteSupervisor);
        if (detailFilled(r.notes))
            work->addRow(QStringLiteral("备注"), *r.notes);
        m_blocks->addWidget(work);
    }
}

void InspectionDetailPage::addEvening(const InspectionRecord& r)
{
    // Shown even without a reading: the evening check happened.
    auto* readings = new DetailSection(QStringLiteral("下班读数"), m_content);
    // Absent and 0 both mean no reading here. With 1200 hours and no kilometres the card has the
    // single row "1200.0"; with neither, just its heading.
    if (r.endHours.value_or(0.0) > 0)
        readings->addRow(QStringLiteral("下班工时"), EveningCheckPage::readingText(*r.endHours));
    if (r.currentKm.value_or(0.0) > 0)
        readings->addRow(QStringLiteral("下班公里"), EveningCheckPage::readingText(*r.currentKm));
    m_blocks->addWidget(readings);

    const double fuel = r.fuelAmount.value_or(0.0);
    // One of the two is enough for the card, and each row is tested again on its own. A fuel
    // amount of 45 reads "45.0 L".
    if (fuel > 0 || detailFilled(r.parkingLocation)) {
        auto* parking = new DetailSection(QStringLiteral("加油/停车"), m_content);
        if (fuel > 0)
            parking->addRow(QStringLiteral("加油量"), EveningCheckPage::readingText(fuel) + QStringLiteral(" L"));
        if (detailFilled(r.parkingLocation))
            parking->addRow(QStringLiteral("停车地点"), *r.parkingLocation);
        m_blocks->addWidget(parking);
    }

    // These answers are shown as stored, without going through detailAnswerLabel().
    if (detailFilled(r.parkingSafety) || detailFilled(r.windowsLocked)) {
        auto* safety = new DetailSection(QStringLiteral("安全确认"), m_content);
        if (detailFilled(r.parkingSafety))
            safety->addRow(QStringLiteral("停车安全"), *r.parkingSafety);
        if (detailFilled(r.windowsLocked))
            safety->addRow(QStringLiteral("车窗门锁"), *r.windowsLocked);
        m_blocks->addWidget(safety);
    }
}

// The record gives the media for the page's type; an empty list adds no section. Photos come
// before videos.
void InspectionDetailPage::addMedia(const InspectionRecord& r)
{
    const MediaServices services = mediaServicesOf(m_store.appContext());
    if (const QStringList photos = r.photosForType(m_type); !photos.isEmpty())
        m_blocks->addWidget(detailMediaSection(photos, false, services, m_content));
    if (const QStringList videos = r.videosForType(m_type); !videos.isEmpty())
        m_blocks->addWidget(detailMediaSection(videos, true, services, m_content));
}

// Fills the whole page with the theme's background, fetching the colour at each paint rather than
// keeping a copy.
void InspectionDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_inspection_detail_page.cpp"
