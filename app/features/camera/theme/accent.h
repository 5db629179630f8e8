#pragma once
// The camera section's accent colour: ten swatches, the chosen one kept in the preference
// "accent_argb", and the seed colour the camera theme is built from.
//
// ARGB values are unsigned 32-bit numbers (0xFFD9A302 is 4292453122): they are kept as quint32
// and stored as an unsigned JSON number, never through a signed int.
#include "app_export.h"
#include "state/definitions.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Preferences;

inline constexpr quint32 kDefaultAccentArgb = 0xFFD9A302;
inline constexpr const char* kAccentPreferenceKey = "accent_argb";

struct APP_EXPORT AccentSwatch {
    quint32 argb = 0;
    QString name;
    QColor color() const { return QColor::fromRgba(argb); }
};

// The ten swatches in the order the appearance page shows them; the first is the default.
APP_EXPORT const QList<AccentSwatch>& accentSwatches();

// `argb` when some swatch has exactly that value, else (also for none, or a value that is no
// 32-bit ARGB at all) the default.
APP_EXPORT quint32 normalizeAccentArgb(std::optional<qint64> argb);

// Notifier whose state is the accent; always one of the swatches.
class APP_EXPORT AccentNotifier : public QObject {
    Q_OBJECT
public:
    // The preferences may be null (then nothing is read or written); they must outlive this.
    explicit AccentNotifier(Preferences* preferences, QObject* parent = nullptr);

    quint32 state() const { return m_state; }
    QColor color() const { return QColor::fromRgba(m_state); }

    // Reads "accent_argb": a value outside the table (or of another type) gives the default and
    // is left as stored. A failing store leaves the state as it is.
    QCoro::Task<> restore();
    // Normalises `argb`; on a change sets the state first, then stores it. The current value
    // writes nothing; a failed write keeps the new state for this run.
    QCoro::Task<> select(qint64 argb);

Q_SIGNALS:
    void changed();

private:
    void setState(quint32 argb);

    Preferences* m_preferences;
    quint32 m_state = kDefaultAccentArgb;
};

// The preferences of the store's context; null for a store without one (tests of other parts),
// where the camera's notifiers then keep nothing.
APP_EXPORT Preferences* contextPreferences(Deps& deps);

// Lives as long as the store (not reset at sign-in or sign-out).
extern APP_EXPORT const ObjectDef<AccentNotifier> accentProvider;
// The colour of the accent; follows every change of accentProvider.
extern APP_EXPORT const ValueDef<QColor> themeSeedColorProvider;
