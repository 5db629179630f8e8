/*
 * Keeps the active palette, the controller's state and the saved preference in step. The saved
 * palette can be made active before any controller exists; a controller then starts from whatever
 * is active, without reading the file. select and restore both set AppColors first and then go
 * through setState, which restyles the windows. No coroutine here awaits anything, so each has
 * done its work by the time the call returns.
 */
#include "providers/theme_provider.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "services/preferences.h"
#include "state/store.h"

#include <QDebug>
#include <exception>

namespace {
const AppPalette& savedPalette(Preferences* preferences)
{
    if (!preferences)
        return AppPalette::darkGold();
    try {
        return AppPalette::byId(preferences->getString(QLatin1String(kPalettePreferenceKey)));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Theme] palette not readable:" << e.what();
        return AppPalette::darkGold();
    }
}
} // namespace

const ObjectDef<ThemeController> themePaletteProvider{
    "themePaletteProvider", [](Deps& deps) {
        // Stays empty when there is no data folder, which makes the controller open the default
        // file.
        QString path;
        try {
            const QString dir = deps.appContext().dataDir();
            if (!dir.isEmpty())
                path = dir + QStringLiteral("/preferences.ini");
        } catch (const std::logic_error&) {
            // A store without a context (tests of other parts): the default file.
        }
        return std::make_unique<ThemeController>(path);
    }};

QCoro::Task<> restorePaletteBeforeRunApp(Preferences* preferences)
{
    AppColors::setActive(savedPalette(preferences));
    co_return;
}

ThemeController::ThemeController(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_state(AppColors::active())
{
}

// m_owned is declared before m_preferences and so is initialised first; the raw pointer taken from
// it depends on that order.
ThemeController::ThemeController(const QString& preferencesPath, QObject* parent)
    : QObject(parent),
      m_owned(std::make_unique<Preferences>(preferencesPath)),
      m_preferences(m_owned.get()),
      m_state(AppColors::active())
{
}

// Defined here because the header only forward-declares Preferences, and unique_ptr needs the
// complete type to delete it.
ThemeController::~ThemeController() = default;

QCoro::Task<> ThemeController::select(AppPalette palette)
{
    if (palette.id == m_state.id)
        co_return;
    AppColors::setActive(palette);
    setState(palette);
    if (!m_preferences)
        co_return;
    try {
        m_preferences->setString(QLatin1String(kPalettePreferenceKey), palette.id);
        if (!m_preferences->sync())
            qWarning().noquote() << "[Theme] palette choice not saved";
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Theme] palette choice not saved:" << e.what();
    }
}

QCoro::Task<> ThemeController::restore()
{
    const AppPalette& palette = savedPalette(m_preferences);
    AppColors::setActive(palette);
    setState(palette);
    co_return;
}

void ThemeController::setState(const AppPalette& palette)
{
    // Compared before m_state is overwritten. With an equal id the state is still assigned, but
    // nothing is restyled or signalled.
    const bool differs = palette.id != m_state.id;
    m_state = palette;
    if (!differs)
        return;
    applyAppTheme();
    Q_EMIT changed();
}

#include "moc_theme_provider.cpp"
