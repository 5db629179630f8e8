/*
 * Edits three known server settings and lists the remaining ones read-only. Every answer from
 * adminConfigProvider passes through render(): the first one builds the inputs in fillInputs(),
 * while showOtherKeys() rebuilds the read-only section each time. save() checks every input before
 * sending anything, and a successful save invalidates the provider, which brings the new values
 * back through render(). The save button depends on the store, on m_inputsBuilt and on m_saving,
 * so updateSaveButton() has to follow a change to any of them.
 */
#include "pages/admin/config_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/admin/admin_page_parts.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace configpage {

// A plain decimal ("8", "8.5"): no sign, exponent or "inf", which the server would not read as
// a price or a day count.
std::optional<double> configDecimal(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// Zero passes the pattern but not the comparison, so "0" and "0.00" are refused while "0.01" is
// accepted.
bool validFuelPrice(const QString& text)
{
    const auto v = configDecimal(text);
    return v && *v > 0;
}

// Both ends are included and fractions are allowed: "1", "26.5" and "31" pass, "0.5" and "31.5" do
// not.
bool validWorkDays(const QString& text)
{
    const auto v = configDecimal(text);
    return v && *v >= 1 && *v <= 31;
}

// Compares text, not numbers, so "01" and "1.0" are refused although they equal 1.
bool validSwitch(const QString& text)
{
    return text == QLatin1String("0") || text == QLatin1String("1");
}

// Holds only pointers to literals and a plain function pointer, which lets the table below be
// constexpr. A new row there is enough to give a setting its card, its check and its place in the
// save.
struct KnownSetting {
    const char* key;
    const char16_t* label;
    const char16_t* note;
    bool (*valid)(const QString&);
};

// The settings the page edits, in the order shown. Anything else the server holds is only
// listed: a value typed wrong here breaks the server's fuel costs and KPI figures, so each
// is checked before it is sent.
constexpr KnownSetting kKnownSettings[] = {
    {"fuel_unit_price", u"油价 (元/升)", u"用于计算燃油成本，默认8.5", &validFuelPrice},
    {"monthly_work_days", u"月制度台班 (天)", u"KPI利用率基准，默认26", &validWorkDays},
    {"ai_web_search_enabled", u"缇波联网搜索", u"1=开 0=关（知识库没查到时才联网，每次约 ¥0.005）", &validSwitch},
};

// Decides what the read-only list leaves out: the settings that already have an input, two groups
// by prefix, and keys with "migration" anywhere in them. The match is case-sensitive, and a
// weather prefix counts only at the very start of the key.
bool isHiddenConfigKey(const QString& key)
{
    for (const KnownSetting& s : kKnownSettings)
        if (key == QLatin1String(s.key))
            return true;
    return key.startsWith(QLatin1String("weather_sensor_")) || key.startsWith(QLatin1String("weather_qweather_")) ||
           key.contains(QLatin1String("migration"));
}

QLabel* configSectionTitle(const QString& text, QWidget* parent)
{
    return roleLabel(text, 14, "gold", parent, QFont::DemiBold);
}

} // namespace configpage

using namespace configpage;

// One input on screen. `edit` belongs to its card, and since the cards are built once and not
// replaced, the pointer stays valid as long as the page.
struct ConfigPage::Setting {
    QString key;
    QString label;
    bool (*valid)(const QString&);
    QLineEdit* edit;
    bool inAnswer; // the server reported the key when the inputs were filled
};

ConfigPage::ConfigPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("configPage"));
    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("configSaveButton"));
    m_save->setAccessibleName(QStringLiteral("保存"));
    m_save->setProperty("variant", QStringLiteral("text"));
    m_save->setProperty("fg", QStringLiteral("gold"));
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(this, save()); });
    QVBoxLayout* column = addAdminPageHead(this, QStringLiteral("系统配置"), m_ctx.router, m_save);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("configBody"));
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    m_column->addWidget(configSectionTitle(QStringLiteral("基础配置"), m_body));
    // m_cards and m_othersSlot are added empty to reserve their places. Both are filled when an
    // answer arrives, so the order on screen doesn't depend on when that happens.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    m_column->addLayout(m_cards);
    m_othersSlot = new QVBoxLayout;
    m_othersSlot->setContentsMargins(0, 8, 0, 0);
    m_column->addLayout(m_othersSlot);
    m_noKeys = roleLabel(QStringLiteral("暂无配置项"), 13, "text2", m_body);
    m_noKeys->setObjectName(QStringLiteral("configNoKeys"));
    m_noKeys->setAlignment(Qt::AlignCenter);
    m_noKeys->hide();
    m_column->addSpacing(12);
    m_column->addWidget(m_noKeys);
    m_column->addStretch(1);
    scroll->setWidget(m_body);

    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("configView"));
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_ctx.store->invalidate(adminConfigProvider); });
    column->addWidget(m_view, 1);

    Store* store = m_ctx.store;
    // Before the first render(), so a failure cached from an earlier visit shows as loading and
    // not as the old error.
    refetchIfFailed(*store, adminConfigProvider);
    store->watch(adminConfigProvider, this, [this] { render(); });
    render();
}

// Defined here because the header only declares Setting, and destroying the vector needs the
// complete type.
ConfigPage::~ConfigPage() = default;

// Also null for a key the page merely lists, since only the known settings get an entry in
// m_settings.
QLineEdit* ConfigPage::input(const QString& key) const
{
    for (const Setting& s : m_settings)
        if (s.key == key)
            return s.edit;
    return nullptr;
}

void ConfigPage::render()
{
    const auto& q = m_ctx.store->read(adminConfigProvider);
    // A failed query that is being fetched again shows loading, so a retry gives visible feedback
    // in place of the old error. value() is read only once neither loading nor an error applies.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
    } else if (q.hasError()) {
        m_view->showError(q.errorMessage());
    } else {
        fillInputs(q.value());
        showOtherKeys(q.value());
        m_view->showData();
    }
    // Must come last: the first answer sets m_inputsBuilt in fillInputs(), and the button stays
    // disabled until that has been seen.
    updateSaveButton();
}

void ConfigPage::fillInputs(const AdminConfig& config)
{
    if (m_inputsBuilt)
        return; // what was typed outlives every reload
    m_inputsBuilt = true;
    for (const KnownSetting& known : kKnownSettings) {
        const QString key = QLatin1String(known.key);
        const QString label = QString::fromUtf16(known.label);
        std::optional<QString> value;
        // The loop runs to the end, so if a key came twice the last value would win. A key that is
        // missing leaves `value` unset, which differs from a key reported with an empty text: both
        // give a blank input, but only the second sets inAnswer.
        for (const auto& [k, v] : config)
            if (k == key)
                value = v;

        auto* card = new Card(m_body);
        card->setObjectName(QStringLiteral("configCard"));
        card->setAccessibleName(label);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(roleLabel(label, 13, "text", card, QFont::DemiBold));
        auto* note = roleLabel(QString::fromUtf16(known.note), 10, "text2", card);
        note->setWordWrap(true);
        head->addWidget(note, 1);
        card->body()->addLayout(head);
        auto* edit = new QLineEdit(value.value_or(QString()), card);
        edit->setObjectName(QStringLiteral("configInput_") + key);
        edit->setAccessibleName(label);
        // Only a hint to on-screen keyboards. It does not restrict what can be typed, which is why
        // save() validates.
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        card->body()->addWidget(edit);
        m_cards->addWidget(card);
        m_settings.push_back({key, label, known.valid, edit, value.has_value()});
    }
}

void ConfigPage::showOtherKeys(const AdminConfig& config)
{
    // Deleting the section also takes it out of its layout. The pointer is cleared at once because
    // the early return below would otherwise leave it dangling for the next answer.
    delete m_others;
    m_others = nullptr;
    // Shown only when the server reports nothing at all. If every key is hidden, the read-only
    // section is simply absent.
    m_noKeys->setVisible(config.isEmpty());
    QList<QPair<QString, QString>> shown;
    for (const auto& entry : config)
        if (!isHiddenConfigKey(entry.first))
            shown << entry;
    if (shown.isEmpty())
        return;
    m_others = new QWidget(m_body);
    m_others->setObjectName(QStringLiteral("configOtherKeys"));
    auto* list = new QVBoxLayout(m_others);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(configSectionTitle(QStringLiteral("当前所有配置项"), m_others));
    for (const auto& [key, value] : shown) {
        auto* row = new QWidget(m_others);
        row->setObjectName(QStringLiteral("configRow"));
        row->setAccessibleName(key);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        line->setSpacing(12);
        auto* keyLabel = roleLabel(key, 11, "text2", row);
        keyLabel->setObjectName(QStringLiteral("configRowKey"));
        keyLabel->setWordWrap(true);
        line->addWidget(keyLabel, 1);
        auto* valueLabel = roleLabel(value, 12, "text", row, QFont::Medium);
        valueLabel->setObjectName(QStringLiteral("configRowValue"));
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(valueLabel);
        list->addWidget(row);
    }
    m_othersSlot->addWidget(m_others);
}

void ConfigPage::updateSaveButton()
{
    // Saving before the settings are on screen would send nothing, or blanks, as the settings.
    const auto& q = m_ctx.store->read(adminConfigProvider);
    m_save->setText(m_saving ? QStringLiteral("保存中...") : QStringLiteral("保存"));
    m_save->setEnabled(!m_saving && m_inputsBuilt && q.hasValue());
}

// All or nothing: the first invalid input ends the save before any request is made. All values
// then travel in one call.
QCoro::Task<void> ConfigPage::save()
{
    AdminConfig values;
    for (const Setting& s : m_settings) {
        const QString text = s.edit->text().trimmed();
        // A blank input is skipped only if the server never reported the key. If it did, the blank
        // goes on to the check, which refuses empty text for each of the three settings, so a
        // reported value can't be cleared here.
        if (text.isEmpty() && !s.inAnswer)
            continue; // the server keeps its default
        if (!s.valid(text)) {
            showColoredSnackBar(this, QStringLiteral("「%1」格式不正确").arg(s.label), ColorRole::Danger);
            co_return;
        }
        values.append({s.key, text});
    }
    // Reached when every input is blank and none of the keys was in the first answer.
    if (values.isEmpty()) {
        showSnackBar(this, QStringLiteral("没有需要保存的配置"));
        co_return;
    }

    QPointer<ConfigPage> self(this);
    Store* store = m_ctx.store;
    // Set before the await, so the disabled button prevents a second save while this one is
    // waiting.
    m_saving = true;
    updateSaveButton();
    QCoro::Task<QString> request = store->read(adminActionsProvider).saveConfig(values);
    const std::optional<QString> failure = co_await failureOf(std::move(request));
    // Comes before the page check, so the cache is refreshed even if the user has left. The reload
    // updates the read-only list but not the inputs, since fillInputs() returns early.
    if (!failure)
        store->invalidate(adminConfigProvider);
    if (!self)
        co_return;
    // Members may be touched again only after the check above. The button is freed on failure as
    // well, so the user can correct the input and retry.
    m_saving = false;
    updateSaveButton();
    if (failure)
        showColoredSnackBar(this, *failure, ColorRole::Danger);
    else
        showColoredSnackBar(this, QStringLiteral("配置保存成功"), ColorRole::Success);
}

#include "moc_config_page.cpp"
