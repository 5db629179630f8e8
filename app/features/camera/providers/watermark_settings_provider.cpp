#include "features/camera/providers/watermark_settings_provider.h"

#include "features/camera/theme/accent.h"
#include "services/preferences.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace {
const QString kWmTimeKey = QStringLiteral("wm_item_time");
const QString kWmPlaceKey = QStringLiteral("wm_item_place");
const QString kWmAltitudeKey = QStringLiteral("wm_item_altitude");
const QString kWmWeatherKey = QStringLiteral("wm_item_weather");
const QString kWmNoteKey = QStringLiteral("wm_note");

// A restore that cannot use what is stored.
struct UnreadableWatermarkSetting : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stored JSON of `key`, or nothing when absent; a value that is there but is no JSON
// (a plain text where a flag belongs) is unreadable.
std::optional<Json> storedWatermarkValue(const Preferences& prefs, const QString& key)
{
    if (!prefs.contains(key))
        return std::nullopt;
    std::optional<Json> value = prefs.getJson(key);
    if (!value)
        throw UnreadableWatermarkSetting("not JSON");
    return value;
}

bool storedWatermarkFlag(const Preferences& prefs, const QString& key, bool fallback)
{
    const std::optional<Json> value = storedWatermarkValue(prefs, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        throw UnreadableWatermarkSetting("not a flag");
    return value->get<bool>();
}

QString storedWatermarkText(const Preferences& prefs, const QString& key)
{
    const std::optional<Json> value = storedWatermarkValue(prefs, key);
    if (!value)
        return {};
    if (!value->is_string())
        throw UnreadableWatermarkSetting("not a text");
    return QString::fromStdString(value->get<std::string>());
}
} // namespace

WatermarkSettingsNotifier::WatermarkSettingsNotifier(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
}

QCoro::Task<> WatermarkSettingsNotifier::setItems(WatermarkItems items)
{
    setState(m_state.copyWith(items));
    write(kWmTimeKey, Json(items.time));
    write(kWmPlaceKey, Json(items.place));
    write(kWmAltitudeKey, Json(items.altitude));
    write(kWmWeatherKey, Json(items.weather));
    co_return;
}

QCoro::Task<> WatermarkSettingsNotifier::setNote(QString note)
{
    if (note == m_state.note)
        co_return;
    setState(m_state.copyWith(std::nullopt, note));
    write(kWmNoteKey, Json(note.toStdString()));
}

QCoro::Task<> WatermarkSettingsNotifier::restore()
{
    if (!m_preferences)
        co_return;
    try {
        const Preferences& prefs = *m_preferences;
        WatermarkSettings next;
        next.items.time = storedWatermarkFlag(prefs, kWmTimeKey, true);
        next.items.place = storedWatermarkFlag(prefs, kWmPlaceKey, true);
        next.items.altitude = storedWatermarkFlag(prefs, kWmAltitudeKey, true);
        next.items.weather = storedWatermarkFlag(prefs, kWmWeatherKey, true);
        next.note = storedWatermarkText(prefs, kWmNoteKey);
        setState(next);
    } catch (const std::exception&) {
        // Abandoned as a whole: the settings in force stay.
    }
}

void WatermarkSettingsNotifier::setState(const WatermarkSettings& next)
{
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT changed();
}

void WatermarkSettingsNotifier::write(const QString& key, const Json& value)
{
    if (!m_preferences)
        return;
    try {
        m_preferences->setJson(key, value);
        m_preferences->sync();
    } catch (const std::exception&) {
        // The new state stays in force for this run; the stored one returns at the next start.
    }
}

const ObjectDef<WatermarkSettingsNotifier> watermarkSettingsProvider{
    "watermarkSettingsProvider",
    [](Deps& deps) { return std::make_unique<WatermarkSettingsNotifier>(contextPreferences(deps)); }};

#include "moc_watermark_settings_provider.cpp"
