/*
 * Shows the repair orders or the cost report matching the chosen filters and downloads either one
 * as an XLSX file. ExportPage keeps one tab at a time; each tab owns an ExportFilterBar, whose
 * changed() signal makes the tab read its key() again, move its store watch to the new key and
 * redraw. The same key() builds the download's request body, so the file is requested with the
 * filters on screen. The bar fills its choices from four store providers and keeps the current
 * selection across their reloads. A tab can disappear while its download is waiting, so that code
 * reaches it only through guarded pointers.
 */
#include "pages/admin/export_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "models/repair_order.h"
#include "providers/admin_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/money.h"
#include "utils/time_fmt.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/filter_box.h"
#include "widgets/list_query_view.h"
#include "widgets/saved_file_snack.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>


namespace {

constexpr int kExportSnackMs = 3000;
constexpr int kSavedSnackMs = 6000; // long enough to reach its folder button
// A list row is 84 + 4 = 88 px high. sizeHint() reserves the card and its gap together and paint()
// takes the gap off again, so both must go on using these two constants.
constexpr int kOrderCardHeight = 84;
constexpr int kOrderCardGap = 4;
constexpr int kOrderSidePad = 12;
constexpr int kOrderPad = 10;

// Every amount on the page: two decimals, no separators.
QString amount(double value)
{
    return Money::plain(value);
}

// An open end of the range stays empty. A set day becomes ISO text such as 2020-01-01, the one
// form used for both the date box and the request.
std::optional<QString> dateText(const std::optional<QDate>& date)
{
    return date ? std::optional<QString>(date->toString(Qt::ISODate)) : std::nullopt;
}

// A null QString equals an empty one, so removeAll() drops both kinds of blank. For example {"B",
// "", "A", "B"} becomes {"A", "B"}.
QStringList distinctSorted(QStringList values)
{
    values.removeAll(QString());
    values.removeDuplicates();
    // By character code, not by locale or pinyin.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return values;
}

// Label and value are the same text, because plates and vehicle types are filtered by their text
// and have no id here.
QList<FilterBox::Item> textItems(const QStringList& texts)
{
    QList<FilterBox::Item> items;
    for (const QString& t : texts)
        items << FilterBox::Item{t, t};
    return items;
}

// An invalid QVariant stands for "no filter" throughout the filter boxes. textOf() is the inverse,
// so a choice survives the trip into a box and back.
QVariant textValue(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> textOf(const QVariant& value)
{
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Posts the tab's filters and tells the outcome while the tab is still on screen: the failure
// for 3 s, the saved file with the way to its folder a little longer. The button rests, its ring
// turning, until the answer is in, so one press is one export. The service fails rather than
// answering without a path, so "saved" is only said of a file.
QCoro::Task<void> exportFromTab(QWidget* tab, FilledActionButton* button, AppContext* app, QString path, ExportBody body,
                                QString fileName)
{
    // A spinning button means its export is still waiting. This check holds even if the function
    // is called some other way than through the button, which is disabled meanwhile.
    if (button->isSpinning())
        co_return;
    // The tab and its button may both be deleted during the await, for instance when the user
    // switches tabs. The path, body and file name are by-value parameters, so the coroutine holds
    // its own copies.
    QPointer<QWidget> self(tab);
    QPointer<FilledActionButton> shownButton(button);
    button->setSpinning(true);
    button->setEnabled(false);
    std::optional<QString> failure;
    QString saved;
    try {
        saved = co_await app->downloads().downloadXlsx(path, body, fileName);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Runs on success and on failure alike; otherwise a failed export would leave the button
    // disabled for good.
    if (shownButton) {
        shownButton->setSpinning(false);
        shownButton->setEnabled(true);
    }
    // There is nowhere left to show a message, so the outcome goes unreported if the tab has gone.
    if (!self)
        co_return;
    if (failure)
        showSnackBar(self, prefixedFailure(QStringLiteral("导出失败: "), *failure),
                     SnackBarOptions{.durationMs = kExportSnackMs});
    else
        showSavedFileSnack(self, saved, *app, kSavedSnackMs);
}

// Returns the scroll area and hands back its inner widget and column through the reference
// parameters. The area owns the inner widget but has no parent itself, so the caller must pass it
// to an owner.
QScrollArea* resultScroll(const QString& name, QWidget*& content, QVBoxLayout*& column)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, content has to fit the width. The cards therefore give their
    // long texts an Ignored size policy, which lets them shrink below their natural width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget;
    content->setProperty("transparentViewport", true);
    column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    scroll->setWidget(content);
    return scroll;
}

QLabel* centredText(const QString& text, const char* name, const char* role, QWidget* parent)
{
    QLabel* label = roleLabel(text, 14, role, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// ---- orders list ---------------------------------------------------------------------------

class OrderCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The texts come ready-made from ExportOrdersModel::data() under Qt::UserRole. The total
        // is the last of them, so a list that reaches it has all the others, and anything shorter
        // is not drawn.
        const QStringList t = index.data(Qt::UserRole).toStringList();
        if (t.size() <= ExportOrdersModel::Total)
            return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The half pixel puts the centre of the 1 px border on a pixel's middle, which keeps the
        // line sharp under antialiasing. The gap is taken off the bottom only.
        const QRectF card = QRectF(option.rect).adjusted(kOrderSidePad + 0.5, 0.5, -kOrderSidePad - 0.5,
                                                         -kOrderCardGap - 0.5);
        QColor border = AppColors::border();
        border.setAlphaF(0.5);
        p->setPen(QPen(border, 1));
        p->setBrush(AppColors::surface());
        p->drawRoundedRect(card, 6, 6);

        const QRect box = card.toRect().adjusted(kOrderPad, kOrderPad, -kOrderPad, -kOrderPad);
        // In a row of 88 px the card is 83 px high; less 10 px of padding at both ends that leaves
        // 63 px, so each of the three lines gets 21 px.
        const int line = box.height() / 3;
        const QRect first(box.left(), box.top(), box.width(), line);
        const QRect second = first.translated(0, line);
        const QRect third = second.translated(0, line);

        // Shortens the text to the width of its own rectangle, so a caller prevents an overlap by
        // narrowing the rectangle it passes.
        const auto text = [p](const QRect& r, const QString& s, int px, int weight, const QColor& color, int align) {
            p->setFont(appFont(px, weight));
            p->setPen(color);
            const QString shown = QFontMetrics(p->font()).elidedText(s, Qt::ElideRight, r.width());
            p->drawText(r, align | Qt::AlignVCenter, shown);
        };
        const QFont statusFont = appFont(12);
        // The right-hand text is measured first and the left one gets what remains, less 8 px. In
        // a box 300 px wide with a status of 40 px, the order number has 300 - 40 - 8 = 252 px.
        // The third line does the same with the total.
        const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(t[ExportOrdersModel::Status]);
        text(first.adjusted(0, 0, -statusWidth - 8, 0), t[ExportOrdersModel::OrderNo], 14, QFont::Bold,
             AppColors::text(), Qt::AlignLeft);
        text(first, t[ExportOrdersModel::Status], 12, QFont::Normal, AppColors::text2(), Qt::AlignRight);
        text(second, t[ExportOrdersModel::Who], 12, QFont::Normal, AppColors::text2(), Qt::AlignLeft);
        // Must be measured in the font the total is drawn with below, 14 px bold, or the costs
        // could run into it.
        const int totalWidth = QFontMetrics(appFont(14, QFont::Bold)).horizontalAdvance(t[ExportOrdersModel::Total]);
        text(third.adjusted(0, 0, -totalWidth - 8, 0), t[ExportOrdersModel::Costs], 12, QFont::Normal,
             AppColors::text2(), Qt::AlignLeft);
        text(third, t[ExportOrdersModel::Total], 14, QFont::Bold, AppColors::danger(), Qt::AlignRight);
        p->restore();
    }

    // The same height for each row, which the list relies on through setUniformItemSizes(). A
    // height that varied by row would need that setting removed.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {200, kOrderCardHeight + kOrderCardGap};
    }
};

// ---- cost report ---------------------------------------------------------------------------

Card* reportCard(qreal radius, const QString& name, QWidget* parent)
{
    Card::Style style;
    style.radius = radius;
    style.padding = 12;
    auto* card = new Card(style, parent);
    card->setObjectName(name);
    return card;
}

// One line of the summary card: "<label>: " in text2, then the value semi-bold in its colour.
QString addSumRow(Card* card, const QString& label, const QString& value, const char* role, const QString& name)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(roleLabel(label + QStringLiteral(": "), 13, "text2", card));
    QLabel* shown = roleLabel(value, 13, role, card, QFont::DemiBold);
    shown->setObjectName(name);
    row->addWidget(shown);
    row->addStretch(1);
    card->body()->addLayout(row);
    // Returns the row as plain text, so that buildReport() can join the rows into the summary
    // card's accessible name.
    return label + QStringLiteral(": ") + value;
}

QLabel* sectionTitle(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* title = roleLabel(text, 14, "gold", parent, QFont::DemiBold);
    title->setObjectName(name);
    return title;
}

// A shop's or a department's line: the name, and at the right "<count>单 · ¥<amount>".
QWidget* groupCard(const CostGroupSummary& g, const char* nameRole, const QString& name, QWidget* parent)
{
    Card* card = reportCard(6, name, parent);
    auto* row = new QHBoxLayout;
    QLabel* title = roleLabel(g.name, 13, nameRole, card);
    title->setObjectName(QStringLiteral("groupName"));
    // Ignored lets a long name be narrower than its text, so the figures at the right keep their
    // place and the card never grows past the viewport.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    const QString figures = QString::number(g.count) + QStringLiteral("单 · ¥") + amount(g.totalAmount);
    QLabel* right = roleLabel(figures, 12, "text2", card);
    right->setObjectName(QStringLiteral("groupFigures"));
    row->addWidget(right);
    card->body()->addLayout(row);
    card->setAccessibleName(g.name + QLatin1Char(' ') + figures);
    return card;
}

// The index only serves to give each card its own object name, counted from zero in the order of
// the report.
QWidget* itemCard(const CostReportItem& item, int index, QWidget* parent)
{
    Card* card = reportCard(6, QStringLiteral("itemCard_%1").arg(index), parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // Exactly "内部" is an internal repair; every other origin reads as external.
    auto* badge = new Pill(item.source, item.source == u"内部" ? ColorRole::Success : ColorRole::Info,
                           Pill::Kind::Tinted, card);
    badge->setObjectName(QStringLiteral("itemSource"));
    badge->setFontPixelSize(11);
    badge->setRadius(2);
    badge->setFillOpacity(0.1);
    badge->setBorderOpacity(0);
    head->addWidget(badge);
    QLabel* vehicle = roleLabel(item.vehicleName, 14, "text", card, QFont::Bold);
    vehicle->setObjectName(QStringLiteral("itemVehicle"));
    vehicle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(vehicle, 1);
    texts->addLayout(head);
    // The driver comes first, then the shop, and either may be absent. The same string is used for
    // the label and for the card's accessible name.
    QString who;
    if (item.driverName)
        who = *item.driverName + QStringLiteral(" · ");
    if (item.repairShopName)
        who += *item.repairShopName;
    QLabel* second = roleLabel(who, 12, "text2", card);
    second->setObjectName(QStringLiteral("itemWho"));
    second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(second);
    row->addLayout(texts, 1);
    const QString total = QStringLiteral("¥") + amount(item.quoteAmount);
    QLabel* right = roleLabel(total, 14, "danger", card, QFont::Bold);
    right->setObjectName(QStringLiteral("itemAmount"));
    row->addWidget(right);
    card->body()->addLayout(row);
    // Read aloud as one phrase: origin, vehicle, driver and shop, then the amount, in the order
    // they stand on the card.
    card->setAccessibleName(QStringList{item.source, item.vehicleName, who, total}.join(QLatin1Char(' ')));
    return card;
}

} // namespace

// ---- bodies and choices ----------------------------------------------------------------------

ExportBody exportOrdersBody(const ExportFilter& f)
{
    // The quoted names are the request's field names and must match what the server reads. Ids go
    // through id() and everything else through text().
    ExportBody body;
    body.text("date_from", f.dateFrom)
        .text("date_to", f.dateTo)
        .text("status", f.status)
        .id("repair_shop_id", f.repairShopId)
        .text("plate_keyword", f.plateKeyword)
        .text("vehicle_type", f.vehicleType)
        .id("department_id", f.departmentId)
        .text("driver_keyword", f.driverKeyword);
    return body;
}

ExportBody costReportBody(const CostFilter& f)
{
    // Differs from the orders body in one field: dept_type takes the place of status. It carries
    // the "internal" or "external" chosen in the bar's first box.
    ExportBody body;
    body.text("date_from", f.dateFrom)
        .text("date_to", f.dateTo)
        .text("dept_type", f.deptType)
        .id("repair_shop_id", f.repairShopId)
        .id("department_id", f.departmentId)
        .text("plate_keyword", f.plateKeyword)
        .text("vehicle_type", f.vehicleType)
        .text("driver_keyword", f.driverKeyword);
    return body;
}

// The choices are the plates found in the archive, each listed once however many entries carry it.
QStringList archivePlateChoices(const QList<VehicleArchive>& archive)
{
    QStringList plates;
    for (const VehicleArchive& a : archive)
        plates << a.plateNumber;
    return distinctSorted(plates);
}

QStringList archiveTypeChoices(const QList<VehicleArchive>& archive)
{
    // The type is optional, and vehicles without one add no choice. Three vehicles of types "A",
    // none and "A" give the single choice "A".
    QStringList types;
    for (const VehicleArchive& a : archive)
        if (a.vehicleType)
            types << *a.vehicleType;
    return distinctSorted(types);
}

// ---- filter bar ------------------------------------------------------------------------------

ExportFilterBar::ExportFilterBar(Store& store, Kind kind, QWidget* parent) : QWidget(parent), m_store(store), m_kind(kind)
{
    setObjectName(QStringLiteral("exportFilterBar"));
    setProperty("bg", QStringLiteral("surface"));
    // Needed for a plain QWidget subclass to paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    // Nine cells in three equal columns: start, end and status or repair type; then department,
    // shop and vehicle; then vehicle type, driver and the download button.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setSpacing(8);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);

    const bool orders = kind == Kind::Orders;
    // Builds one end of the date range. Within the constructor this lambda hides the member
    // dateBox() that setDate() uses to find the finished box.
    const auto dateBox = [this, grid, orders](bool start) {
        const QString caption = orders ? (start ? QStringLiteral("开始") : QStringLiteral("结束"))
                                       : (start ? QStringLiteral("开始日期") : QStringLiteral("结束日期"));
        auto* box = new DateFilterButton(caption, this, true);
        box->setObjectName(start ? QStringLiteral("startDateBox") : QStringLiteral("endDateBox"));
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->setMinimumHeight(36);
        box->setFixedHeight(36);
        box->setBox(ColorRole::Surface2, 6);
        box->enableClearMark();
        connect(box, &QPushButton::clicked, this, [this, start] { spawn(this, pickDate(start)); });
        // Clearing goes through setDate() like a picked day, so it also announces the change and
        // the result is fetched without that bound.
        connect(box, &DateFilterButton::cleared, this, [this, start] { setDate(start, std::nullopt); });
        grid->addWidget(box, 0, start ? 0 : 1);
        return box;
    };
    m_startBox = dateBox(true);
    m_endBox = dateBox(false);

    // Makes the setter for one filter. It keeps a pointer to the member itself, not to the
    // parameter, and the boxes holding these setters are children of the bar, so the pointer lasts
    // as long as they do.
    const auto setText = [](std::optional<QString>& member) {
        return [to = &member](const QVariant& v) { *to = textOf(v); };
    };
    const auto setId = [](std::optional<qint64>& member) {
        return [to = &member](const QVariant& v) { *to = FilterBox::idOf(v); };
    };
    // m_first serves both kinds: it holds an order status for the orders tab and a repair type for
    // the cost tab. ordersFilter() and costFilter() each read it under their own name, so only the
    // one matching `kind` gives a meaningful filter.
    if (orders)
        m_firstFilter = addFilter(QStringLiteral("status"), QStringLiteral("状态"), 0, 2, setText(m_first));
    else
        m_firstFilter = addFilter(QStringLiteral("repairType"), QStringLiteral("维修类型"), 0, 2, setText(m_first));
    m_departmentFilter = addFilter(QStringLiteral("department"), QStringLiteral("归属部门"), 1, 0, setId(m_departmentId));
    m_shopFilter = addFilter(QStringLiteral("shop"), QStringLiteral("修理厂"), 1, 1, setId(m_shopId));
    m_plateFilter = addFilter(QStringLiteral("plate"), QStringLiteral("车辆"), 1, 2, setText(m_plate));
    m_typeFilter = addFilter(QStringLiteral("vehicleType"), QStringLiteral("车型"), 2, 0, setText(m_vehicleType));
    // The driver is kept as a plain string, not an optional. Choosing "all" delivers an invalid
    // QVariant, whose toString() is empty, and empty is what the filter builders treat as no
    // driver.
    m_driverFilter = addFilter(QStringLiteral("driver"), QStringLiteral("驾驶员"), 2, 1,
                               [this](const QVariant& v) { m_driver = v.toString(); });

    // The bar only lays the button out. Each tab connects the click itself, because the path, body
    // and file name differ between them.
    m_exportButton = new FilledActionButton(QStringLiteral("下载XLSX"), ColorRole::Gold, 36, this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setAccessibleName(QStringLiteral("下载XLSX"));
    m_exportButton->setLeadingIcon(QStringLiteral("download"));
    m_exportButton->setTextColor(ColorRole::Bg);
    m_exportButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->addWidget(m_exportButton, 2, 2);

    // The fixed lists: the status table in its order, or the two repair types.
    QList<FilterBox::Item> firstItems;
    if (orders) {
        for (const auto& [code, label] : repairStatusLabels())
            firstItems << FilterBox::Item{label, code};
        m_firstFilter->setItems(QStringLiteral("全部状态"), firstItems, QVariant(), false);
    } else {
        firstItems << FilterBox::Item{QStringLiteral("内部维修"), QStringLiteral("internal")}
                   << FilterBox::Item{QStringLiteral("外部维修"), QStringLiteral("external")};
        m_firstFilter->setItems(QStringLiteral("全部类型"), firstItems, QVariant(), false);
    }

    connect(m_departmentFilter, &FilterBox::retryRequested, this, [this] { m_store.invalidate(departmentsProvider); });
    connect(m_shopFilter, &FilterBox::retryRequested, this, [this] { m_store.invalidate(repairShopsProvider); });
    connect(m_driverFilter, &FilterBox::retryRequested, this, [this] { m_store.invalidate(driverListProvider); });
    // Plates and vehicle types come from the same archive list, so a retry in either box fetches
    // the data for both.
    for (FilterBox* archiveBox : {m_plateFilter, m_typeFilter})
        connect(archiveBox, &FilterBox::retryRequested, this, [this] { m_store.invalidate(vehicleArchiveListProvider); });
    // The first box is left out: its choices are fixed in this constructor and can't fail to load.
    for (FilterBox* box : {m_departmentFilter, m_shopFilter, m_plateFilter, m_typeFilter, m_driverFilter})
        box->enableRetry();

    m_store.watch(departmentsProvider, this, [this] { renderChoices(); });
    m_store.watch(repairShopsProvider, this, [this] { renderChoices(); });
    m_store.watch(driverListProvider, this, [this] { renderChoices(); });
    m_store.watch(vehicleArchiveListProvider, this, [this] { renderChoices(); });
    // Fills the boxes straight away from what the store holds now. All boxes and setters must
    // exist by this point, since renderChoices() touches each box that has a provider.
    renderChoices();
}

FilterBox* ExportFilterBar::addFilter(const QString& name, const QString& accessibleName, int row, int column,
                                      std::function<void(const QVariant&)> set)
{
    auto* box = new FilterBox(name, accessibleName, this);
    box->box()->setProperty("compact", true);
    box->setFixedHeight(36);
    // The value is stored before changed() goes out, because the tabs respond by reading the
    // filters back. The other way round they would fetch with the previous choice.
    connect(box, &FilterBox::chosen, this, [this, set](const QVariant& value) {
        set(value);
        Q_EMIT changed();
    });
    // The cast is valid because the constructor installs a QGridLayout before it adds the first
    // filter.
    static_cast<QGridLayout*>(layout())->addWidget(box, row, column);
    return box;
}

// Any of the four lists arriving redraws all five boxes. Each one is handed its current selection
// again, so a reload does not reset what the user chose.
void ExportFilterBar::renderChoices()
{
    m_departmentFilter->follow(m_store.read(departmentsProvider), QStringLiteral("全部归属部门"),
                               FilterBox::idValue(m_departmentId),
                               [](const Department& d) { return FilterBox::Item{d.name, QVariant::fromValue(d.id)}; });
    m_shopFilter->follow(m_store.read(repairShopsProvider), QStringLiteral("全部修理厂"), FilterBox::idValue(m_shopId),
                         [](const RepairShop& s) { return FilterBox::Item{s.name, QVariant::fromValue(s.id)}; });
    // The driver's name is the value the server matches.
    m_driverFilter->follow(m_store.read(driverListProvider), QStringLiteral("全部驾驶员"),
                           m_driver.isEmpty() ? QVariant() : QVariant(m_driver),
                           [](const AdminUser& u) { return FilterBox::Item{u.name, u.name}; });

    const QueryState<QList<VehicleArchive>>& archive = m_store.read(vehicleArchiveListProvider);
    for (FilterBox* box : {m_plateFilter, m_typeFilter}) {
        const bool plates = box == m_plateFilter;
        // followState() lets the box show the state of the query, and value() is read only when it
        // returns true. The plain follow() calls above can't be used here because the items have
        // to be gathered from the archive first.
        if (box->followState(archive)) {
            const QStringList choices = plates ? archivePlateChoices(archive.value()) : archiveTypeChoices(archive.value());
            box->setItems(plates ? QStringLiteral("全部车辆") : QStringLiteral("全部车型"), textItems(choices),
                          textValue(plates ? m_plate : m_vehicleType));
        }
    }
    orderTabByLayout(this);
}

ExportFilter ExportFilterBar::ordersFilter() const
{
    ExportFilter f;
    f.dateFrom = dateText(m_start);
    f.dateTo = dateText(m_end);
    f.repairShopId = m_shopId;
    f.departmentId = m_departmentId;
    f.status = m_first;
    f.plateKeyword = m_plate;
    f.vehicleType = m_vehicleType;
    // An empty name means all drivers, so the keyword stays unset instead of being sent as an
    // empty text.
    if (!m_driver.isEmpty())
        f.driverKeyword = m_driver;
    return f;
}

CostFilter ExportFilterBar::costFilter() const
{
    CostFilter f;
    f.dateFrom = dateText(m_start);
    f.dateTo = dateText(m_end);
    f.repairShopId = m_shopId;
    f.departmentId = m_departmentId;
    // The same member that ordersFilter() reads as the status; here it holds the repair type.
    f.deptType = m_first;
    f.plateKeyword = m_plate;
    if (!m_driver.isEmpty())
        f.driverKeyword = m_driver;
    f.vehicleType = m_vehicleType;
    return f;
}

// The one way a date changes, whether picked or cleared. The member is written before changed(),
// since listeners read the range back at once.
void ExportFilterBar::setDate(bool start, std::optional<QDate> date)
{
    (start ? m_start : m_end) = date;
    dateBox(start)->setDate(dateText(date));
    Q_EMIT changed();
}

// Opens the picker for one end of the range and waits. With today the 10th and an end on the 5th,
// the start can be picked no later than the 5th, and a start not yet set opens on the 5th instead
// of today.
QCoro::Task<void> ExportFilterBar::pickDate(bool start)
{
    QPointer<ExportFilterBar> self(this);
    const std::optional<QDate> set = start ? m_start : m_end;
    // No day after today, and the range never runs backwards: each end bounds the other.
    const QDate today = Clock::now().date();
    QDate first(2020, 1, 1);
    QDate last = today;
    if (start && m_end)
        last = std::min(last, *m_end);
    if (!start && m_start)
        first = std::max(first, *m_start);
    // std::clamp() requires the lower bound not to exceed the upper one. If the clock stood before
    // the earliest day, `last` would fall below `first`; the max() then leaves `first` as the
    // single day on offer.
    const QDate initial = std::clamp(set.value_or(today), first, std::max(first, last));
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, first, std::max(first, last));
    // Without a picked day the old value stays and no change is announced. The bar itself is
    // checked as well, because it may have been deleted while the picker was open.
    if (!self || !picked)
        co_return;
    setDate(start, picked);
}

// ---- orders tab ------------------------------------------------------------------------------

QStringList ExportOrdersModel::texts(const ExportOrder& o)
{
    // A missing driver or department becomes a dash, so the three parts keep their positions:
    // plate "A" with neither reads "A · - · -".
    const QString dash = QStringLiteral("-");
    const QString who = QStringList{o.plateNumber, o.driverName.value_or(dash), o.deptName.value_or(dash)}.join(
        QStringLiteral(" · "));
    // Labour and hours are shown as one figure: 100 and 50 give 150.00. The total is the order's
    // own quoteAmount and is not added up from these costs.
    const QString costs = QStringLiteral("配件¥") + amount(o.partsCost) + QStringLiteral(" 人工工时¥")
                          + amount(o.laborCost + o.hoursCost);
    return {o.orderNo, o.statusLabel(), who, costs, QStringLiteral("合计 ¥") + amount(o.quoteAmount)};
}

void ExportOrdersModel::setOrders(const QList<ExportOrder>& orders)
{
    // The reset makes the view forget every old index at once, so no comparison between the old
    // and the new orders is needed.
    beginResetModel();
    m_orders = orders;
    endResetModel();
}

int ExportOrdersModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root index, and an order has no children.
    return parent.isValid() ? 0 : int(m_orders.size());
}

QVariant ExportOrdersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_orders.size())
        return {};
    // The delegate takes the separate texts through Qt::UserRole. The display and accessibility
    // roles give the same texts as one line, since a screen reader can't read what the delegate
    // paints.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return texts(m_orders[index.row()]).join(QLatin1Char(' '));
    case Qt::UserRole:
        return texts(m_orders[index.row()]);
    default:
        return {};
    }
}

ExportOrdersTab::ExportOrdersTab(Store& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("ordersTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filters = new ExportFilterBar(store, ExportFilterBar::Kind::Orders, this);
    column->addWidget(m_filters);

    auto* result = new QWidget;
    // Two pages share the space below the filters, the counted list and the empty text.
    // showOrders() chooses between them, and the AsyncView around both handles loading and errors.
    m_stack = new QStackedLayout(result);
    auto* listPage = new QWidget(result);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 8, 0, 0);
    listColumn->setSpacing(6);
    m_count = roleLabel(QString(), 12, "text2", listPage);
    m_count->setObjectName(QStringLiteral("ordersCount"));
    m_count->setContentsMargins(kOrderSidePad, 0, kOrderSidePad, 0);
    listColumn->addWidget(m_count);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("ordersList"));
    m_list->setAccessibleName(QStringLiteral("维修工单"));
    m_model = new ExportOrdersModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OrderCardDelegate(m_list));
    // Lets the view measure a single row for all of them, which is correct because the delegate's
    // height is fixed.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setProperty("transparentViewport", true);
    listColumn->addWidget(m_list, 1);
    m_stack->addWidget(listPage);
    m_empty = centredText(QStringLiteral("暂无工单"), "ordersEmpty", "text2", result);
    m_stack->addWidget(m_empty);

    m_view = new AsyncView(result, this);
    m_view->setObjectName(QStringLiteral("ordersResult"));
    // key() is read at the moment of the click, so a retry applies to the filters on screen then,
    // not to those the tab started with.
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_store.invalidate(exportOrdersProvider(key())); });
    column->addWidget(m_view, 1);
    // Must be created before watchResult() runs, which renders through it.
    m_query = std::make_unique<ListQueryView<ExportOrder>>(
        m_view, [](const QString& message) { return message; },
        [this](const QList<ExportOrder>& orders) { showOrders(orders); });

    connect(m_filters, &ExportFilterBar::changed, this, [this] { watchResult(); });
    connect(m_filters->exportButton(), &QPushButton::clicked, this, [this] { spawn(this, exportXlsx()); });
    watchResult();
    orderTabByLayout(this);
}

ExportOrdersTab::~ExportOrdersTab() = default;

// Moves the tab's subscription to the current filters. Going from filter A to B drops the watch on
// A and adds one on B, so a late answer for A no longer redraws this tab.
void ExportOrdersTab::watchResult()
{
    const ExportFilter now = key();
    // On the first call m_watched is empty, and an empty optional differs from any filter, so the
    // watch is set up without a special case. Unchanged filters skip straight to the render and
    // don't subscribe twice.
    if (m_watched != now) {
        if (m_watched)
            m_store.unwatch(exportOrdersProvider(*m_watched), this);
        m_watched = now;
        m_store.watch(exportOrdersProvider(now), this, [this] { m_query->render(m_store.read(exportOrdersProvider(key()))); });
    }
    // Draws without waiting for a notification, so a filter whose answer is already cached appears
    // immediately.
    m_query->render(m_store.read(exportOrdersProvider(now)));
}

void ExportOrdersTab::showOrders(const QList<ExportOrder>& orders)
{
    m_model->setOrders(orders);
    m_count->setText(QStringLiteral("共 %1 条").arg(orders.size()));
    // The list's page is kept only as the parent of m_list, so moving the list into another
    // container would break this lookup. The count label sits on that page and is hidden together
    // with it.
    m_stack->setCurrentWidget(orders.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list->parentWidget());
}

// The body is built from the filters at the moment of the press; changing them during the download
// does not affect the file. The file name carries today's date.
QCoro::Task<void> ExportOrdersTab::exportXlsx()
{
    return exportFromTab(this, m_filters->exportButton(), &m_store.appContext(),
                         QStringLiteral("/admin/export-orders-xlsx"), exportOrdersBody(key()),
                         QStringLiteral("维修工单明细_%1.xlsx").arg(TimeFmt::today()));
}

// ---- cost tab --------------------------------------------------------------------------------

ExportCostTab::ExportCostTab(Store& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("costTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filters = new ExportFilterBar(store, ExportFilterBar::Kind::Cost, this);
    column->addWidget(m_filters);
    // Starts without content: render() supplies a new report widget for each answer, where the
    // orders tab keeps one list and changes its model.
    m_view = new AsyncView(nullptr, this);
    m_view->setObjectName(QStringLiteral("costResult"));
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_store.invalidate(costReportProvider(key())); });
    column->addWidget(m_view, 1);

    connect(m_filters, &ExportFilterBar::changed, this, [this] { watchResult(); });
    connect(m_filters->exportButton(), &QPushButton::clicked, this, [this] { spawn(this, exportXlsx()); });
    watchResult();
    orderTabByLayout(this);
}

// Follows the same steps as the orders tab, but draws through render(), since a report is a single
// object and not a list.
void ExportCostTab::watchResult()
{
    const CostFilter now = key();
    if (m_watched != now) {
        if (m_watched)
            m_store.unwatch(costReportProvider(*m_watched), this);
        m_watched = now;
        m_store.watch(costReportProvider(now), this, [this] { render(); });
    }
    render();
}

void ExportCostTab::render()
{
    const QueryState<CostReport>& q = m_store.read(costReportProvider(key()));
    // A failed report being fetched again shows loading instead of the old error, so value() is
    // reached only when there is a report to build from.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
    } else if (q.hasError()) {
        m_view->showError(q.errorMessage());
    } else {
        // The whole widget tree is new each time, so the scroll position starts at the top after
        // every answer.
        m_view->setContent(buildReport(q.value()));
        m_view->showData();
    }
}

// Stacks the summary, the groups by shop and by department, and the item cards in one scrolling
// column. The caller has to take over the returned widget.
QWidget* ExportCostTab::buildReport(const CostReport& report)
{
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = resultScroll(QStringLiteral("costScroll"), content, column);

    const CostReportSummary& s = report.summary;
    Card* summary = reportCard(8, QStringLiteral("costSummary"), content);
    summary->body()->setSpacing(6);
    // Each addSumRow() call also adds its row to the card. Elements of a braced list are evaluated
    // from left to right, which fixes the order of the rows; arguments of an ordinary function
    // call would not guarantee it.
    const QStringList spoken{
        addSumRow(summary, QStringLiteral("总费用"), QStringLiteral("¥") + amount(s.totalAmount), "danger",
                  QStringLiteral("sumTotal")),
        addSumRow(summary, QStringLiteral("配件费"), QStringLiteral("¥") + amount(s.totalParts), "warning",
                  QStringLiteral("sumParts")),
        addSumRow(summary, QStringLiteral("人工工时费"), QStringLiteral("¥") + amount(s.totalLabor + s.totalHours),
                  "warning", QStringLiteral("sumLabor")),
        addSumRow(summary, QStringLiteral("工单数"), QString::number(s.count), "text", QStringLiteral("sumCount")),
    };
    summary->setAccessibleName(spoken.join(QLatin1Char(' ')));
    column->addWidget(summary);

    // An empty group list adds neither title nor space. The prefix names the widgets: "shop" gives
    // "shopSection", then "shopCard_0", "shopCard_1" and so on.
    const auto addGroups = [&](const QList<CostGroupSummary>& groups, const QString& title, const char* nameRole,
                               const QString& prefix) {
        if (groups.isEmpty())
            return;
        column->addSpacing(4);
        column->addWidget(sectionTitle(title, prefix + QStringLiteral("Section"), content));
        for (int i = 0; i < groups.size(); ++i)
            column->addWidget(groupCard(groups[i], nameRole, prefix + QStringLiteral("Card_%1").arg(i), content));
    };
    addGroups(s.byShop, QStringLiteral("按修理厂"), "gold", QStringLiteral("shop"));
    addGroups(s.byDept, QStringLiteral("按部门"), "text", QStringLiteral("dept"));

    column->addSpacing(4);
    // The title counts every item in the report, even when kShownItems below limits how many cards
    // are built.
    column->addWidget(sectionTitle(QStringLiteral("明细 (%1条)").arg(report.items.size()), QStringLiteral("itemsSection"),
                                   content));
    // The limit bounds the number of widgets made for a long report. std::min is given its type
    // explicitly because it accepts only two arguments of the same type.
    const int shown = int(std::min<qsizetype>(report.items.size(), kShownItems));
    for (int i = 0; i < shown; ++i)
        column->addWidget(itemCard(report.items[i], i, content));
    column->addStretch(1);
    return scroll;
}

// Shares exportFromTab() with the orders tab; only the path, the body and the file name differ.
QCoro::Task<void> ExportCostTab::exportXlsx()
{
    return exportFromTab(this, m_filters->exportButton(), &m_store.appContext(),
                         QStringLiteral("/admin/export-cost-xlsx"), costReportBody(key()),
                         QStringLiteral("维修费用报表_%1.xlsx").arg(TimeFmt::today()));
}

// ---- page ------------------------------------------------------------------------------------

ExportPage::ExportPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("exportPage"));
    // Every visit asks afresh; within the visit a filter seen before answers from the cache.
    m_ctx.store->invalidate(exportOrdersProvider);
    // Both lists are invalidated before showTab(0) creates a tab, so the first read already starts
    // from a fresh request.
    m_ctx.store->invalidate(costReportProvider);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppBar(QStringLiteral("维修数据导出"), m_ctx.router, this));
    auto* strip = new QWidget(this);
    strip->setProperty("bg", QStringLiteral("surface"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* stripLine = new QVBoxLayout(strip);
    stripLine->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(strip);
    m_tabs->setObjectName(QStringLiteral("exportTabs"));
    m_tabs->setAccessibleName(QStringLiteral("导出类别"));
    m_tabs->addTab(QStringLiteral("维修工单明细"));
    m_tabs->addTab(QStringLiteral("维修费用报表"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    stripLine->addWidget(m_tabs);
    page->addWidget(strip);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_body, 1);

    // Connected only after the tabs are added, because a QTabBar emits currentChanged for its
    // first tab. showTab() would otherwise run early, and once more through the explicit call
    // below.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    showTab(0);
}

// Replaces the tab on screen, with index 0 for the orders and any other for the costs. Deleting
// the old tab takes its filters and button along; an export still waiting there finds its guarded
// pointers null and shows nothing.
void ExportPage::showTab(int index)
{
    // A tab off screen is not kept: shown again, its filters start at "all".
    delete m_tab;
    m_tab = index == 0 ? static_cast<QWidget*>(new ExportOrdersTab(*m_ctx.store, this))
                       : static_cast<QWidget*>(new ExportCostTab(*m_ctx.store, this));
    m_body->addWidget(m_tab);
    orderTabByLayout(this);
}

// Null while the cost tab is on screen, because m_tab holds whichever tab is current. costTab() is
// its counterpart, so callers must check the result.
ExportOrdersTab* ExportPage::ordersTab() const
{
    return qobject_cast<ExportOrdersTab*>(m_tab);
}

ExportCostTab* ExportPage::costTab() const
{
    return qobject_cast<ExportCostTab*>(m_tab);
}

void ExportPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Reads the colour on each paint, so the page follows a theme change without storing anything.
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_export_page.cpp"
