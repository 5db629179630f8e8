#pragma once
// Inspections, attendance and spare parts of the demo backend (demo_inspection.cpp, data in
// inspection.json; its "day" fields count days from today). What tests and the snapshot tool
// read of their live state. Thread-safe.
#include "demo_backend.h"

#include <QList>
#include <QString>
#include <memory>

class DemoInspection final : public DemoFeature {
public:
    struct Data;
    DemoInspection(DemoCore& core, std::shared_ptr<Data> data);
    ~DemoInspection() override;

    QList<qint64> recordIds() const;                // oldest first
    qint64 partQuantity(qint64 partId) const;        // -1 if unknown
    QString requisitionStatus(qint64 id) const;      // "" if unknown
    QString attendanceSymbol(qint64 userId, const QString& date) const; // "" if none

private:
    DemoCore& m_core;
    std::shared_ptr<Data> m_data;
};
