/*
 * Keeps table states in a hash by photo path, created on demand by stateOf, looked up by find and
 * removed by prune.
 */
#include "features/camera/services/scan_tables.h"

#include "features/camera/services/capture_flow.h"

#include <QSet>

ScanTableState& ScanTables::stateOf(const QString& rawPath)
{
    // The reference points into the hash: do not hold it across another insertion or a prune, look
    // the entry up again.
    return m_states[rawPath];
}

ScanTableState* ScanTables::find(const QString& rawPath)
{
    const auto it = m_states.find(rawPath);
    return it == m_states.end() ? nullptr : &it.value();
}

const ScanTableState* ScanTables::find(const QString& rawPath) const
{
    const auto it = m_states.constFind(rawPath);
    return it == m_states.cend() ? nullptr : &it.value();
}

void ScanTables::prune(const QList<ScanPage>& pages)
{
    QSet<QString> kept;
    for (const ScanPage& page : pages)
        kept.insert(page.rawPath);
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_states.erase(it);
    }
}
