#pragma once
// The user's watermark settings: the four automatic items and the custom note, kept in the
// preferences "wm_item_time", "wm_item_place", "wm_item_altitude", "wm_item_weather" (JSON
// booleans) and "wm_note" (a JSON string).
#include "app_export.h"
#include "features/camera/models/watermark.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class Preferences;

class APP_EXPORT WatermarkSettingsNotifier : public QObject {
    Q_OBJECT
public:
    // The preferences may be null (then nothing is read or written); they must outlive this.
    explicit WatermarkSettingsNotifier(Preferences* preferences, QObject* parent = nullptr);

    const WatermarkSettings& state() const { return m_state; }

    // Sets the state at once, then writes all four switches (time, place, altitude, weather)
    // on every call. A failed write keeps the new state for this run.
    QCoro::Task<> setItems(WatermarkItems items);
    // Nothing for the current note; else sets the state, then writes "wm_note".
    QCoro::Task<> setNote(QString note);
    // Reads the five preferences as one step: absent ones take their defaults; a store that
    // fails or a stored value of the wrong type keeps the current state.
    QCoro::Task<> restore();

Q_SIGNALS:
    void changed();

private:
    void setState(const WatermarkSettings& next);
    // `stored`: the value as its stored JSON text.
    void write(const QString& key, const QString& stored);

    Preferences* m_preferences;
    WatermarkSettings m_state;
};

// Lives as long as the store (not reset at sign-in or sign-out).
extern APP_EXPORT const ObjectDef<WatermarkSettingsNotifier> watermarkSettingsProvider;
