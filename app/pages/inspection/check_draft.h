#pragma once
// A check form's draft of the signed-in user: written half a second after the last change, not
// while a draft is being put back, and never again once the check went through. A save still
// pending when the form goes is written then, so the last edits are not lost.
#include "app_export.h"
#include "utils/json.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class FormDraftStore;
class QTimer;

class APP_EXPORT CheckDraft : public QObject {
    Q_OBJECT
public:
    // `fields` builds the draft object when a save runs.
    CheckDraft(FormDraftStore& store, QString key, int delayMs, std::function<Json()> fields, QObject* parent);

    std::optional<Json> load() const;
    // Restarts the wait: one save, `delayMs` after the last change.
    void schedule();
    bool isPending() const;
    // While set, nothing is scheduled or written.
    void setRestoring(bool restoring) { m_restoring = restoring; }
    // The check went through: the draft is dropped and stays dropped.
    void clear();
    // The form goes: a pending save is written now.
    void flush();

Q_SIGNALS:
    void saved();

private:
    void save();

    FormDraftStore& m_store;
    QString m_key;
    std::function<Json()> m_fields;
    QTimer* m_timer;
    bool m_restoring = false;
    bool m_cleared = false;
};
