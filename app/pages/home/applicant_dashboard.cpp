/*
 * Shows an applicant the figures, the running machinery applications and two navigation cards,
 * each in a slot of its own so that one part can be rebuilt without the others. The cost query
 * feeds the figures and the navigation cards; the list of active applications feeds the figures
 * and the cards in the middle. Ending a use early runs as a free coroutine that does not depend on
 * the dashboard staying alive; when it succeeds it invalidates both queries, and the watchers then
 * redraw the page.
 */
#include "pages/home/applicant_dashboard.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Stands for "could not be read" in the figures and in the cost card, to tell a failure from a
// real 0.
const QString kApplicantFailedValue = QStringLiteral("—");

// A small label in its colour on a fill of the colour at 10 % and a border at 30 %, with an
// optional icon before the text.
void paintApplicantChip(QPainter& p, const QRect& area, const QColor& color, const QString& icon,
                        const QString& text, int px)
{
    // The chip is painted from the left: 6 px of padding, the optional icon with a 2 px gap, then
    // the text. applicantChipSize() adds up the same parts, so a change to the spacing has to be
    // made in both.
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    // Multiplies the colour's own alpha instead of replacing it: an opaque colour gives 0.1, one
    // at half opacity 0.05. The border follows the same rule with 0.3.
    fill.setAlphaF(color.alphaF() * 0.1);
    QColor border = color;
    border.setAlphaF(color.alphaF() * 0.3);
    // The half pixel puts the centre of the 1 px pen in the middle of the outermost pixels, so the
    // border is sharp and not cut off at the edge.
    const QRectF box = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);
    // With px = 11 and an area starting at 0, the text begins at 6 without an icon and at 6 + 11 +
    // 2 = 19 with one.
    int x = area.x() + 6;
    if (!icon.isEmpty()) {
        // The icon is a square of px by px, centred vertically by giving half of the spare height
        // to the top.
        AppIcons::paint(p, QRectF(x, area.y() + (area.height() - px) / 2.0, px, px), icon, color);
        x += px + 2;
    }
    p.setFont(appFont(px, QFont::DemiBold));
    p.setPen(color);
    p.drawText(QRect(x, area.y(), area.right() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

QSize applicantChipSize(const QString& icon, const QString& text, int px)
{
    // Must use the same font size and weight as paintApplicantChip(), or the measured width would
    // not fit the painted text.
    const QFontMetrics fm(appFont(px, QFont::DemiBold));
    const int iconPart = icon.isEmpty() ? 0 : px + 2;
    // For px = 11, an icon and a text 22 px wide this gives 6 + 13 + 22 + 6 = 47; without the icon
    // it is 34. The height leaves 3 px above and below the line.
    return QSize(6 + iconPart + fm.horizontalAdvance(text) + 6, fm.height() + 6);
}

// A status or hazard tag.
class ApplicantTag : public QWidget {
public:
    ApplicantTag(const QString& text, ColorRole color, const QString& icon, QWidget* parent)
        : QWidget(parent), m_text(text), m_color(color), m_icon(icon)
    {
        setObjectName(QStringLiteral("applicantTag"));
        setAccessibleName(text);
        // Fixed in both directions, so the tag keeps the width from sizeHint() and the stretch in
        // the card's top row takes the spare room.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    PaletteColor color() const { return m_color; }
    QSize sizeHint() const override { return applicantChipSize(m_icon, m_text, 11); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour role is resolved at each paint and not stored as a finished colour, so a
        // repaint picks up the palette in force.
        QPainter p(this);
        paintApplicantChip(p, rect(), m_color.resolve(), m_icon, m_text, 11);
    }

private:
    QString m_text;
    PaletteColor m_color;
    QString m_icon;
};

// A card's small action: its label in the colour, drawn as a tag.
class ApplicantTextButton : public QAbstractButton {
public:
    // The accessible name is only the label, and each application's card has the same two labels.
    // The application number in the description tells a screen reader user which card a button
    // belongs to.
    ApplicantTextButton(const QString& text, ColorRole color, const QString& applicationNo, QWidget* parent)
        : QAbstractButton(parent), m_color(color)
    {
        installKitAccessibility();
        setObjectName(QStringLiteral("applicantCardButton"));
        setText(text);
        setAccessibleName(text);
        setAccessibleDescription(applicationNo);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    PaletteColor color() const { return m_color; }
    // Chip size plus 4 px in width and 2 px in height. The 12 must match the size given to
    // paintApplicantChip() in paintEvent().
    QSize sizeHint() const override { return applicantChipSize(QString(), text(), 12) + QSize(4, 2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintApplicantChip(p, rect(), m_color.resolve(), QString(), text(), 12);
        // QAbstractButton draws nothing itself, so keyboard focus is visible only through this
        // ring.
        if (hasFocus()) {
            p.setPen(QPen(AppColors::gold(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    PaletteColor m_color;
};

// One of the two cards at the bottom: a large gold icon, the title and a subtitle.
FeatureCard* applicantNavCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                              QWidget* parent)
{
    auto* card = new FeatureCard(icon, title, subtitle, std::move(onTap), std::nullopt, parent);
    card->setObjectName(QStringLiteral("applicantNavCard"));
    card->setIconPixelSize(32);
    card->setSubtitlePixelSize(11);
    // Ignoring the width hint lets the equal stretch factors in renderNav() split the row in half,
    // whatever the length of title and subtitle.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return card;
}

// An icon in the secondary text colour before a line of text.
QWidget* applicantInfoRow(const QString& icon, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("applicantInfoRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new IconView(icon, 14, ColorRole::Text2, row), 0, Qt::AlignVCenter);
    auto* line = new DashText(text, 12, QFont::Normal, ColorRole::Text, row);
    line->setObjectName(QStringLiteral("applicantInfoText"));
    line->setElide(true);
    // The line asks for no width of its own and is elided, so a long purpose or place is shortened
    // instead of pushing the card wider than the page.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(line, 1);
    return row;
}

// Outlives the dashboard: a home refresh may replace it while the dialog or the call waits.
// Only a confirmation ends the use; what follows is told only while the dashboard is shown,
// and the two queries the early end itself leaves alone are reloaded in any case.
QCoro::Task<void> applicantEarlyEnd(QPointer<ApplicantDashboard> dashboard, Store* store,
                                    MachineryApplication application)
{
    // dashboard and application are parameters taken by value, so both live in the coroutine's
    // frame. The card that was clicked, and the list its data came from, may be gone when the
    // dialog is answered.
    const bool confirmed = co_await confirmEarlyEnd(dashboard.data(), application.applicationNo,
                                                    application.scheduledStart, application.vehicleDisplay());
    if (!confirmed)
        co_return;
    std::optional<QString> failure;
    try {
        co_await store->read(machineryActionsProvider).earlyEnd(application.id);
    } catch (...) {
        // std::current_exception() has a value only inside the handler, so the exception is turned
        // into text here and the decision what to show is left until after it.
        failure = errorText(std::current_exception());
    }
    // After a failure the use has not been reported as ended, so the queries are not invalidated
    // and the card stays for another try.
    if (failure) {
        if (dashboard)
            showColoredSnackBar(dashboard, *failure, ColorRole::Danger);
        co_return;
    }
    if (dashboard)
        showColoredSnackBar(dashboard, QStringLiteral("用车已结束"), ColorRole::Success);
    // Reached without a dashboard as well: the store is shared, and a dashboard built in the
    // meantime would otherwise go on showing the ended use.
    store->invalidate(activeMachineryApplicationsProvider);
    store->invalidate(machineryCostStatsProvider);
}

QVBoxLayout* applicantSlot(QVBoxLayout* column)
{
    // The slots are added to the column once, in the constructor, which fixes the order of the
    // parts; later renders only change what is inside them.
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(6);
    column->addLayout(slot);
    return slot;
}

} // namespace

QString ApplicantDashboard::rateText(double rate)
{
    // FloatingPointShortest gives the fewest digits that still read back as the same number, so
    // 85.5 stays "85.5" and no run of zeros appears.
    QString text = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    // A whole number comes out without a point, so 80 is first "80" and then "80.0"; a rate thus
    // has at least one decimal.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString ApplicantDashboard::assignedVehicleLine(const MachineryApplication& a)
{
    QStringList kind;
    // Type and model are both optional. A missing or empty one is skipped, so no stray space gets
    // into the brackets.
    for (const auto& part : {a.assignedVehicleType, a.assignedVehicleModel})
        if (part && !part->isEmpty())
            kind << *part;
    const QString plate = a.assignedPlate.value_or(QString());
    // Plate A1 with type T and model M gives "A1（T M）", with the type alone "A1（T）", and with
    // neither just "A1", without empty brackets.
    if (kind.isEmpty())
        return plate;
    return plate + QStringLiteral("（") + kind.join(QLatin1Char(' ')) + QStringLiteral("）");
}

ApplicantDashboard::ApplicantDashboard(const PageContext& ctx, QWidget* parent) : HomeDashboard(ctx, parent)
{
    // The slots are created from top to bottom before any render method runs, since each of those
    // writes into its slot.
    QVBoxLayout* column = addScrollColumn(QStringLiteral("applicantDashboardScroll"));
    m_statsSlot = applicantSlot(column);
    m_activeSlot = applicantSlot(column);
    m_navSlot = applicantSlot(column);
    column->addStretch(1);

    if (m_ctx.store) {
        // Cost statistics appear in the figures and in the subtitle of the cost card, so both
        // parts are redrawn. The list of running applications, watched next, concerns the figures
        // and the middle part.
        m_ctx.store->watch(machineryCostStatsProvider, this, [this] {
            renderStats();
            renderNav();
        });
        m_ctx.store->watch(activeMachineryApplicationsProvider, this, [this] {
            renderStats();
            renderActive();
        });
    }
    // The first drawing, also for a page without a store: the figures then read 0, the middle part
    // is empty and the cost card shows its loading text.
    renderStats();
    renderActive();
    renderNav();
}

QList<HomeRefreshTarget> ApplicantDashboard::ownRefreshTargets() const
{
    return {{"machineryCostStatsProvider", &invalidateAll<machineryCostStatsProvider>},
            {"activeMachineryApplicationsProvider", &invalidateAll<activeMachineryApplicationsProvider>}};
}

void ApplicantDashboard::renderStats()
{
    // Both stay null without a store, and each later use tests for that.
    const QueryState<MachineryCostStats>* cost = nullptr;
    const QueryState<QList<MachineryApplication>>* active = nullptr;
    if (m_ctx.store) {
        cost = &m_ctx.store->read(machineryCostStatsProvider);
        active = &m_ctx.store->read(activeMachineryApplicationsProvider);
    }
    // Without data a figure reads 0, but a failed read reads "—": it is not "none".
    const MachineryCostStats* stats = cost ? cost->valueOrNull() : nullptr;
    // A value counts for more than an error: if a reload fails while the earlier value is still
    // held, the figure goes on showing that value. "—" appears only when there is an error and no
    // value.
    const bool costFailed = cost && !stats && cost->hasError();
    const QList<MachineryApplication>* running = active ? active->valueOrNull() : nullptr;
    const bool activeFailed = active && !running && active->hasError();
    const qsizetype runningCount = running ? running->size() : 0;

    // Builds one figure. An empty route leaves tap unset, so only the cells with a route lead
    // anywhere: 申请用车 and 本月申请. The route is captured by value because the string belongs to this
    // call.
    auto cell = [this](const QString& value, const QString& label, const char* icon, ColorRole color,
                       const QString& route) {
        TapAction tap;
        if (!route.isEmpty())
            tap = [this, route] { push(route); };
        auto* item = new StatValueItem(value, label, QString::fromLatin1(icon), PaletteColor(color), tap);
        item->setIconPixelSize(28);
        item->setValuePixelSize(22);
        return static_cast<QWidget*>(item);
    };
    // stats can be null while the query is still loading, so each cost cell falls back to 0. The
    // first cell has no figure at all and serves as a button.
    auto* row = new StatsRow({
        cell(QString(), QStringLiteral("申请用车"), "add_circle_outline", ColorRole::Gold,
             QStringLiteral("/machinery/apply")),
        cell(activeFailed ? kApplicantFailedValue : QString::number(runningCount), QStringLiteral("进行中"),
             "play_circle_outline", runningCount == 0 ? ColorRole::Text2 : ColorRole::Success, QString()),
        cell(costFailed ? kApplicantFailedValue : QString::number(stats ? stats->thisMonth.totalCount : 0),
             QStringLiteral("本月申请"), "assignment", ColorRole::Text, QStringLiteral("/machinery/my-applications")),
        cell(costFailed ? kApplicantFailedValue : Money::yuanShort(stats ? stats->thisMonth.totalCost : 0.0),
             QStringLiteral("本月费用"), "monetization_on", ColorRole::Danger, QString()),
    });
    row->setObjectName(QStringLiteral("applicantStats"));
    place(m_statsSlot, row);
    // The row has just been created, and Qt puts new widgets at the end of the tab order. Without
    // this call, Tab would reach them after the parts further down the page.
    orderTabByLayout(this);
}

void ApplicantDashboard::renderActive()
{
    // A null pointer covers a missing store, a query still loading and a failed one without an
    // earlier value; they are handled alike below.
    const QList<MachineryApplication>* running =
        m_ctx.store ? m_ctx.store->read(activeMachineryApplicationsProvider).valueOrNull() : nullptr;
    // Nothing while loading, after a failure or without a running application.
    if (!running || running->isEmpty()) {
        // An empty slot instead of a heading with nothing under it. This also removes the cards
        // when the last use has ended.
        place(m_activeSlot, nullptr);
        orderTabByLayout(this);
        return;
    }
    // Everything is built under this one widget, which is handed to the slot in a single step at
    // the end, so no half-filled list is on the page.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("applicantActiveList"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 0, 0);
    heading->setSpacing(6);
    heading->addWidget(new IconView(QStringLiteral("play_circle_outline"), 18, ColorRole::Gold, list));
    auto* title = new DashText(QStringLiteral("进行中用车"), 14, QFont::DemiBold, ColorRole::Gold, list);
    title->setObjectName(QStringLiteral("applicantActiveHeading"));
    heading->addWidget(title);
    heading->addStretch(1);
    col->addLayout(heading);

    // The list belongs to the store and can be replaced later, so nothing that outlives this loop
    // may keep a reference to a.
    for (const MachineryApplication& a : *running) {
        Card::Style style;
        style.color = PaletteColor(ColorRole::Surface);
        style.borderColor = PaletteColor(ColorRole::Success, 0.4);
        style.padding = 12;
        auto* card = new Card(style, list);
        card->setObjectName(QStringLiteral("applicantActiveCard"));
        card->setAccessibleName(a.applicationNo);
        card->setProperty("applicationId", a.id);
        QVBoxLayout* body = card->body();
        body->setSpacing(6);

        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* number = new DashText(a.applicationNo, 13, QFont::Bold, ColorRole::Gold, card);
        number->setObjectName(QStringLiteral("applicantApplicationNo"));
        top->addWidget(number);
        top->addWidget(new ApplicantTag(a.statusLabel(), ColorRole::Warning, QString(), card));
        if (a.isHazardous)
            top->addWidget(new ApplicantTag(QStringLiteral("危险"), ColorRole::Danger, QStringLiteral("warning"), card));
        top->addStretch(1);
        auto* end = new ApplicantTextButton(QStringLiteral("提前结束"), ColorRole::Danger, a.applicationNo, card);
        // Copies the application into the handler, as the click comes when the loop variable and
        // perhaps the store's list no longer exist.
        connect(end, &QAbstractButton::clicked, this, [this, a] { endEarly(a); });
        top->addWidget(end);
        auto* detail = new ApplicantTextButton(QStringLiteral("详情"), ColorRole::Success, a.applicationNo, card);
        const QString detailRoute = QStringLiteral("/machinery/detail/%1").arg(a.id);
        connect(detail, &QAbstractButton::clicked, this, [this, detailRoute] { push(detailRoute); });
        top->addWidget(detail);
        body->addLayout(top);

        body->addWidget(applicantInfoRow(QStringLiteral("directions_car"),
                                         a.vehicleType + QStringLiteral(" · ") + a.typeLabel() + QStringLiteral("用车"),
                                         card));

        // The plate alone decides: without one the application counts as waiting, and a type,
        // driver or rate is not shown even if it is set.
        const bool assigned = a.assignedPlate && !a.assignedPlate->isEmpty();
        auto* box = new DashFill(assigned ? PaletteColor(ColorRole::Gold, 0.06) : PaletteColor(ColorRole::Warning, 0.08),
                                 6, card);
        box->setObjectName(assigned ? QStringLiteral("applicantVehicleBox") : QStringLiteral("applicantWaitingBox"));
        auto* boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(10, 8, 10, 8);
        boxCol->setSpacing(4);
        if (!assigned) {
            auto* waiting = new QHBoxLayout;
            waiting->setSpacing(6);
            waiting->addWidget(new IconView(QStringLiteral("hourglass_empty"), 14, ColorRole::Warning, box));
            auto* text = new DashText(QStringLiteral("等待调度员分派车辆"), 12, QFont::Normal, ColorRole::Warning, box);
            text->setObjectName(QStringLiteral("applicantInfoText"));
            waiting->addWidget(text, 1);
            boxCol->addLayout(waiting);
        } else {
            boxCol->addWidget(applicantInfoRow(QStringLiteral("local_shipping"), assignedVehicleLine(a), box));
            // Driver and rate are optional and get a row only if present. A rate of 0 is present
            // and shows as "¥0.0/h"; an unset one shows nothing.
            if (a.driverName && !a.driverName->isEmpty())
                boxCol->addWidget(applicantInfoRow(QStringLiteral("person"), *a.driverName, box));
            if (a.hourlyRate)
                boxCol->addWidget(applicantInfoRow(QStringLiteral("payments"),
                                                   QStringLiteral("¥") + rateText(*a.hourlyRate) + QStringLiteral("/h"),
                                                   box));
        }
        body->addWidget(box);

        body->addWidget(applicantInfoRow(QStringLiteral("schedule"),
                                         a.scheduledStart + QStringLiteral(" — ") + a.scheduledEnd, card));
        // The altitude goes in brackets after the place and is trimmed first, so one of only
        // spaces leaves the place alone. Place P with altitude " 4500 " gives "P (4500)".
        QString placeText = a.workLocation;
        const QString altitude = a.workAltitude.value_or(QString()).trimmed();
        if (!altitude.isEmpty())
            placeText += QStringLiteral(" (") + altitude + QStringLiteral(")");
        body->addWidget(applicantInfoRow(QStringLiteral("place"), placeText, card));
        body->addWidget(applicantInfoRow(QStringLiteral("assignment"), a.workPurpose, card));
        col->addWidget(card);
    }
    place(m_activeSlot, list);
    orderTabByLayout(this);
}

void ApplicantDashboard::renderNav()
{
    const QueryState<MachineryCostStats>* cost = m_ctx.store ? &m_ctx.store->read(machineryCostStatsProvider) : nullptr;
    // The loading text is the starting value and stays when there is neither a value nor an error.
    // As with the figures, an earlier value wins over a later error.
    QString subtitle = QStringLiteral("加载中...");
    if (const MachineryCostStats* stats = cost ? cost->valueOrNull() : nullptr)
        subtitle = QStringLiteral("累计 ") + Money::yuan(stats->allTime.totalCost);
    else if (cost && cost->hasError())
        subtitle = kApplicantFailedValue;

    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("applicantNavCards"));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Both cards get stretch 1 and ignore their width hints, so they share the row equally.
    row->addWidget(applicantNavCard(QStringLiteral("receipt"), QStringLiteral("申请记录"), QStringLiteral("查看·提前结束"),
                                        [this] { push(QStringLiteral("/machinery/my-applications")); }, host),
                   1);
    row->addWidget(applicantNavCard(QStringLiteral("bar_chart"), QStringLiteral("费用统计"), subtitle,
                                        [this] { push(QStringLiteral("/machinery/cost-stats")); }, host),
                   1);
    place(m_navSlot, host);
    orderTabByLayout(this);
}

void ApplicantDashboard::endEarly(const MachineryApplication& application)
{
    // Checked before the coroutine starts, because it uses the store pointer without testing it
    // again.
    if (!m_ctx.store)
        return;
    // The guarded pointer turns null if the dashboard is replaced while the coroutine waits, and
    // the store is passed on its own so that it is not reached through the dashboard.
    spawn(this, applicantEarlyEnd(QPointer<ApplicantDashboard>(this), m_ctx.store, application));
}

#include "moc_applicant_dashboard.cpp"
