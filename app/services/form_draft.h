#pragma once
// A form's draft of the signed-in user: written half a second after the last change, and at
// the latest a few seconds after the first unsaved one however long the typing goes on; not
// while a draft is being put back, and never again once the form went through. A save still
// pending when the form goes is written then, so the last edits are not lost.
#include "app_export.h"
#include "services/draft_fields.h"
#include "utils/json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class FormDraftStore;
class QTimer;

// When every form's draft is written: kQuietMs after the last change, and never later than
// kLongestWaitMs after the first change not yet written, so steady typing cannot put the save
// off until a crash takes it. Each form's draft, FormDraft's or its own, waits through one.
class APP_EXPORT DraftTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 500;
    static constexpr int kLongestWaitMs = 3000;

    // `save` writes the draft when the wait is over.
    DraftTimer(QObject* parent, std::function<void()> save);
    // A change: the quiet wait starts over; the longest one keeps running from the first.
    void schedule();
    bool isPending() const;
    // Nothing is written for the changes so far.
    void cancel();
    // A pending save is written now.
    void flush();

private:
    void due();

    std::function<void()> m_save;
    QTimer* m_quiet;
    QTimer* m_longest;
};

class APP_EXPORT FormDraft : public QObject {
    Q_OBJECT
public:
    // `fields` builds the draft object when a save runs.
    FormDraft(FormDraftStore& store, QString key, std::function<Json()> fields, QObject* parent);
    FormDraft(FormDraftStore& store, QString key, std::function<DraftFields()> fields, QObject* parent);

    const QString& key() const { return m_key; }
    std::optional<Json> load() const;
    std::optional<DraftFields> loadFields() const;
    // A change: saved as DraftTimer says.
    void schedule();
    bool isPending() const;
    // While set, nothing is scheduled or written.
    void setRestoring(bool restoring) { m_restoring = restoring; }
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
    DraftTimer* m_timer;
    bool m_restoring = false;
    bool m_cleared = false;
};
