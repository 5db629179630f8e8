#pragma once
// Matters reported to the dispatch section in the demo backend (demo_dispatch.cpp, data in
// dispatch.json): what tests and the snapshot tool read of their live state. Thread-safe.
#include "demo_backend.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class DemoDispatch final : public DemoFeature {
public:
    struct Data;
    DemoDispatch(DemoCore& core, std::shared_ptr<Data> data);
    ~DemoDispatch() override;

    QList<qint64> matterIds() const;        // oldest first
    QString matterStatus(qint64 id) const;  // "" if unknown
    std::optional<qint64> matterAssignee(qint64 id) const;
    qint64 matterReporter(qint64 id) const; // 0 if unknown

private:
    DemoCore& m_core;
    std::shared_ptr<Data> m_data;
};
