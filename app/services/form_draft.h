#pragma once
// A form's draft of the signed-in user: written half a second (or `delayMs`) after the last
// change, not while a draft is being put back, and never again once the form went through. A
// save still pending when the form goes is written then, so the last edits are not lost.
#include "app_export.h"
#include "utils/json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class FormDraftStore;
class QTimer;

class APP_EXPORT FormDraft : public QObject {
    Q_OBJECT
public:
    // `fields` builds the draft object when a save runs.
    FormDraft(FormDraftStore& store, QString key, int delayMs, std::function<Json()> fields, QObject* parent);

    const QString& key() const { return m_key; }
    std::optional<Json> load() const;
    // Restarts the wait: one save, `delayMs` after the last change.
    void schedule();
    bool isPending() const;
    // While set, nothing is scheduled or written.
    void setRestoring(bool restoring) { m_restoring = restoring; }
    bool isRestoring() const { return m_restoring; }
    // The form went through: the draft is dropped and stays dropped.
    void clear();
    // The form goes: a pending save is written now.
    void flush();

    // A submission may outlive its form. begin: the pending save is written and what the store
    // holds then is the mark; a later clearSubmitted drops the draft only while it is still
    // that one, so a draft saved anew meanwhile (a reopened form) survives.
    struct SubmitMark {
        QString key;
        std::optional<QByteArray> stored; // the stored draft as JSON text
    };
    SubmitMark beginSubmit();
    static void clearSubmitted(FormDraftStore& store, const SubmitMark& mark);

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
