#pragma once
// The recognised tables of the scan session, one per page, keyed by the page's raw photo path
// (which stays while the page exists, also when its shown image is made again). One lives in
// the AppContext, so tables outlive the table extraction page: leaving it to shoot the next
// page keeps every table. Entries go only when their page has left the session (prune).
#include "app_export.h"
#include "features/camera/services/table_ocr_service.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ScanPage;

// The table of one scan page.
struct APP_EXPORT ScanTableState {
    // Absent: never recognised; empty: recognised, no table found.
    std::optional<QList<QStringList>> rows;
    QList<TableMerge> merges;
    QString providerLabel;
    QString provider;
    QString note;
    bool busy = false;                // a recognition of this page is running
    std::optional<QString> error;     // the last failed recognition's message

    bool hasTable() const { return rows && !rows->isEmpty(); }
};

class APP_EXPORT ScanTables {
public:
    // The page's entry, an idle one created when there is none.
    ScanTableState& stateOf(const QString& rawPath);
    // The page's entry; null when there is none (its page has left the session).
    ScanTableState* find(const QString& rawPath);
    const ScanTableState* find(const QString& rawPath) const;
    // Drops every entry whose page is not in `pages`.
    void prune(const QList<ScanPage>& pages);
    int size() const { return int(m_states.size()); }

private:
    QHash<QString, ScanTableState> m_states;
};
