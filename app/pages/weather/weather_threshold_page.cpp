/*
 * Shows the thresholds as cards grouped by weather type, and lets the user add, edit or delete
 * one. The page watches weatherThresholdsProvider and rebuilds its rows from whatever the store
 * holds, so it never patches the list itself after a change. Adding and editing share one dialog,
 * which keeps the chosen type, level and zone in its own members and builds a draft from them when
 * saving. Requests run as coroutines; page and dialog can be gone when one resumes, so each checks
 * a QPointer before it touches a widget again. Small tables at the top supply labels, units,
 * default durations and level ranks, with fallbacks for codes they do not list.
 */
#include "pages/weather/weather_threshold_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/weather/weather_admin_parts.h"
#include "pages/weather/weather_parts.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/number_text.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/weather_colors.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

// Named, not anonymous: the save coroutine keeps a type in its frame.
namespace thresholdpage {

// The weather types of the threshold screens, in the order the type choice lists them.
struct ThresholdType {
    // Compared with a threshold's weatherType, and stored as item data in the type choice; it is
    // what a new threshold is saved with.
    QString code;
    QString label;
    // Shown on the card and in the value's caption, and also sent with every saved draft, so a
    // change here changes what is stored.
    QString unit;
    // Fills the duration field of a new threshold, and stands in when that field is left blank at
    // saving.
    qint64 defaultDuration; // minutes
};

const QList<ThresholdType>& thresholdTypes()
{
    static const QList<ThresholdType> types{
        {QStringLiteral("rainstorm"), QStringLiteral("暴雨"), QStringLiteral("mm/h"), 60},
        {QStringLiteral("strong_wind"), QStringLiteral("大风"), QStringLiteral("m/s"), 30},
        {QStringLiteral("snowstorm"), QStringLiteral("暴雪"), QStringLiteral("mm/12h"), 720},
        {QStringLiteral("sandstorm"), QStringLiteral("沙尘暴"), QStringLiteral("m"), 30},
        {QStringLiteral("thunderstorm"), QStringLiteral("雷电"), QStringLiteral("次/10min"), 10},
        {QStringLiteral("low_visibility"), QStringLiteral("低能见度/大雾"), QStringLiteral("m"), 30},
    };
    return types;
}

// A type outside the table: its code as label, no unit, 30 minutes.
ThresholdType thresholdType(const QString& code)
{
    for (const ThresholdType& t : thresholdTypes())
        if (t.code == code)
            return t;
    // The search cannot fail, so callers use the result without a check; an empty unit is how they
    // notice that there is none to show.
    return {code, code, QString(), 30};
}

} // namespace thresholdpage

using namespace thresholdpage;

namespace {

// A save the actions refused, as the failure the dialog's request runner shows.
QCoro::Task<void> failedAsError(QCoro::Task<ActionState> call)
{
    // The task is taken by value, so this coroutine's frame owns it for as long as it waits.
    const ActionState outcome = co_await std::move(call);
    // A refused save comes back as a state, not as an exception. Throwing here turns it into the
    // failure text that runDialogRequest hands back to save().
    if (outcome.isFailed())
        throw AppError(prefixedFailure(QStringLiteral("保存失败: "), outcome.errorMessage()));
}

// The levels, in the order the level choice lists them; the rank orders a type's rows.
struct ThresholdLevel {
    QString code;
    QString label;
    // Higher means later in a card. The value 99 is kept for levels outside the table, because
    // thresholdLevelColor recognises them by it.
    int rank;
};

const QList<ThresholdLevel>& thresholdLevels()
{
    static const QList<ThresholdLevel> levels{
        {QStringLiteral("blue"), QStringLiteral("蓝色"), 0},
        {QStringLiteral("yellow"), QStringLiteral("黄色"), 1},
        {QStringLiteral("orange"), QStringLiteral("橙色"), 2},
        {QStringLiteral("red"), QStringLiteral("红色"), 3},
    };
    return levels;
}

// A level outside the table: its code as label, the secondary text colour, rank 99.
ThresholdLevel thresholdLevel(const QString& code)
{
    for (const ThresholdLevel& l : thresholdLevels())
        if (l.code == code)
            return l;
    return {code, code, 99};
}

PaletteColor thresholdLevelColor(const QString& code)
{
    // Rank 99 is the only sign of an unlisted level, so no entry of the table may use that rank.
    if (thresholdLevel(code).rank == 99)
        return ColorRole::Text2;
    return weatherLevelColor(code);
}

QString zoneText(const WeatherThreshold& t)
{
    // Goes by the zone's name, not its id; buildRow picks the badge colour by the same field, so
    // text and colour agree.
    return t.zoneName.value_or(QStringLiteral("全局"));
}

// One card per weather type. Walking from the server's last threshold back, the first of each
// zone, type and level is kept (the server's latest); the groups come in the order that walk
// meets their types, and a group's rows go by level rank, equal ranks in walk order.
QList<std::pair<QString, QList<WeatherThreshold>>> groupThresholds(const QList<WeatherThreshold>& all)
{
    // A list instead of a map, because the cards must keep the order in which the walk meets their
    // types.
    QList<std::pair<QString, QList<WeatherThreshold>>> groups;
    QSet<QString> seen;
    // For example, with global thresholds sent as rainstorm blue, rainstorm red, rainstorm blue,
    // strong_wind red, the walk meets strong_wind first, then keeps the last blue and the red, and
    // skips the first blue as already seen. The result is a strong_wind card, then a rainstorm
    // card with blue before red. The index is signed, so an empty list starts at -1 and the loop
    // does not run.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const WeatherThreshold& t = all[i];
        // The word "global" cannot coincide with an id, which is written in digits.
        const QString zone = t.zoneId ? QString::number(*t.zoneId) : QStringLiteral("global");
        const QString key = zone + u'_' + t.weatherType + u'_' + t.level;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&t](const auto& g) { return g.first == t.weatherType; });
        if (group == groups.end()) {
            groups.append(std::make_pair(t.weatherType, QList<WeatherThreshold>()));
            // Appending may move the list's storage, so the iterator from the search is no longer
            // valid and is taken anew from the end.
            group = std::prev(groups.end());
        }
        group->second.append(t);
    }
    // The sort has to be stable: several zones can each have a blue row, and these must stay in
    // walk order. Levels outside the table end up last through their rank of 99.
    for (auto& group : groups)
        std::stable_sort(group.second.begin(), group.second.end(), [](const auto& a, const auto& b) {
            return thresholdLevel(a.level).rank < thresholdLevel(b.level).rank;
        });
    return groups;
}

QFrame* thinLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The level's label centred in a fixed width, in the level's colour on a faint fill of it.
class LevelPill : public QWidget {
public:
    // The label is looked up once, but the colour is kept unresolved, so each paint takes the
    // palette's current one.
    LevelPill(const QString& level, QWidget* parent)
        : QWidget(parent), m_text(thresholdLevel(level).label), m_color(thresholdLevelColor(level))
    {
        // The same size for each level makes the values behind the pills start at the same place
        // in all rows.
        setFixedSize(44, 22);
        setFont(appFont(11, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = m_color.resolve();
        QColor fill = c, side = c;
        fill.setAlphaF(0.15);
        side.setAlphaF(0.3);
        p.setPen(QPen(side, 1));
        p.setBrush(fill);
        // The inset of half a pixel puts the one pixel wide outline fully inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(c);
        p.setFont(font());
        // An unlisted level shows its raw code, which may be wider than the 40 pixels left of the
        // 44; it is cut with an ellipsis.
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 4));
    }

private:
    QString m_text;
    PaletteColor m_color;
};

QComboBox* thresholdChoice(const QString& name, const char* objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(name);
    box->setFont(appFont(13));
    return box;
}

} // namespace

// Builds the header and the empty list, then connects them to the store. The order matters at the
// end: the list view wrapper needs m_view, and the watch callback needs the wrapper, so it is
// created between the two.
WeatherThresholdPage::WeatherThresholdPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("weatherThresholdPage"));
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("添加阈值"));
    m_add->setObjectName(QStringLiteral("addThresholdButton"));
    // A slot cannot wait for a coroutine, so the form is started through spawn and runs on by
    // itself.
    connect(m_add, &QToolButton::clicked, this, [this] { spawn(this, showForm(std::nullopt)); });
    // A threshold changed or deleted elsewhere shows after a refresh.
    const PageHead head = addPageHead(this, QStringLiteral("天气预警阈值配置"), m_ctx.router,
                                      [this] { m_ctx.store->invalidate(weatherThresholdsProvider); });
    head.bar->addAction(m_add);
    QVBoxLayout* column = head.column;
    const AdminList list = addAdminList(column, this, QStringLiteral("threshold"), 10);
    m_view = list.view;
    m_list = list.list;
    m_listColumn = list.rows;

    // No retry button: the header's refresh (and F5) tries again.
    m_shown = std::make_unique<ListQueryView<WeatherThreshold>>(
        m_view, [](const QString& message) { return prefixedFailure(QStringLiteral("加载失败: "), message); },
        [this](const QList<WeatherThreshold>& thresholds) { showGroups(thresholds); }, false);
    Store* store = m_ctx.store;
    // The watch covers later changes; the render call after it draws what the store holds at this
    // moment.
    store->watch(weatherThresholdsProvider, this,
                 [this] { m_shown->render(m_ctx.store->read(weatherThresholdsProvider)); });
    m_shown->render(store->read(weatherThresholdsProvider));
}

// Defined here and not in the header, since the unique_ptr needs the complete ListQueryView to
// delete it and the header only declares that template.
WeatherThresholdPage::~WeatherThresholdPage() = default;

// Runs again for each list that arrives, so it starts by removing the old rows and rebuilds
// everything; nothing may keep a pointer to a row across calls.
void WeatherThresholdPage::showGroups(const QList<WeatherThreshold>& thresholds)
{
    clearRows(m_listColumn);
    if (thresholds.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("暂无阈值配置"), m_list);
        empty->setObjectName(QStringLiteral("thresholdsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("fg", QStringLiteral("text2"));
        // Equal stretches above and below keep the text in the vertical middle.
        m_listColumn->addStretch(1);
        m_listColumn->addWidget(empty);
        m_listColumn->addStretch(1);
        return;
    }
    for (const auto& [type, rows] : groupThresholds(thresholds))
        m_listColumn->addWidget(buildGroup(type, rows));
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    m_listColumn->addStretch(1);
}

QWidget* WeatherThresholdPage::buildGroup(const QString& type, const QList<WeatherThreshold>& rows)
{
    const ThresholdType shown = thresholdType(type);
    Card::Style style;
    style.radius = 8;
    // Without padding the dividing lines reach from edge to edge; the head and the rows bring
    // their own margins.
    style.padding = 0;
    auto* card = new Card(style, m_list);
    card->setObjectName(QStringLiteral("thresholdGroup"));
    card->setAccessibleName(shown.label);
    card->body()->setSpacing(0);

    auto* head = new QWidget(card);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(12, 10, 12, 10);
    headRow->setSpacing(6);
    headRow->addWidget(new IconView(QStringLiteral("warning"), 18, ColorRole::Gold, head));
    auto* label = new QLabel(shown.label, head);
    label->setObjectName(QStringLiteral("groupLabel"));
    label->setFont(appFont(14, QFont::DemiBold));
    label->setProperty("fg", QStringLiteral("gold"));
    headRow->addWidget(label);
    headRow->addStretch(1);
    // A type outside the table has no unit, and then no empty label is added.
    if (!shown.unit.isEmpty()) {
        auto* unit = new QLabel(shown.unit, head);
        unit->setObjectName(QStringLiteral("groupUnit"));
        unit->setFont(appFont(11));
        unit->setProperty("fg", QStringLiteral("text2"));
        headRow->addWidget(unit);
    }
    card->body()->addWidget(head);
    card->body()->addWidget(thinLine(card));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The line under the head already stands above the first row, so lines are added only
        // between rows.
        if (i > 0)
            card->body()->addWidget(thinLine(card));
        card->body()->addWidget(buildRow(rows[i], card));
    }
    return card;
}

QWidget* WeatherThresholdPage::buildRow(const WeatherThreshold& threshold, QWidget* parent)
{
    const ThresholdType type = thresholdType(threshold.weatherType);
    const QString level = thresholdLevel(threshold.level).label;
    // Without a unit this ends in a blank, which the accessible name below trims off.
    const QString valueText = QStringLiteral("阈值: ") + shortestRealText(threshold.thresholdValue) + u' ' + type.unit;
    const QString zone = zoneText(threshold);

    // A click (or Enter, Space) anywhere but on the delete button edits the threshold.
    WeatherBoxLook look;
    // Square corners and the default transparent fill let the card show through, so the row reads
    // as part of it.
    look.radius = 0;
    // The lambda holds its own copy of the threshold, because the list passed in here does not
    // outlive the building of the rows.
    auto* row = new WeatherTapBox(look, [this, threshold] { spawn(this, showForm(threshold)); }, parent);
    row->setObjectName(QStringLiteral("thresholdRow"));
    // One call with all four texts replaces the markers in a single pass, so a "%1" inside a
    // zone's name would not be filled in by mistake.
    row->setAccessibleName(QStringLiteral("%1 %2 %3 %4").arg(type.label, level, valueText.trimmed(), zone));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 4, 6);
    line->setSpacing(10);
    line->addWidget(new LevelPill(threshold.level, row));
    auto* value = new QLabel(valueText, row);
    value->setObjectName(QStringLiteral("thresholdValue"));
    value->setFont(appFont(13));
    value->setProperty("fg", QStringLiteral("text"));
    line->addWidget(value);
    auto* badge = new Pill(zone, threshold.zoneName ? ColorRole::Gold : ColorRole::Text2, Pill::Kind::Tinted, row);
    badge->setObjectName(QStringLiteral("zoneBadge"));
    badge->setFontPixelSize(11);
    badge->setRadius(4);
    badge->setFillOpacity(0.10);
    badge->setBorderOpacity(0);
    line->addWidget(badge);
    line->addStretch(1);
    auto* remove = new IconButton(QStringLiteral("delete"), ColorRole::Danger,
                                  QStringLiteral("删除%1 %2阈值 %3").arg(type.label, level, zone), 32, row);
    remove->setObjectName(QStringLiteral("deleteThresholdButton"));
    line->addWidget(remove);
    // The button lies on the row and takes its own clicks, so deleting does not open the form as
    // well. The threshold is copied here too, and passed on by value, because the row may be
    // rebuilt while the question is open.
    connect(remove, &QToolButton::clicked, this, [this, threshold] { spawn(this, confirmDelete(threshold)); });
    return row;
}

QCoro::Task<void> WeatherThresholdPage::showForm(std::optional<WeatherThreshold> threshold)
{
    // The dialog's result is not needed: a successful save reaches the page through the watched
    // provider.
    co_await showOverlay(this, new ThresholdFormDialog(m_ctx.store, std::move(threshold)));
}

// Asks first, then deletes. Success shows only through the refreshed list; a failure shows as a
// snack bar.
QCoro::Task<void> WeatherThresholdPage::confirmDelete(WeatherThreshold threshold)
{
    // The page can be closed while the question is open or the request runs, so after each wait
    // this pointer is checked before any member is used.
    QPointer<WeatherThresholdPage> self(this);
    const QString question = QStringLiteral("删除%1 %2阈值？")
                                 .arg(thresholdType(threshold.weatherType).label, thresholdLevel(threshold.level).label);
    const bool confirmed = co_await confirmDeletion(this, question);
    if (!self || !confirmed)
        co_return;
    WeatherActions& actions = m_ctx.store->read(weatherActionsProvider);
    const ActionState outcome = co_await actions.deleteThreshold(threshold.id);
    if (self && outcome.isFailed())
        showDangerSnackBar(this, prefixedFailure(QStringLiteral("删除失败: "), outcome.errorMessage()));
}

// ---- ThresholdFormDialog ------------------------------------------------------------------

ThresholdFormDialog::ThresholdFormDialog(Store* store, std::optional<WeatherThreshold> threshold, QWidget* parent)
    : ModalDialog(threshold ? QStringLiteral("编辑阈值") : QStringLiteral("添加阈值"), parent), m_store(store),
      m_threshold(std::move(threshold))
{
    // Type, level and zone are set before the fields are built, because each choice selects its
    // entry from them. From then on these members hold the answer, and the boxes only write into
    // them.
    setObjectName(QStringLiteral("thresholdFormDialog"));
    m_type = m_threshold ? m_threshold->weatherType : QStringLiteral("rainstorm");
    m_level = m_threshold ? m_threshold->level : QStringLiteral("blue");
    if (m_threshold && m_threshold->zoneId)
        m_zone = QString::number(*m_threshold->zoneId);
    QVBoxLayout* column = addDialogFieldColumn(body(), 10, 320);

    // In edit mode m_typeBox stays null, so any later use of it has to check first.
    if (!m_threshold) {
        m_typeBox = thresholdChoice(QStringLiteral("天气类型"), "thresholdTypeBox");
        for (const ThresholdType& t : thresholdTypes())
            m_typeBox->addItem(t.label, t.code);
        m_typeBox->setCurrentIndex(m_typeBox->findData(m_type));
        // The signal activated is sent only for a choice by the user, so selecting the entry in
        // code above does not reset the duration.
        connect(m_typeBox, &QComboBox::activated, this, [this] { typeChosen(); });
        column->addWidget(captionedField(QStringLiteral("天气类型"), m_typeBox, 12));
    }

    m_levelBox = thresholdChoice(QStringLiteral("预警等级"), "thresholdLevelBox");
    QStringList levels;
    for (const ThresholdLevel& l : thresholdLevels())
        levels << l.code;
    if (!levels.contains(m_level)) // a level of the server's own stays until another is chosen
        levels << m_level;
    // The colour is set for each entry of the opened list; the closed box takes its own from the
    // style sheet below. Both are resolved when set, not at each paint.
    for (const QString& code : levels) {
        m_levelBox->addItem(thresholdLevel(code).label, code);
        m_levelBox->setItemData(m_levelBox->count() - 1, thresholdLevelColor(code).resolve(), Qt::ForegroundRole);
    }
    const auto showLevel = [this] {
        m_levelBox->setStyleSheet(
            QStringLiteral("QComboBox { color: %1; }").arg(thresholdLevelColor(m_level).resolve().name()));
    };
    m_levelBox->setCurrentIndex(m_levelBox->findData(m_level));
    showLevel();
    connect(m_levelBox, &QComboBox::activated, this, [this, showLevel](int index) {
        m_level = m_levelBox->itemData(index).toString();
        showLevel();
    });
    column->addWidget(captionedField(QStringLiteral("预警等级"), m_levelBox, 12));

    m_zoneBox = thresholdChoice(QStringLiteral("适用区域"), "thresholdZoneBox");
    // It must be activated and not currentIndexChanged: renderZones clears and refills this box,
    // and each of those index changes would otherwise overwrite m_zone.
    connect(m_zoneBox, &QComboBox::activated, this,
            [this](int index) { m_zone = m_zoneBox->itemData(index).toString(); });
    column->addWidget(captionedField(QStringLiteral("适用区域"), m_zoneBox, 12));

    m_value = new QLineEdit(m_threshold ? shortestRealText(m_threshold->thresholdValue) : QString());
    m_value->setObjectName(QStringLiteral("thresholdValueField"));
    m_value->setFont(appFont(13));
    // Only a hint for on-screen keyboards; the text is checked when save() reads it.
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QWidget* valueBox = captionedField(QString(), m_value, 12);
    // The label is looked up by name because its text changes with the type; showUnit fills it in,
    // so it starts empty.
    m_valueCaption = valueBox->findChild<QLabel*>(QStringLiteral("caption"));
    column->addWidget(valueBox);

    // Editing starts from the stored duration. A new threshold starts from the default of the
    // preselected type, 60 minutes for rainstorm.
    const qint64 duration =
        m_threshold ? m_threshold->durationMinutes : thresholdType(m_type).defaultDuration;
    m_duration = new QLineEdit(QString::number(duration));
    m_duration->setObjectName(QStringLiteral("thresholdDurationField"));
    m_duration->setAccessibleName(QStringLiteral("持续时间 (分钟)"));
    m_duration->setFont(appFont(13));
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(captionedField(QStringLiteral("持续时间 (分钟)"), m_duration, 12));

    QPushButton* cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    cancel->setProperty("fg", QStringLiteral("text2"));
    setCancelButton(cancel);
    m_save = addButton(QStringLiteral("保存"), [this] { spawn(this, save()); }, DialogButton::Filled);
    m_save->setObjectName(QStringLiteral("thresholdSaveButton"));
    m_save->setAccessibleName(QStringLiteral("保存"));
    m_save->setMinimumWidth(72);

    // Caption and accessible name change together, so a screen reader hears the same unit that is
    // shown.
    const auto showUnit = [this] {
        const QString caption = QStringLiteral("阈值 (%1)").arg(thresholdType(m_type).unit);
        m_valueCaption->setText(caption);
        m_value->setAccessibleName(caption);
    };
    showUnit();
    // Connected after typeChosen on purpose: slots run in the order of connection, so m_type
    // already holds the new type when the unit is looked up. The other way round, the caption
    // would show the previous type's unit.
    if (m_typeBox)
        connect(m_typeBox, &QComboBox::activated, this, showUnit);

    // The zones may arrive after the dialog has opened; the direct call fills the box with what is
    // there now.
    m_store->watch(weatherZonesProvider, this, [this] { renderZones(); });
    renderZones();
}

// Choosing a type replaces whatever stands in the duration field, even a typed number: snowstorm
// puts 720 there. Picking the same type again does so too, since activated is also sent then.
void ThresholdFormDialog::typeChosen()
{
    m_type = m_typeBox->currentData().toString();
    m_duration->setText(QString::number(thresholdType(m_type).defaultDuration));
}

void ThresholdFormDialog::renderZones()
{
    const auto& q = m_store->read(weatherZonesProvider);
    // Refilling loses the box's selection, which is why the choice lives in m_zone and is looked
    // up again at the end. A zone picked earlier is thus selected once it is in the list.
    m_zoneBox->clear();
    m_zoneBox->addItem(QStringLiteral("全局默认"), QString());
    m_zoneBox->setItemData(0, AppColors::text2(), Qt::ForegroundRole);
    // While the zones load or when they failed, only the global default is offered.
    if (q.hasValue())
        for (const WeatherZone& zone : q.value())
            m_zoneBox->addItem(zone.zoneName, QString::number(zone.id));
    // A zone that is not among them shows no choice, and the threshold keeps its zone.
    m_zoneBox->setCurrentIndex(m_zoneBox->findData(m_zone));
}

// The flag makes save() return early, and the button shows the state. save() switches it back only
// after a failure, since a success closes the dialog.
void ThresholdFormDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("...") : QStringLiteral("保存"));
}

QCoro::Task<void> ThresholdFormDialog::save()
{
    if (m_saving)
        co_return;
    // Text that is no number gives no value, and zero or less is refused as well. Both checks come
    // before the saving state is set, so these early returns have nothing to undo.
    const std::optional<double> value = typedReal(m_value->text());
    if (!value || *value <= 0) {
        showDangerSnackBar(this, QStringLiteral("请输入有效的正数阈值"));
        co_return;
    }
    const ThresholdType type = thresholdType(m_type);
    // An empty duration takes the type's default; anything else must be whole minutes above 0.
    const QString durationText = m_duration->text().trimmed();
    const std::optional<qint64> duration =
        durationText.isEmpty() ? std::optional<qint64>(type.defaultDuration) : typedInteger(durationText);
    // A blank field for sandstorm passes with its 30 minutes, while "0" or "-5" is refused.
    if (!duration || *duration <= 0) {
        showDangerSnackBar(this, QStringLiteral("请输入有效的持续时间（大于 0 的整数分钟）"));
        co_return;
    }
    // Has to be taken before the wait; afterwards it is the only way to tell whether the dialog
    // still exists.
    QPointer<ThresholdFormDialog> self(this);
    setSaving(true);
    WeatherThresholdDraft body;
    body.weatherType = m_type;
    body.level = m_level;
    body.thresholdValue = *value;
    // The unit follows from the type; the user never enters one.
    body.thresholdUnit = type.unit;
    body.durationMinutes = *duration;
    // Read from m_zone and not from the box, so a zone that the list does not offer is kept on
    // saving.
    body.zoneId = typedInteger(m_zone);
    WeatherActions& actions = m_store->read(weatherActionsProvider);
    // Whether a threshold was given at opening decides between the two requests; an update keeps
    // its id.
    QCoro::Task<ActionState> call =
        m_threshold ? actions.updateThreshold(m_threshold->id, body) : actions.saveThreshold(body);
    const std::optional<QString> failure = co_await runDialogRequest(this, failedAsError(std::move(call)));
    // The pointer is tested first, because isClosed() may not be called on a destroyed dialog. A
    // dialog closed during the request also ends here, without a message.
    if (!self || isClosed())
        co_return;
    // After a failure the dialog stays open with its fields as they were, and the button is
    // enabled again for another try.
    if (failure) {
        showDangerSnackBar(this, *failure);
        setSaving(false);
        co_return;
    }
    finish(true);
}

#include "moc_weather_threshold_page.cpp"
