#pragma once
// The cost ledger of the demo backend (demo_ledger.cpp, data in ledger.json): monthly ledgers,
// trends, KPI, thresholds, budgets and baselines over the demo's vehicles. What tests and the
// snapshot tool read of its live state. Thread-safe.
#include "demo_backend.h"

#include <QList>
#include <QString>
#include <memory>

class DemoLedger final : public DemoFeature {
public:
    struct Data;
    DemoLedger(DemoCore& core, std::shared_ptr<Data> data);
    ~DemoLedger() override;

    // "yyyy-MM" of the month `back` months before the current one (0: this month), by the wall
    // clock: for tests whose backend runs on it.
    static QString monthBack(int back);
    QList<qint64> ledgerIds(const QString& yearMonth) const; // in vehicle order
    int kpiScoreCount(const QString& yearMonth) const;
    int budgetItemCount(const QString& yearMonth) const;

private:
    DemoCore& m_core;
    std::shared_ptr<Data> m_data;
};
