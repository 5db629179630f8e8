/*
 * Turns one store query, keyed by month, into a column of record cards. watchMonth() moves the
 * page's subscription from one month's query to another, the store's callback runs render(), and
 * render() picks between loading, error and data, rebuilding the cards through showRecords() only
 * when the records differ from m_shown. A month chosen in the picker feeds back into watchMonth().
 * myRecordCard() puts the coded answers through the label table, and each cell then tests the
 * resulting text, not the code, to decide whether it is tinted.
 */
#include "pages/inspection/my_records_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/inspection/record_list_parts.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/month_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/role_label.h"

#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>

QString myRecordOptionLabel(const std::optional<QString>& code)
{
    // This page's own table: "normal" reads "正常" in every cell, the toolkit's too.
    static const QHash<QString, QString> labels{
        {QStringLiteral("high"), QStringLiteral("高位")},     {QStringLiteral("mid"), QStringLiteral("中位")},
        {QStringLiteral("low"), QStringLiteral("低位")},      {QStringLiteral("normal"), QStringLiteral("正常")},
        {QStringLiteral("damaged"), QStringLiteral("有损坏")}, {QStringLiteral("dirty"), QStringLiteral("需清洁")},
        {QStringLiteral("worn"), QStringLiteral("磨损")},     {QStringLiteral("ok"), QStringLiteral("齐全")},
        {QStringLiteral("missing"), QStringLiteral("缺失")},  {QStringLiteral("abnormal"), QStringLiteral("异常")},
    };
    if (!code)
        return QStringLiteral("-");
    // The second argument is the fallback for a failed lookup. "worn" gives "磨损"; a code that is
    // present but empty is not in the table and comes out empty, not as the dash.
    return labels.value(*code, *code);
}

bool isMarkedRecordValue(const QString& shown)
{
    // These must match the label table's texts character for character: rewording a label there
    // but not here would drop the tint from its cells. "low" is shown as "低位", which is not
    // listed, so a low level stays plain.
    static const QStringList marked{QStringLiteral("异常"), QStringLiteral("有损坏"), QStringLiteral("磨损"),
                                    QStringLiteral("需清洁"), QStringLiteral("缺失")};
    return marked.contains(shown);
}

namespace {

// One answer of the card's grid: "<label>：<value>", tinted in danger when the value is marked.
class MyRecordCell : public QWidget {
public:
    MyRecordCell(const QString& label, const QString& value, QWidget* parent)
        : QWidget(parent), m_marked(isMarkedRecordValue(value))
    {
        setObjectName(QStringLiteral("recordCell"));
        setProperty("marked", m_marked);
        setAccessibleName(label + QStringLiteral("：") + value);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(0);
        auto* name = roleLabel(label + QStringLiteral("："), 12, "text2", this);
        row->addWidget(name);
        auto* shown = roleLabel(value, 12, m_marked ? "danger" : "text", this, QFont::DemiBold);
        shown->setObjectName(QStringLiteral("recordCellValue"));
        row->addWidget(shown, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A marked cell uses danger twice, at 6% for the fill and 20% for the edge, so the value
        // in full danger colour still stands out on it.
        QColor fill = m_marked ? AppColors::danger() : AppColors::bg();
        QColor edge = m_marked ? AppColors::danger() : AppColors::border();
        if (m_marked)
            fill.setAlphaF(0.06);
        edge.setAlphaF(m_marked ? 0.2 : 0.5);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // A one-pixel pen straddles its path, so the half-pixel inset puts the line on whole
        // pixels and inside the widget; without it the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    bool m_marked;
};

// "<date> <HH:mm>" of the record's creation, or the date alone.
QString myRecordDateText(const InspectionRecord& r)
{
    const QString created = r.createdAt.value_or(QString());
    if (created.isEmpty())
        return r.inspectionDate;
    // Only the part after the last space is kept: a display text ending in " 07:30" adds "07:30",
    // and one without a space is added whole. The day stays that of inspectionDate even when the
    // record was created on another.
    const QString shown = TimeFmt::display(created);
    return r.inspectionDate + QLatin1Char(' ') + shown.section(QLatin1Char(' '), -1);
}

Card* myRecordCard(const InspectionRecord& r, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("recordCard"));
    QVBoxLayout* body = card->body();
    body->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // An absent plate or type becomes empty text; its label is still created, and the stretch
    // keeps the date at the right edge.
    const QString plateText = r.plateNumber.value_or(QString());
    const QString typeText = r.vehicleType.value_or(QString());
    auto* plate = roleLabel(plateText, 15, "text", card, QFont::Bold);
    plate->setObjectName(QStringLiteral("recordPlate"));
    head->addWidget(plate);
    auto* type = roleLabel(typeText, 12, "text2", card);
    type->setObjectName(QStringLiteral("recordType"));
    head->addWidget(type);
    head->addStretch(1);
    const QString dateText = myRecordDateText(r);
    auto* date = roleLabel(dateText, 12, "text2", card);
    date->setObjectName(QStringLiteral("recordDate"));
    head->addWidget(date);
    body->addLayout(head);

    // List order is screen order. Absent answers stay in the list, so a card has the same six
    // cells whatever was filled in.
    const QList<std::pair<QString, std::optional<QString>>> cells{
        {QStringLiteral("机油油位"), r.oilLevel},       {QStringLiteral("冷却液位"), r.coolantLevel},
        {QStringLiteral("外观情况"), r.appearance},     {QStringLiteral("轮胎状况"), r.tireCondition},
        {QStringLiteral("随车九样"), r.toolkitCheck},   {QStringLiteral("总体状态"), r.overallStatus},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Index i goes to row i / 2, column i % 2: the tire answer, i = 3, lands in row 1, column 1,
    // and six answers take three rows.
    for (qsizetype i = 0; i < cells.size(); ++i)
        grid->addWidget(new MyRecordCell(cells[i].first, myRecordOptionLabel(cells[i].second), card), int(i / 2),
                        int(i % 2));
    body->addLayout(grid);

    const QString abnormal = r.abnormalDesc.value_or(QString());
    if (!abnormal.isEmpty())
    {
        auto* box = new NoticeBox(QStringLiteral("warning_amber"), abnormal, ColorRole::Warning, ColorRole::Warning, card);
        box->setObjectName(QStringLiteral("recordAbnormal"));
        body->addWidget(box);
    }
    // simplified() trims the ends and collapses runs of spaces, so a missing plate or type leaves
    // no gap in the name.
    card->setAccessibleName(QStringList{plateText, typeText, dateText}.join(QLatin1Char(' ')).simplified());
    return card;
}

} // namespace

MyRecordsPage::MyRecordsPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("myRecordsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("我的点检记录"), ctx.router, this);
    m_monthButton = new IconButton(QStringLiteral("calendar_today"), ColorRole::Text, QStringLiteral("选择月份"));
    m_monthButton->setObjectName(QStringLiteral("recordsMonthButton"));
    connect(m_monthButton, &QToolButton::clicked, this, [this] { spawn(this, chooseMonth()); });
    bar->addAction(m_monthButton);
    column->addWidget(bar);

    m_area = new RecordListArea(this, column, QStringLiteral("暂无点检记录"), 16, 12);
    m_area->list()->setObjectName(QStringLiteral("recordCards"));
    m_view = m_area->view();

    // Comes last because it renders at once, and render() needs m_area and m_view in place.
    watchMonth(std::nullopt);
}

void MyRecordsPage::watchMonth(std::optional<QString> month)
{
    // The old query has to be unwatched while m_month still names it. Clearing m_shown then forces
    // a rebuild even if the new month's records equal the old ones, and the closing render() shows
    // the query's present state without waiting for the callback.
    m_store.unwatch(myRecordsProvider(m_month), this);
    m_month = std::move(month);
    m_shown.reset();
    m_store.watch(myRecordsProvider(m_month), this, [this] { render(); });
    render();
}

QCoro::Task<void> MyRecordsPage::chooseMonth()
{
    // The page can be destroyed while the picker is open, so the guard is tested after the wait,
    // before any member is used.
    QPointer<MyRecordsPage> self(this);
    const QDate today = Clock::now().date();
    // Always opens on the current month, whatever was chosen before.
    const std::optional<QString> picked = co_await showMonthPicker(this, QDate(today.year(), today.month(), 1));
    if (!self || !picked)
        co_return;
    watchMonth(*picked);
}

void MyRecordsPage::render()
{
    const auto& q = m_store.read(myRecordsProvider(m_month));
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        // After a failure the next good result rebuilds the cards. Loading leaves m_shown alone,
        // so a reload that brings equal records shows the existing cards again.
        m_shown.reset();
        m_view->showError(q.errorMessage(), false);
    } else {
        if (!m_shown || *m_shown != q.value())
            showRecords(q.value());
        m_view->showData();
    }
}

void MyRecordsPage::showRecords(const QList<InspectionRecord>& records)
{
    // m_shown is filled only here, together with the cards, so the comparison in render() is
    // against what the area holds. Clearing first keeps new cards from piling up behind the old
    // ones.
    m_shown = records;
    m_area->clear(records.isEmpty());
    for (const InspectionRecord& r : records)
        m_area->add(myRecordCard(r, m_area->list()));
}

void MyRecordsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_my_records_page.cpp"
