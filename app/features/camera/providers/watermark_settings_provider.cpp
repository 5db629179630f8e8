/*
 * Holds the watermark's item switches and note in memory and mirrors them to the preferences, one
 * JSON value per key. The setters change the state first and write afterwards, so listeners hear
 * changed() before anything is stored, and a failed write does not undo the change. restore() goes
 * the other way and applies what it read only when all five keys could be used. Without
 * preferences the settings live in memory alone.
 */
#include "features/camera/providers/watermark_settings_provider.h"

#include "features/camera/theme/accent.h"
#include "services/preferences.h"
#include "state/store.h"
#include "utils/stored_json.h"

#include <exception>
#include <stdexcept>

namespace {
// These names are what earlier runs stored under; after a rename the old value is no longer found
// and restore() takes the default.
const QString kWmTimeKey = QStringLiteral("wm_item_time");
const QString kWmPlaceKey = QStringLiteral("wm_item_place");
const QString kWmAltitudeKey = QStringLiteral("wm_item_altitude");
const QString kWmWeatherKey = QStringLiteral("wm_item_weather");
const QString kWmNoteKey = QStringLiteral("wm_note");

// A restore that cannot use what is stored.
struct UnreadableWatermarkSetting : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stored value of `key`, or nothing when absent; a value that is there but is no JSON
// (a plain text where a flag belongs) is unreadable.
std::optional<StoredJson> storedWatermarkValue(const Preferences& prefs, const QString& key)
{
    if (!prefs.contains(key))
        return std::nullopt;
    StoredJson value = StoredJson::read(prefs.getString(key));
    if (!value.isJson())
        throw UnreadableWatermarkSetting("not JSON");
    return value;
}

// The fallback stands for an absent key only. A value that is present but yields no flag throws,
// which makes restore() give up.
bool storedWatermarkFlag(const Preferences& prefs, const QString& key, bool fallback)
{
    const std::optional<StoredJson> value = storedWatermarkValue(prefs, key);
    if (!value)
        return fallback;
    const std::optional<bool> flag = value->flag();
    if (!flag)
        throw UnreadableWatermarkSetting("not a flag");
    return *flag;
}

QString storedWatermarkText(const Preferences& prefs, const QString& key)
{
    const std::optional<StoredJson> value = storedWatermarkValue(prefs, key);
    if (!value)
        return {};
    const std::optional<QString> text = value->text();
    if (!text)
        throw UnreadableWatermarkSetting("not a text");
    return *text;
}
} // namespace

WatermarkSettingsNotifier::WatermarkSettingsNotifier(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
}

// Nothing is awaited, so the work is done when the task is returned. The four writes are separate:
// one that fails does not keep the others from being tried.
QCoro::Task<> WatermarkSettingsNotifier::setItems(WatermarkItems items)
{
    setState(m_state.copyWith(items));
    write(kWmTimeKey, StoredJson::ofFlag(items.time));
    write(kWmPlaceKey, StoredJson::ofFlag(items.place));
    write(kWmAltitudeKey, StoredJson::ofFlag(items.altitude));
    write(kWmWeatherKey, StoredJson::ofFlag(items.weather));
    co_return;
}

QCoro::Task<> WatermarkSettingsNotifier::setNote(QString note)
{
    // An unchanged note is not written again.
    if (note == m_state.note)
        co_return;
    setState(m_state.copyWith(std::nullopt, note));
    write(kWmNoteKey, StoredJson::ofText(note));
}

QCoro::Task<> WatermarkSettingsNotifier::restore()
{
    if (!m_preferences)
        co_return;
    try {
        const Preferences& prefs = *m_preferences;
        // Filled apart from m_state: if the altitude is unreadable, the time and place already
        // read are dropped with it. Success leads to one changed() at most, not one per key.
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
    // Assigned before the signal, so a listener that reads the settings gets the new ones.
    m_state = next;
    Q_EMIT changed();
}

// Exceptions end here, so a setter completes normally even when storing fails. Syncing after each
// value avoids leaving it pending until a later write.
void WatermarkSettingsNotifier::write(const QString& key, const QString& stored)
{
    if (!m_preferences)
        return;
    try {
        m_preferences->setString(key, stored);
        m_preferences->sync();
    } catch (const std::exception&) {
        // The new state stays in force for this run; the stored one returns at the next start.
    }
}

const ObjectDef<WatermarkSettingsNotifier> watermarkSettingsProvider{
    "watermarkSettingsProvider",
    [](Deps& deps) { return std::make_unique<WatermarkSettingsNotifier>(contextPreferences(deps)); }};

#include "moc_watermark_settings_provider.cpp"
