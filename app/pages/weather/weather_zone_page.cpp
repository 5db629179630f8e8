/*
 * Shows the weather zones as a list of cards and runs the dialogs that add, edit and delete them.
 * The rows are drawn only from what weatherZonesProvider holds: each change of the provider
 * rebuilds the whole column through showZones(). Buttons start coroutines that work on their own
 * copy of a zone, send the request through weatherActionsProvider and never touch the rows
 * themselves. A coroutine or callback may outlive the dialog or the page, so pointers are checked
 * again after each wait that is followed by more work.
 */
#include "pages/weather/weather_zone_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/weather/weather_admin_parts.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/number_text.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Named, not anonymous: the dialog's coroutine keeps the fields in its frame.
namespace zonepage {

// A save the actions refused, as the failure the dialog's request runner shows.
QCoro::Task<void> zoneSaved(QCoro::Task<ActionState> call)
{
    // The task is taken by value, so it lives in this coroutine's frame for as long as it is
    // awaited. An exception from the call itself passes through unchanged; only a returned failure
    // needs the conversion below.
    const ActionState outcome = co_await std::move(call);
    if (outcome.isFailed())
        throw AppError(outcome.errorMessage());
}

// The six fields of the zone dialog.
struct ZoneFields {
    // Plain pointers to widgets inside the dialog. Copying the struct copies the pointers and not
    // the texts, so a copy reads what is typed at that moment and may be used only while the
    // dialog exists.
    QLineEdit* name;
    QLineEdit* code;
    QLineEdit* latitude;
    QLineEdit* longitude;
    QLineEdit* altitude;
    QLineEdit* description;

    // Why the typed zone cannot be saved, naming the field; none when it can.
    std::optional<QString> problem() const
    {
        // The checks run from the top field down and the first problem wins, so the user sees one
        // message at a time. Altitude and description are free text and are not checked.
        if (name->text().trimmed().isEmpty())
            return QStringLiteral("请填写区域名称");
        if (code->text().trimmed().isEmpty())
            return QStringLiteral("请填写区域编码");
        // A latitude of 90.5 parses but is above 90, so the answer is "纬度应在 -90 到 90 之间"; exactly
        // 90 or -90 passes.
        if (auto p = coordinateProblem(QStringLiteral("纬度"), latitude->text(), 90))
            return p;
        return coordinateProblem(QStringLiteral("经度"), longitude->text(), 180);
    }

    // The body of a create or update (once problem() is none): trimmed texts, the coordinates
    // as reals, the altitude as text.
    WeatherZoneDraft body() const
    {
        WeatherZoneDraft out;
        out.zoneName = name->text().trimmed();
        out.zoneCode = code->text().trimmed();
        // The fallback 0.0 is not reached after problem() answered none, because both texts have
        // then parsed. Calling body() without that check would turn a mistyped coordinate into 0.
        out.latitude = typedReal(latitude->text()).value_or(0.0);
        out.longitude = typedReal(longitude->text()).value_or(0.0);
        out.altitude = altitude->text().trimmed();
        out.description = description->text().trimmed();
        return out;
    }

    static std::optional<QString> coordinateProblem(const QString& label, const QString& text, double limit)
    {
        const std::optional<double> value = typedReal(text);
        if (!value)
            return label + QStringLiteral("不是有效的数字");
        // Both places of %2 are filled by the single arg(limit), which is why the limit is passed
        // as a positive number and the minus sign stands in the text.
        if (*value < -limit || *value > limit)
            return QStringLiteral("%1应在 -%2 到 %2 之间").arg(label).arg(limit);
        return std::nullopt;
    }
};

// The caption is what is seen and may carry the " *" of a required field; the name is the plain
// wording given to assistive tools. The object name must be Latin-1.
QLineEdit* zoneField(QVBoxLayout* column, const QString& caption, const QString& name, const QString& text,
                     const char* objectName)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setAccessibleName(name);
    field->setFont(appFont(13));
    column->addWidget(captionedField(caption, field, 13));
    return field;
}

} // namespace zonepage

using namespace zonepage;

WeatherZonePage::WeatherZonePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("weatherZonePage"));
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("新增区域"));
    m_add->setObjectName(QStringLiteral("addZoneButton"));
    m_add->setToolTip(QString());
    connect(m_add, &QToolButton::clicked, this, [this] { spawn(this, showZoneDialog(std::nullopt)); });
    // A zone changed or deleted elsewhere shows after a refresh.
    const PageHead head = addPageHead(this, QStringLiteral("区域管理"), m_ctx.router,
                                      [this] { m_ctx.store->invalidate(weatherZonesProvider); });
    head.bar->addAction(m_add);
    QVBoxLayout* column = head.column;
    const AdminList list = addAdminList(column, this, QStringLiteral("zone"), 8);
    // These members have to be set before the first render at the end of the constructor, since
    // showZones() fills m_listColumn and parents its widgets to m_list.
    m_view = list.view;
    m_list = list.list;
    m_listColumn = list.rows;

    // The failure's text alone; the header's refresh (and F5) tries again.
    m_shown = std::make_unique<ListQueryView<WeatherZone>>(
        m_view, [](const QString& message) { return message; },
        [this](const QList<WeatherZone>& zones) { showZones(zones); }, false);
    // The callback uses m_shown, so the watch comes after its creation. The direct render that
    // follows shows the provider's present state without waiting for a change.
    Store* store = m_ctx.store;
    store->watch(weatherZonesProvider, this, [this] { m_shown->render(m_ctx.store->read(weatherZonesProvider)); });
    m_shown->render(store->read(weatherZonesProvider));
}

// Defined here because the header only forward-declares ListQueryView, and unique_ptr needs the
// complete type to delete it.
WeatherZonePage::~WeatherZonePage() = default;

void WeatherZonePage::showZones(const QList<WeatherZone>& zones)
{
    // The column is emptied first, as both branches below append to it; otherwise the earlier rows
    // or the empty view would stay above the new ones.
    clearRows(m_listColumn);
    if (zones.isEmpty()) {
        auto* empty = new QWidget(m_list);
        empty->setObjectName(QStringLiteral("zonesEmpty"));
        auto* col = new QVBoxLayout(empty);
        col->setSpacing(12);
        col->addWidget(new IconView(QStringLiteral("place"), 48, ColorRole::Text2, empty), 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("暂无区域"), empty);
        text->setProperty("fg", QStringLiteral("text2"));
        col->addWidget(text, 0, Qt::AlignHCenter);
        auto* add = new FilledActionButton(QStringLiteral("新增区域"), ColorRole::Gold, 40, empty);
        add->setObjectName(QStringLiteral("emptyAddZoneButton"));
        add->setAccessibleName(QStringLiteral("新增区域"));
        add->setLeadingIcon(QStringLiteral("add"));
        add->setTextColor(ColorRole::Bg);
        add->setMinimumWidth(140);
        connect(add, &QPushButton::clicked, this, [this] { spawn(this, showZoneDialog(std::nullopt)); });
        col->addWidget(add, 0, Qt::AlignHCenter);
        // Equal stretches above and below keep the empty view in the vertical middle.
        m_listColumn->addStretch(1);
        m_listColumn->addWidget(empty);
        m_listColumn->addStretch(1);
        return;
    }
    for (const WeatherZone& zone : zones)
        m_listColumn->addWidget(buildZoneRow(zone));
    // The stretch takes up the height left over, so a few rows stay at the top instead of
    // spreading out.
    m_listColumn->addStretch(1);
}

QWidget* WeatherZonePage::buildZoneRow(const WeatherZone& zone)
{
    Card::Style style;
    style.radius = 8;
    style.padding = 12;
    auto* card = new Card(style, m_list);
    card->setObjectName(QStringLiteral("zoneRow"));
    card->setAccessibleName(zone.zoneName);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    card->body()->addLayout(row);
    row->addWidget(new IconView(QStringLiteral("place"), 24, ColorRole::Gold, card), 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* name = new ElidedLabel(zone.zoneName, 1, card);
    name->setObjectName(QStringLiteral("zoneName"));
    name->setFont(appFont(14, QFont::DemiBold));
    text->addWidget(name);
    // The second line holds the code, then latitude before longitude, joined by a comma without a
    // space.
    auto* line = new QLabel(zone.zoneCode + QStringLiteral(" · ") + shortestRealText(zone.latitude) + u','
                                + shortestRealText(zone.longitude),
                            card);
    line->setObjectName(QStringLiteral("zoneLine"));
    line->setFont(appFont(11));
    line->setProperty("fg", QStringLiteral("text2"));
    text->addWidget(line);
    // The text column alone has a stretch factor, so it takes the spare width and the two buttons
    // stay at the right edge.
    row->addLayout(text, 1);

    // The zone's name is part of the label, so that the buttons of different rows can be told
    // apart without seeing the row.
    auto* edit = new IconButton(QStringLiteral("edit"), ColorRole::Gold, QStringLiteral("编辑区域 ") + zone.zoneName,
                                36, card);
    edit->setObjectName(QStringLiteral("editZoneButton"));
    auto* remove = new IconButton(QStringLiteral("delete"), ColorRole::Danger,
                                  QStringLiteral("删除区域 ") + zone.zoneName, 36, card);
    remove->setObjectName(QStringLiteral("deleteZoneButton"));
    // The zone is captured by value: the reference belongs to the list being rendered and may be
    // gone by the time of the click.
    connect(edit, &QToolButton::clicked, this, [this, zone] { spawn(this, showZoneDialog(zone)); });
    connect(remove, &QToolButton::clicked, this, [this, zone] { spawn(this, deleteZone(zone)); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

QCoro::Task<void> WeatherZonePage::showZoneDialog(std::optional<WeatherZone> zone)
{
    const bool editing = zone.has_value();
    auto* dialog = new ModalDialog(editing ? QStringLiteral("编辑区域") : QStringLiteral("新增区域"));
    dialog->setObjectName(QStringLiteral("zoneDialog"));
    QVBoxLayout* column = addDialogFieldColumn(dialog->body(), 8, 320);
    // In add mode this is a default zone that only supplies the initial texts. Its id is copied
    // below but not used, since createZone() takes no id.
    const WeatherZone shown = zone.value_or(WeatherZone{});
    ZoneFields f;
    f.name = zoneField(column, QStringLiteral("区域名称 *"), QStringLiteral("区域名称"), shown.zoneName, "zoneNameField");
    f.code = zoneField(column, QStringLiteral("区域编码 *"), QStringLiteral("区域编码"), shown.zoneCode, "zoneCodeField");
    // A new zone starts at "0" for both coordinates, which passes problem() as it stands; an empty
    // field would not count as a number.
    f.latitude = zoneField(column, QStringLiteral("纬度"), QStringLiteral("纬度"),
                           editing ? shortestRealText(shown.latitude) : QStringLiteral("0"), "zoneLatitudeField");
    f.longitude = zoneField(column, QStringLiteral("经度"), QStringLiteral("经度"),
                            editing ? shortestRealText(shown.longitude) : QStringLiteral("0"), "zoneLongitudeField");
    // The hint only suggests a keyboard to an input method and rejects nothing, so problem() still
    // has to check the text.
    f.latitude->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    f.longitude->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    f.altitude = zoneField(column, QStringLiteral("海拔"), QStringLiteral("海拔"), shown.altitude.value_or(QString()),
                           "zoneAltitudeField");
    f.description = zoneField(column, QStringLiteral("描述"), QStringLiteral("描述"),
                              shown.description.value_or(QString()), "zoneDescriptionField");

    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    cancel->setProperty("fg", QStringLiteral("text2"));
    dialog->setCancelButton(cancel);
    const qint64 zoneId = shown.id;
    // Becomes null once the dialog is destroyed, which can happen while a save is still waiting
    // for its answer.
    QPointer<ModalDialog> guard(dialog);
    QPushButton* save = dialog->addButton(QStringLiteral("保存"), [this, f, guard, editing, zoneId] {
        // Nothing is sent that the server would store wrongly: the dialog says which field.
        if (const std::optional<QString> problem = f.problem()) {
            // The cast gives both branches the common type QWidget*: the message belongs to the
            // dialog, or to the page if the dialog is gone.
            showDangerSnackBar(guard ? static_cast<QWidget*>(guard) : this, *problem);
            return;
        }
        WeatherActions& actions = m_ctx.store->read(weatherActionsProvider);
        // body() reads the fields at this press, after the check above, so the draft sent is the
        // one that was checked.
        QCoro::Task<ActionState> call = editing ? actions.updateZone(zoneId, f.body()) : actions.createZone(f.body());
        // No busy button: a second press sends another request.
        spawn(this, runDialogRequest(guard.data(), zoneSaved(std::move(call))),
              [this, guard](std::optional<QString> failure) {
                  // This runs after the request has ended, so the dialog may have been closed
                  // meanwhile; the test must come before finish() is called through guard.
                  if (!dialogStillOpen(guard))
                      return; // a failure went to the window
                  if (failure) {
                      showSnackBar(this, *failure); // the dialog keeps its entries
                      return;
                  }
                  guard->finish(true);
              });
    });
    save->setObjectName(QStringLiteral("zoneSaveButton"));
    save->setProperty("fg", QStringLiteral("gold"));
    dialog->setDefaultButton(save);
    // The zero timer sets the focus on the next turn of the event loop, after the overlay call
    // below has begun. With the field as context object, the call is dropped if the field is
    // deleted first.
    QTimer::singleShot(0, f.name, [name = f.name] { name->setFocus(Qt::OtherFocusReason); });
    // Nothing is done with the overlay's result, because the save button's handler has already
    // done the work by the time the dialog finishes.
    co_await showOverlay(this, dialog);
}

QCoro::Task<void> WeatherZonePage::deleteZone(WeatherZone zone)
{
    // The page can be destroyed during either wait below. After each one self is tested before a
    // member is touched, and the zone itself is a copy in this frame.
    QPointer<WeatherZonePage> self(this);
    // Only "删除" deletes: Esc, a click beside the dialog or its removal answer no.
    const bool confirmed = co_await confirmDeletion(this, QStringLiteral("删除区域「%1」？").arg(zone.zoneName));
    if (!self || !confirmed)
        co_return;
    WeatherActions& actions = m_ctx.store->read(weatherActionsProvider);
    const ActionState outcome = co_await actions.deleteZone(zone.id);
    // Success shows no message here; the row disappears when the provider's new list is rendered.
    if (self && outcome.isFailed())
        showDangerSnackBar(this, prefixedFailure(QStringLiteral("删除失败: "), outcome.errorMessage()));
}

#include "moc_weather_zone_page.cpp"
