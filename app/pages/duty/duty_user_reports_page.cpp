/*
 * Lists one person's duty reports as cards, in the order the provider delivers them. The
 * constructor builds an empty scrolled column, watches dutyUserReportsProvider for the given user
 * and renders once; each later change renders again. render() shows the loading or error state, or
 * else throws the old cards away and builds new ones, with cardColor() and coordinateText()
 * supplying the parts that depend on a report's values. A report with a position also gets a
 * button that opens the map on that report alone.
 */
#include "pages/duty/duty_user_reports_page.h"

#include "core/app_error.h"
#include "pages/duty/duty_map_page.h"
#include "pages/duty/duty_page_parts.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

DutyUserReportsPage::DutyUserReportsPage(const PageContext& ctx, qint64 userId, QString userName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_userId(userId)
{
    setObjectName(QStringLiteral("dutyUserReportsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The name is used for the title alone and is not kept; the reports are found by m_userId.
    column->addWidget(new AppBar(userName + QStringLiteral(" · 全部报备记录"), m_ctx.router, this));

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyUserReportsScroll"), 10, QMargins(12, 12, 12, 12));
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = content.column->parentWidget();
    m_column = content.column;
    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyUserReportsBody"));
    column->addWidget(m_view, 1);

    m_store.watch(dutyUserReportsProvider(m_userId), this, [this] { render(); });
    // Needs m_view, m_list and m_column, so it stays behind their creation.
    render();
}

ColorRole DutyUserReportsPage::cardColor(const QString& status)
{
    if (status == u"overtime")
        return ColorRole::Warning;
    if (status == u"working")
        return ColorRole::Gold;
    // An unknown or empty status ends here too, so a new status code gets the success colour until
    // it has a branch of its own.
    return ColorRole::Success;
}

QString DutyUserReportsPage::coordinateText(const DutyReport& report)
{
    // Guards the two dereferences below, which would be undefined on an empty optional.
    if (!report.hasPosition())
        return {};
    // Longitude comes first. For example, longitude 121.47371 and latitude 31.23046 give
    // "坐标：121.4737, 31.2305".
    return QStringLiteral("坐标：%1, %2").arg(*report.longitude, 0, 'f', 4).arg(*report.latitude, 0, 'f', 4);
}

// Rebuilds the whole list from the provider's current state. While loading or after a failure it
// returns early, so the column and m_cards keep what the last successful render put there.
void DutyUserReportsPage::render()
{
    const auto& q = m_store.read(dutyUserReportsProvider(m_userId));
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(QStringLiteral("加载失败: ") + errorText(q.errorMessage()), false);
        return;
    }
    clearColumn(m_column);
    // These pointers belong to the cards just cleared from the column, so the list must be emptied
    // with it or cards() would hand out stale ones.
    m_cards.clear();
    // A local copy of the list; a missing value counts as no reports and shows the same text as an
    // empty list.
    const QList<DutyReport> reports = q.value() ? q.value()->reports : QList<DutyReport>();
    if (reports.isEmpty()) {
        QLabel* empty = roleLabel(QStringLiteral("暂无报备记录"), 14, "text2", m_list);
        empty->setObjectName(QStringLiteral("dutyUserReportsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_column->addWidget(empty);
    }
    for (const DutyReport& report : reports) {
        const ColorRole role = cardColor(report.status);
        Card::Style style;
        style.padding = 12;
        style.borderColor = PaletteColor(role, 0.4);
        auto* card = new Card(style, m_list);
        card->setObjectName(QStringLiteral("dutyUserReport_%1").arg(report.id));
        QVBoxLayout* body = card->body();
        body->setSpacing(6);

        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new IconView(QStringLiteral("circle"), 10, role, card));
        QLabel* status = roleLabel(report.statusLabel(), 14, "text", card, QFont::Bold);
        status->setObjectName(QStringLiteral("dutyUserReportStatus"));
        head->addWidget(status, 1);
        QLabel* time = roleLabel(TimeFmt::display(report.reportedAt), 12, "text2", card);
        time->setObjectName(QStringLiteral("dutyUserReportTime"));
        head->addWidget(time);
        body->addLayout(head);

        QLabel* place = roleLabel(report.locationDesc.isEmpty() ? QStringLiteral("（无位置描述）") : report.locationDesc,
                                  13, "text", card);
        place->setObjectName(QStringLiteral("dutyUserReportPlace"));
        place->setWordWrap(true);
        body->addWidget(place);
        // This row depends on the text alone and not on the status, so a report of another status
        // that carries an end time shows it as well.
        if (!report.expectedEndTime.isEmpty()) {
            QLabel* end = roleLabel(QStringLiteral("预计加班结束：") + report.expectedEndTime, 13, "warning", card);
            end->setObjectName(QStringLiteral("dutyUserReportEnd"));
            body->addWidget(end);
        }
        if (report.hasPosition()) {
            auto* where = new QHBoxLayout;
            QLabel* coordinates = roleLabel(coordinateText(report), 12, "text2", card);
            coordinates->setObjectName(QStringLiteral("dutyUserReportCoordinates"));
            where->addWidget(coordinates, 1);
            auto* map = new DutyAccentButton(QStringLiteral("map"), QStringLiteral("地图落点"), QStringLiteral("text"), card);
            map->setObjectName(QStringLiteral("dutyUserReportMap_%1").arg(report.id));
            // The visible caption is the same on every card, so the time is added to tell the
            // buttons apart for a screen reader.
            map->setAccessibleName(QStringLiteral("地图落点 ") + TimeFmt::display(report.reportedAt));
            // The report is captured by value, because the list being looped over is gone once
            // render() returns and the click comes later.
            connect(map, &QPushButton::clicked, this,
                    [this, report] { openDutyMap(m_ctx, QList<DutyReport>{report}, false); });
            where->addWidget(map);
            body->addLayout(where);
        }
        card->setAccessibleName(report.statusLabel() + QLatin1Char(' ') + TimeFmt::display(report.reportedAt));
        m_column->addWidget(card);
        m_cards.append(card);
    }
    // Takes up the spare height below the cards, so a short list stays at the top.
    m_column->addStretch(1);
    m_view->showData();
}

#include "moc_duty_user_reports_page.cpp"
