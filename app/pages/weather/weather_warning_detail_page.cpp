/*
 * Shows one weather warning and carries out the changes a user makes to it. The constructor builds
 * a fixed frame of head, scroll column and view, then watches the warning's detail and the login
 * state; both lead to render(), which picks loading, error or data. showWarning() rebuilds the
 * column from top to bottom, and its helpers append to the same m_column, so the order of calls is
 * the order on screen. A button click ends in change(), which touches no content widget but
 * invalidates providers, so the new state comes back through render().
 */
#include "pages/weather/weather_warning_detail_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "pages/weather/weather_parts.h"
#include "providers/auth_provider.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


namespace {

// The chip text of an automatic action; any other text unchanged.
QString autoActionLabel(const QString& code)
{
    if (code == u"suspend_dispatch")
        return QStringLiteral("暂停调度");
    if (code == u"recall_drivers")
        return QStringLiteral("通知驾驶员回撤");
    // A code without a label is shown as it came, so a new action still gets its chip.
    return code;
}

// The label of an operation-log entry's "action_type"; any other value unchanged.
QString logActionLabel(const QString& type)
{
    // Built once, on the first call. The text for recall_drivers is shorter here than on the chip,
    // so the two mappings can't be merged without changing what the user reads.
    static const QHash<QString, QString> labels{
        {QStringLiteral("resolve"), QStringLiteral("解除")},
        {QStringLiteral("acknowledge"), QStringLiteral("确认")},
        {QStringLiteral("suspend_dispatch"), QStringLiteral("暂停调度")},
        {QStringLiteral("recall_drivers"), QStringLiteral("通知回撤")},
    };
    return labels.value(type, type);
}

// Takes an entry's result ("resolved"), not its action type ("resolve"), which logActionLabel()
// takes. Any other result, an empty one included, gets the neutral text colour.
ColorRole logResultColor(const QString& result)
{
    if (result == u"resolved")
        return ColorRole::Success;
    if (result == u"acknowledged")
        return ColorRole::Warning;
    return ColorRole::Text2;
}

// The radius of 3 is half the fixed side of 6, which makes the box round; change the two together.
QWidget* detailDot(PaletteColor color, QWidget* parent)
{
    WeatherBoxLook look;
    look.fill = color;
    look.radius = 3;
    auto* dot = new WeatherBox(look, parent);
    dot->setFixedSize(6, 6);
    return dot;
}

} // namespace

// ctx.store is dereferenced at once and must not be null. The id is read from the route here and
// then stays the key of the detail provider.
WeatherWarningDetailPage::WeatherWarningDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_router(ctx.router), m_warningId(ctx.intParam(QStringLiteral("warningId")))
{
    setObjectName(QStringLiteral("weatherWarningDetailPage"));
    // Someone else may acknowledge or resolve the warning while it is shown.
    QVBoxLayout* page = addPageHead(this, QStringLiteral("预警详情"), ctx.router, [this] {
                            m_store.invalidate(warningDetailProvider(m_warningId));
                        }).column;

    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("warningDetailScroll"), 12, QMargins(14, 14, 14, 14));
    // m_content is the parent of the widgets built later and m_column lays them out; both stay the
    // same over every rebuild.
    m_content = scroll.scroll->widget();
    m_column = scroll.column;
    m_view = new AsyncView(scroll.scroll, this);
    m_view->setObjectName(QStringLiteral("warningDetailBody"));
    page->addWidget(m_view, 1);

    // render() uses m_view, m_content and m_column, so the watches and the first call come after
    // these are set. The login state is watched too, because it decides whether the resolve button
    // exists.
    m_store.watch(warningDetailProvider(m_warningId), this, [this] { render(); });
    m_store.watch(authProvider, this, [this] { render(); });
    render();
}

// Looked up by name on each call, because showWarning() builds new buttons and a stored pointer
// would go stale. The result is null when there is no such button, for instance before the first
// data.
QPushButton* WeatherWarningDetailPage::acknowledgeButton() const
{
    return m_content->findChild<QPushButton*>(QStringLiteral("acknowledgeButton"));
}

// addActionRow() creates this button only for a user who may resolve, so callers must expect null.
QPushButton* WeatherWarningDetailPage::resolveButton() const
{
    return m_content->findChild<QPushButton*>(QStringLiteral("resolveButton"));
}

void WeatherWarningDetailPage::render()
{
    const auto& q = m_store.read(warningDetailProvider(m_warningId));
    if (q.isLoading()) {
        // m_shown is kept while loading: if the fetch brings an equal warning, the column already
        // built is simply shown again.
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // Forgetting the shown pair forces a rebuild with the next data, even if it equals what
        // was there before the failure.
        m_shown.reset();
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    // A fetch can succeed and still hold no warning. That case has its own text and the neutral
    // colour, to tell it from a failed fetch.
    if (!q.value()) {
        m_shown.reset();
        m_view->showError(QStringLiteral("预警不存在"), false, ColorRole::Text2);
        return;
    }
    const std::optional<User>& user = m_store.read(authProvider).state().user;
    // Without a user the right is false: the warning is still shown, only without the resolve
    // button.
    const bool mayResolve = user && user->canResolveWarning();
    // Both halves of the pair count. If the warning is equal but the right went from false to
    // true, the second comparison triggers the rebuild that adds the resolve button. The test of
    // m_shown comes first because the other two dereference it.
    if (!m_shown || m_shown->first != *q.value() || m_shown->second != mayResolve)
        showWarning(*q.value(), mayResolve);
    // Needed even without a rebuild, since the view may still show the loading state.
    m_view->showData();
}

void WeatherWarningDetailPage::showWarning(const WeatherWarning& warning, bool mayResolve)
{
    // Recorded here so that the next render() compares against exactly what the column was built
    // from.
    m_shown = std::make_pair(warning, mayResolve);
    clearColumn(m_column);
    m_column->addWidget(headerPanel(warning));
    // A missing title and an empty one are treated alike: no label, so no blank line in the
    // column.
    const QString title = warning.title.value_or(QString());
    if (!title.isEmpty()) {
        auto* t = roleLabel(title, 16, "text", m_content, QFont::DemiBold);
        t->setObjectName(QStringLiteral("warningTitle"));
        t->setWordWrap(true);
        m_column->addWidget(t);
    }
    addInfoRows(warning);

    const QString description = warning.description.value_or(QString());
    // A caption is added only together with its content, so no heading stands over nothing. The
    // two lists below follow the same rule.
    if (!description.isEmpty()) {
        addCaption(QStringLiteral("描述"));
        auto* d = roleLabel(description, 14, "text", m_content);
        d->setObjectName(QStringLiteral("warningDescription"));
        d->setWordWrap(true);
        m_column->addWidget(d);
    }

    if (!warning.autoActions.isEmpty()) {
        addCaption(QStringLiteral("系统联动"));
        auto* chips = new QWidget(m_content);
        chips->setObjectName(QStringLiteral("autoActions"));
        auto* flow = new FlowLayout(chips, 6, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& code : warning.autoActions) {
            auto* chip = new Pill(autoActionLabel(code), ColorRole::Danger, Pill::Kind::Tinted, chips);
            chip->setObjectName(QStringLiteral("autoActionChip"));
            chip->setFont(appFont(11));
            chip->setFillOpacity(0.1);
            chip->setBorderOpacity(0);
            chip->setRadius(4);
            flow->addWidget(chip);
        }
        m_column->addWidget(chips);
    }

    if (!warning.actions.isEmpty()) {
        addCaption(QStringLiteral("操作记录"));
        for (const WeatherActionLog& entry : warning.actions) {
            // Each entry is a widget of its own so that one accessible name can cover its time,
            // action and detail.
            auto* item = new QWidget(m_content);
            item->setObjectName(QStringLiteral("logEntry"));
            auto* line = new QHBoxLayout(item);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            // The dot stands level with the first line.
            auto* dotColumn = new QVBoxLayout;
            dotColumn->setContentsMargins(0, 5, 0, 0);
            dotColumn->addWidget(detailDot(logResultColor(entry.result), item));
            // The stretch takes up the height left over when the detail wraps, which keeps the dot
            // at the top.
            dotColumn->addStretch(1);
            line->addLayout(dotColumn);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            // The time is joined on unformatted: type "resolve" executed at T reads "解除 · T".
            const QString first = logActionLabel(entry.actionType) + QStringLiteral(" · ") + entry.executedAt;
            auto* firstLabel = roleLabel(first, 12, "text", item);
            firstLabel->setObjectName(QStringLiteral("logLine"));
            texts->addWidget(firstLabel);
            // The accessible name grows with the visible text: the first line, then a blank and
            // the detail if there is one.
            QString spoken = first;
            const QString detail = entry.actionDetail;
            if (!detail.isEmpty()) {
                auto* d = roleLabel(detail, 11, "text2", item);
                d->setObjectName(QStringLiteral("logDetail"));
                d->setWordWrap(true);
                texts->addWidget(d);
                spoken += QLatin1Char(' ') + detail;
            }
            line->addLayout(texts, 1);
            item->setAccessibleName(spoken);
            m_column->addWidget(item);
        }
    }

    // A resolved warning takes no further change and gets no row. For any other status
    // addActionRow() decides button by button.
    if (warning.status != u"resolved")
        addActionRow(warning, mayResolve);

    auto* back = new QPushButton(AppIcons::icon(QStringLiteral("arrow_back"), 16, AppColors::text2()),
                                 QStringLiteral("返回"), m_content);
    back->setObjectName(QStringLiteral("warningBackButton"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setProperty("fg", QStringLiteral("text2"));
    back->setAccessibleName(QStringLiteral("返回"));
    connect(back, &QPushButton::clicked, this, [this] { m_router->pop(); });
    m_column->addWidget(back, 0, Qt::AlignHCenter);
    // Keeps the content at the top when it is shorter than the page.
    m_column->addStretch(1);
    // Comes after the last addWidget(), because the tab order is taken from the finished layout.
    orderTabByLayout(m_content);
}

// Returns the panel for the caller to place; m_content already owns it as its parent.
QWidget* WeatherWarningDetailPage::headerPanel(const WeatherWarning& warning)
{
    // Resolved to a plain colour once per build, so gradient, border, icon and label text all
    // derive from the same value.
    const QColor level = weatherLevelPaletteColor(warning.level).resolve();
    WeatherBoxLook look;
    look.gradient = std::make_pair(PaletteColor(level, 0.2), PaletteColor(level, 0.05));
    look.border = PaletteColor(level, 0.3);
    look.borderWidth = 1;
    look.radius = 12;
    auto* panel = new WeatherBox(look, m_content);
    panel->setObjectName(QStringLiteral("warningHeader"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 18, 16, 18);
    column->setSpacing(6);
    auto* icon = new IconView(WeatherIconHelper::fromWeatherType(warning.weatherType), 48, PaletteColor(level), panel);
    icon->setObjectName(QStringLiteral("warningIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    const QString levelText = WeatherWords::levelLabel(warning.level);
    auto* levelLabel = new QLabel(levelText, panel);
    levelLabel->setObjectName(QStringLiteral("warningLevel"));
    levelLabel->setFont(appFont(22, QFont::Bold));
    // name() gives "#rrggbb" without alpha, so the text has the full level colour while the box
    // behind it is only tinted.
    levelLabel->setStyleSheet(QStringLiteral("color: %1;").arg(level.name()));
    levelLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(levelLabel);
    QString spoken = levelText;
    // The badge depends on this one source value; a warning from any other source has neither the
    // badge nor the words in the accessible name.
    if (warning.source == u"qweather") {
        auto* badge = new Pill(QStringLiteral("政府发布"), ColorRole::Gold, Pill::Kind::Tinted, panel);
        badge->setObjectName(QStringLiteral("governmentBadge"));
        badge->setFontPixelSize(11);
        badge->setFillOpacity(0.15);
        badge->setBorderOpacity(0);
        badge->setRadius(4);
        column->addWidget(badge, 0, Qt::AlignHCenter);
        spoken += QStringLiteral(" 政府发布");
    }
    panel->setAccessibleName(spoken);
    return panel;
}

// Gathers the label and value pairs first and then builds all rows in one loop, so a new field
// needs only one more append. Type, zone, status and trigger time are always listed; the others
// only when they have a value.
void WeatherWarningDetailPage::addInfoRows(const WeatherWarning& warning)
{
    QList<std::pair<QString, QString>> rows;
    // value_or() folds a missing number into an empty one, so the dereference below is reached
    // only when a value exists.
    if (!warning.warningNo.value_or(QString()).isEmpty())
        rows.append({QStringLiteral("预警编号"), *warning.warningNo});
    rows.append({QStringLiteral("预警类型"), WeatherWords::typeLabel(warning.weatherType)});
    rows.append({QStringLiteral("区域"), warning.zoneName.value_or(QStringLiteral("-"))});
    // A value of 12.5 with the unit "mm" reads "12.5 mm"; without a unit, trimmed() removes the
    // blank left at the end and "12.5" remains.
    if (warning.measuredValue)
        rows.append({QStringLiteral("监测值"),
                     (weatherFixed(*warning.measuredValue, 1) + QLatin1Char(' ') + warning.measuredUnit.value_or(QString()))
                         .trimmed()});
    rows.append({QStringLiteral("状态"), WeatherWords::statusLabel(warning.status)});
    // The trigger time falls back to the creation time, and to "-" if that is missing as well.
    rows.append({QStringLiteral("触发时间"),
                 warning.triggeredAt ? *warning.triggeredAt : warning.createdAt.value_or(QStringLiteral("-"))});
    if (warning.resolvedAt)
        rows.append({QStringLiteral("解除时间"), *warning.resolvedAt});
    if (!warning.resolverName.value_or(QString()).isEmpty())
        rows.append({QStringLiteral("解除人"), *warning.resolverName});

    auto* box = new QWidget(m_content);
    box->setObjectName(QStringLiteral("infoRows"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& [label, value] : rows) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("infoRow"));
        row->setAccessibleName(label + QLatin1Char(' ') + value);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* name = roleLabel(label, 13, "text2", row);
        name->setObjectName(QStringLiteral("infoLabel"));
        // Every row has its own layout, so only a fixed label width lines the values up below each
        // other. The top alignment keeps the label beside the first line of a wrapped value.
        name->setFixedWidth(80);
        line->addWidget(name, 0, Qt::AlignTop);
        auto* shown = roleLabel(value, 14, "text", row);
        shown->setObjectName(QStringLiteral("infoValue"));
        shown->setWordWrap(true);
        // Lets the user mark and copy a value, such as the warning number.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(shown, 1);
        column->addWidget(row);
    }
    m_column->addWidget(box);
}

// Appends at the current end of the column, so it must be called right before the content it
// names.
void WeatherWarningDetailPage::addCaption(const QString& caption)
{
    auto* label = roleLabel(caption, 12, "text2", m_content);
    label->setObjectName(QStringLiteral("caption"));
    m_column->addWidget(label);
}

// Which buttons appear depends on status and right: an active warning gives both to a user who may
// resolve and only the first to others; an acknowledged one gives only the resolve button, and
// only to a user who may resolve.
void WeatherWarningDetailPage::addActionRow(const WeatherWarning& warning, bool mayResolve)
{
    auto* row = new QWidget(m_content);
    row->setObjectName(QStringLiteral("actionRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    const auto button = [row, line](const QString& text, const QString& icon, ColorRole fill, const char* name) {
        auto* b = new FilledActionButton(text, fill, 42, row);
        b->setObjectName(QString::fromLatin1(name));
        b->setLeadingIcon(icon);
        b->setAccessibleName(text);
        // The equal stretch shares the width between two buttons and gives a single one the whole
        // row.
        line->addWidget(b, 1);
        return b;
    };
    if (warning.status == u"active") {
        auto* ack = button(QStringLiteral("确认预警"), QStringLiteral("check"), ColorRole::Warning, "acknowledgeButton");
        // A slot can't await, so the task is handed to spawn() together with the page.
        connect(ack, &QPushButton::clicked, this, [this] { spawn(this, acknowledge()); });
    }
    if (mayResolve) {
        auto* res = button(QStringLiteral("解除预警"), QStringLiteral("cloud_done"), ColorRole::Success, "resolveButton");
        connect(res, &QPushButton::clicked, this, [this] { spawn(this, resolve()); });
    }
    m_column->addWidget(row);
}

// Not a coroutine itself: it passes on the task of change(), as resolve() does, so both changes
// share one path for errors and refreshing.
QCoro::Task<void> WeatherWarningDetailPage::acknowledge()
{
    return change(false);
}

QCoro::Task<void> WeatherWarningDetailPage::resolve()
{
    return change(true);
}

// Runs one change and refreshes what depends on it. The page may be destroyed while the request is
// under way, so after co_await only the locals may be used, no members.
QCoro::Task<void> WeatherWarningDetailPage::change(bool resolving)
{
    // Page and store can go away independently of each other, so each has its own guard, which
    // turns null when its object is destroyed.
    QPointer<WeatherWarningDetailPage> self(this);
    QPointer<Store> store(&m_store);
    const qint64 id = m_warningId;
    WeatherActions& actions = m_store.read(weatherActionsProvider);
    // The actions reference is used only before the await, so it need not stay valid across it.
    QCoro::Task<ActionState> call = resolving ? actions.resolveWarning(id) : actions.acknowledgeWarning(id);
    const ActionState outcome = co_await std::move(call);
    // The message needs a living page to appear on; the refresh further down does not.
    if (outcome.isFailed() && self)
        showSnackBar(self, outcome.errorMessage(), SnackBarOptions{.durationMs = 4000});
    // A refusal often means the warning changed meanwhile: show what the server holds now.
    if (!store || !WeatherActions::serverAnswered(outcome))
        co_return;
    // Works on the local store and id, so it also runs when the user has already left the page.
    // Otherwise the lists and the dashboard would go on showing the old status.
    store->invalidate(warningDetailProvider(id));
    store->invalidate(weatherWarningsProvider);
    store->invalidate(activeWarningsProvider);
    store->invalidate(weatherDashboardProvider);
}

// The background colour is asked for at each paint instead of being stored, so a repaint picks up
// the current one.
void WeatherWarningDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_weather_warning_detail_page.cpp"
