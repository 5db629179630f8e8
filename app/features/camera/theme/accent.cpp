/*
 * Keeps the chosen accent, limits it to the swatch table and passes it on as the theme's seed
 * colour. Both restore and select send their input through normalizeAccentArgb before setState,
 * which emits changed() on a real change; themeSeedColorProvider watches the notifier and yields
 * the new colour. The state starts as the default, so it is valid before restore has run.
 */
#include "features/camera/theme/accent.h"

#include "services/app_context.h"
#include "services/preferences.h"
#include "state/store.h"
#include "utils/stored_json.h"

#include <QDebug>
#include <exception>
#include <limits>

const QList<AccentSwatch>& accentSwatches()
{
    static const QList<AccentSwatch> list{
        {0xFFD9A302, QStringLiteral("奥瓦金")}, {0xFFCE0112, QStringLiteral("朱红")},
        {0xFF1565C0, QStringLiteral("靛蓝")},   {0xFF00838F, QStringLiteral("青碧")},
        {0xFF2E7D32, QStringLiteral("松绿")},   {0xFF7CB342, QStringLiteral("浅绿")},
        {0xFF6A1B9A, QStringLiteral("紫罗兰")}, {0xFFEF6C00, QStringLiteral("橘橙")},
        {0xFFAD1457, QStringLiteral("玫红")},   {0xFF455A64, QStringLiteral("石墨灰")},
    };
    return list;
}

quint32 normalizeAccentArgb(std::optional<qint64> argb)
{
    if (!argb)
        return kDefaultAccentArgb;
    // Compared as 64-bit numbers so that nothing wraps: the signed form of the first swatch,
    // -2514174, matches no entry and gives the default.
    for (const AccentSwatch& s : accentSwatches())
        if (qint64(s.argb) == *argb)
            return s.argb;
    return kDefaultAccentArgb;
}

namespace {
// The stored value as a number; a value of another type, a negative one or one beyond 32 bits
// reads as none of the swatches.
std::optional<qint64> storedArgb(const Preferences& preferences)
{
    const std::optional<quint64> value =
        StoredJson::read(preferences.getString(QLatin1String(kAccentPreferenceKey))).unsignedNumber();
    // The range check comes before the conversion, since a larger quint64 might not fit into
    // qint64.
    if (!value || *value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return qint64(*value);
}
} // namespace

AccentNotifier::AccentNotifier(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
}

QCoro::Task<> AccentNotifier::restore()
{
    if (!m_preferences)
        co_return;
    try {
        setState(normalizeAccentArgb(storedArgb(*m_preferences)));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Camera] accent not readable:" << e.what();
    }
}

QCoro::Task<> AccentNotifier::select(qint64 argb)
{
    // Normalising first means an unknown value selects the default, and is stored as the default.
    const quint32 next = normalizeAccentArgb(argb);
    if (next == m_state)
        co_return;
    // Listeners get the new colour before the write is tried, so a failing store cannot hold it
    // back.
    setState(next);
    if (!m_preferences)
        co_return;
    try {
        m_preferences->setString(QLatin1String(kAccentPreferenceKey), StoredJson::ofUnsigned(next));
        if (!m_preferences->sync())
            qWarning().noquote() << "[Camera] accent not saved";
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Camera] accent not saved:" << e.what();
    }
}

void AccentNotifier::setState(quint32 argb)
{
    if (argb == m_state)
        return;
    m_state = argb;
    Q_EMIT changed();
}

Preferences* contextPreferences(Deps& deps)
{
    // A missing context shows up as a std::logic_error and is turned into null, which restore and
    // select check for.
    try {
        return &deps.appContext().preferences();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

const ObjectDef<AccentNotifier> accentProvider{
    "accentProvider",
    [](Deps& deps) { return std::make_unique<AccentNotifier>(contextPreferences(deps)); }};

const ValueDef<QColor> themeSeedColorProvider{
    "themeSeedColorProvider",
    [](Deps& deps) { return deps.watch(accentProvider).color(); }};

#include "moc_accent.cpp"
