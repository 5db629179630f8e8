#pragma once
// The palette the user chose: switching it and restoring it from preferences.
#include "app_export.h"
#include "theme/app_palette.h"

#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

class Preferences;

// Preference key of the chosen palette's id.
inline constexpr const char* kPalettePreferenceKey = "app_palette_id";

// Makes the saved palette active before anything is built. A missing preferences store (null)
// or one that fails to read gives dark_gold; nothing is passed on.
APP_EXPORT QCoro::Task<> restorePaletteBeforeRunApp(Preferences* preferences);

// Notifier whose state is the active palette. A change of state restyles every open window in
// place (applyAppTheme), then `changed()` fires.
class APP_EXPORT ThemeController : public QObject {
    Q_OBJECT
public:
    // The preferences may be null (then nothing is read or written); they must outlive this.
    explicit ThemeController(Preferences* preferences, QObject* parent = nullptr);
    // Opens its own preferences file (empty: the program's default file).
    explicit ThemeController(const QString& preferencesPath, QObject* parent = nullptr);
    ~ThemeController() override;

    const AppPalette& state() const { return m_state; }

    // Makes `palette` active and stores its id; the same id as the state changes and writes
    // nothing. A failed write is ignored: the palette holds for this run.
    QCoro::Task<> select(AppPalette palette);
    // Reads the saved palette again and makes it the active palette and the state.
    QCoro::Task<> restore();

Q_SIGNALS:
    void changed();

private:
    void setState(const AppPalette& palette);

    std::unique_ptr<Preferences> m_owned;
    Preferences* m_preferences;
    AppPalette m_state;
};

// The palette notifier, created on first read from the preferences file in the store's data
// folder; the root and the palette picker watch it.
extern APP_EXPORT const ObjectDef<ThemeController> themePaletteProvider;
