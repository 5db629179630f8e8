#include "services/form_draft.h"

#include "services/form_draft_store.h"

#include <QTimer>

#include <nlohmann/json.hpp>

FormDraft::FormDraft(FormDraftStore& store, QString key, int delayMs, std::function<Json()> fields, QObject* parent)
    : QObject(parent), m_store(store), m_key(std::move(key)), m_fields(std::move(fields)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("draftTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &FormDraft::save);
}

std::optional<Json> FormDraft::load() const
{
    return m_store.load(m_key);
}

void FormDraft::schedule()
{
    if (m_restoring || m_cleared)
        return;
    m_timer->start();
}

bool FormDraft::isPending() const
{
    return m_timer->isActive();
}

void FormDraft::clear()
{
    m_timer->stop();
    m_cleared = true;
    m_store.clear(m_key);
}

void FormDraft::flush()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    save();
}

FormDraft::SubmitMark FormDraft::beginSubmit()
{
    flush();
    const std::optional<Json> stored = m_store.load(m_key);
    return SubmitMark{m_key, stored ? std::optional<QByteArray>(QByteArray::fromStdString(stored->dump())) : std::nullopt};
}

void FormDraft::clearSubmitted(FormDraftStore& store, const SubmitMark& mark)
{
    const std::optional<Json> now = store.load(mark.key);
    if (now && (!mark.stored || QByteArray::fromStdString(now->dump()) != *mark.stored))
        return; // saved anew since the submission began
    store.clear(mark.key);
}

void FormDraft::save()
{
    if (m_restoring || m_cleared)
        return;
    m_store.save(m_key, m_fields());
    Q_EMIT saved();
}

#include "moc_form_draft.cpp"
