#pragma once
// Machinery applications of the demo backend (demo_machinery.cpp, data in machinery.json):
// what tests and the snapshot tool read of their live state. Thread-safe.
#include "demo_backend.h"

#include <QList>
#include <QString>
#include <memory>

class DemoMachinery final : public DemoFeature {
public:
    struct Data;
    DemoMachinery(DemoCore& core, std::shared_ptr<Data> data);
    ~DemoMachinery() override;

    QString applicationStatus(qint64 id) const; // "" if unknown
    QList<qint64> applicationIds() const;       // oldest first

private:
    DemoCore& m_core;
    std::shared_ptr<Data> m_data;
};
