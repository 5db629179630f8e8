#include "providers/theme_provider.h"

#include "config/color_constants.h"
#include "services/preferences.h"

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

QCoro::Task<> restorePaletteBeforeRunApp(Preferences* preferences)
{
    AppColors::setActive(savedPalette(preferences));
    co_return;
}

ThemeController::ThemeController(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_state(AppColors::active())
{
}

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
    const bool differs = palette.id != m_state.id;
    m_state = palette;
    if (differs)
        Q_EMIT changed();
}

#include "moc_theme_provider.cpp"
