/*
 * Delays draft writes so that typing does not cause one per change. FormDraft::schedule starts a
 * DraftTimer, which calls back into FormDraft::save; that asks the form for its fields, stores
 * them and emits saved(). The restoring and cleared flags are tested both on scheduling and on
 * saving, since either may change while a timer runs.
 */
#include "services/form_draft.h"

#include "services/draft_fields.h"
#include "services/form_draft_store.h"

#include <QTimer>

#include <nlohmann/json.hpp>

DraftTimer::DraftTimer(QObject* parent, std::function<void()> save)
    : QObject(parent), m_save(std::move(save)), m_quiet(new QTimer(this)), m_longest(new QTimer(this))
{
    m_quiet->setObjectName(QStringLiteral("draftTimer"));
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kQuietMs);
    m_longest->setObjectName(QStringLiteral("draftLongestWait"));
    m_longest->setSingleShot(true);
    m_longest->setInterval(kLongestWaitMs);
    connect(m_quiet, &QTimer::timeout, this, &DraftTimer::due);
    connect(m_longest, &QTimer::timeout, this, &DraftTimer::due);
}

void DraftTimer::schedule()
{
    // With a change every 400 ms from 0 on, the quiet timer keeps restarting and never runs out,
    // but the longest one, started only when idle, fires at 3000 ms.
    m_quiet->start();
    if (!m_longest->isActive())
        m_longest->start();
}

bool DraftTimer::isPending() const
{
    return m_quiet->isActive() || m_longest->isActive();
}

void DraftTimer::cancel()
{
    m_quiet->stop();
    m_longest->stop();
}

void DraftTimer::flush()
{
    if (isPending())
        due();
}

void DraftTimer::due()
{
    // Stopping both timers first keeps the other one from causing a second write, and lets a
    // change made during the save start a new wait.
    cancel();
    m_save();
}

FormDraft::FormDraft(FormDraftStore& store, QString key, std::function<Json()> fields, QObject* parent)
    : QObject(parent), m_store(store), m_key(std::move(key)), m_fields(std::move(fields)),
      m_timer(new DraftTimer(this, [this] { save(); }))
{
}

FormDraft::FormDraft(FormDraftStore& store, QString key, std::function<DraftFields()> fields, QObject* parent)
    : FormDraft(store, std::move(key), std::function<Json()>([fields = std::move(fields)] { return fields().json(); }),
                parent)
{
}

std::optional<Json> FormDraft::load() const
{
    return m_store.load(m_key);
}

std::optional<DraftFields> FormDraft::loadFields() const
{
    return DraftFields::load(m_store, m_key);
}

void FormDraft::schedule()
{
    if (m_restoring || m_cleared)
        return;
    m_timer->schedule();
}

bool FormDraft::isPending() const
{
    return m_timer->isPending();
}

void FormDraft::clear()
{
    m_timer->cancel();
    m_cleared = true;
    m_store.clear(m_key);
}

void FormDraft::flush()
{
    m_timer->flush();
}

FormDraft::SubmitMark FormDraft::beginSubmit()
{
    // Without this the mark would describe an older draft than the one being submitted.
    flush();
    const std::optional<Json> stored = m_store.load(m_key);
    return SubmitMark{m_key, stored ? std::optional<QByteArray>(QByteArray::fromStdString(stored->dump())) : std::nullopt};
}

void FormDraft::clearSubmitted(FormDraftStore& store, const SubmitMark& mark)
{
    const std::optional<Json> now = store.load(mark.key);
    // A mark without a stored draft means there was none at the start, so whatever is there now is
    // newer and stays.
    if (now && (!mark.stored || QByteArray::fromStdString(now->dump()) != *mark.stored))
        return; // saved anew since the submission began
    store.clear(mark.key);
}

void FormDraft::save()
{
    if (m_restoring || m_cleared)
        return;
    // The callback reads the form now, not when the change came, so what it captures must still
    // exist.
    m_store.save(m_key, m_fields());
    Q_EMIT saved();
}

#include "moc_form_draft.cpp"
