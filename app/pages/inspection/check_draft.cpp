/*
 * Saves a form's fields under one key after a pause in editing. schedule() starts a single-shot
 * timer whose timeout runs save(), and flush() does a waiting save at once. clear() stops the
 * timer and sets a flag that both schedule() and save() obey.
 */
#include "pages/inspection/check_draft.h"

#include "services/form_draft_store.h"

#include <QTimer>

#include <nlohmann/json.hpp>

CheckDraft::CheckDraft(FormDraftStore& store, QString key, int delayMs, std::function<Json()> fields, QObject* parent)
    : QObject(parent), m_store(store), m_key(std::move(key)), m_fields(std::move(fields)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("draftTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &CheckDraft::save);
}

std::optional<Json> CheckDraft::load() const
{
    return m_store.load(m_key);
}

void CheckDraft::schedule()
{
    if (m_restoring || m_cleared)
        return;
    // Starting a running timer restarts it: with a delay of 500 ms, edits at 0 and 300 ms lead to
    // one save at 800 ms.
    m_timer->start();
}

bool CheckDraft::isPending() const
{
    return m_timer->isActive();
}

void CheckDraft::clear()
{
    m_timer->stop();
    m_cleared = true;
    m_store.clear(m_key);
}

void CheckDraft::flush()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    save();
}

void CheckDraft::save()
{
    if (m_restoring || m_cleared)
        return;
    // The fields are collected now, not when the save was scheduled, so the latest input is
    // stored.
    m_store.save(m_key, m_fields());
    Q_EMIT saved();
}

#include "moc_check_draft.cpp"
