#pragma once
// The repair orders of the demo backend (demo_repair.cpp, data in repair.json): what tests and
// the snapshot tool read of their live state. Thread-safe.
#include "demo_backend.h"

#include <QList>
#include <QString>
#include <memory>

class DemoRepair final : public DemoFeature {
public:
    struct Data;
    DemoRepair(DemoCore& core, std::shared_ptr<Data> data);
    ~DemoRepair() override;

    QString orderStatus(qint64 orderId) const; // "" if unknown
    QList<qint64> orderIds() const;            // oldest first
    qint64 firstOrderIn(const QString& status) const; // the oldest order in it, 0 if none

private:
    DemoCore& m_core;
    std::shared_ptr<Data> m_data;
};
