#pragma once
// The demo backend: a FakeServer scripted with an in-memory data set (tests/fixtures/demo) that
// answers the calls the program makes, so the program can be tried and tested end to end
// without the real server. A demo and test tool only.
//
// A small core (demo_core.h: accounts, sign-in, uploads, pushes, the empty answer for what no
// feature scripts) and one file per feature (demo_repair.cpp ...), listed in
// demo_features.inc.
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class DemoCore;
class FakeServer;

// What a feature file hands back; tests and tools read a feature's state through its own
// class (e.g. DemoRepair in demo_repair.h).
class DemoFeature {
public:
    virtual ~DemoFeature() = default;
};

class DemoBackend {
public:
    // Loads the data set from dataDir (e.g. <source>/tests/fixtures/demo) and scripts every
    // route on `server`. Throws std::runtime_error if the data cannot be read. The data set's
    // dates count from the day the backend starts; with `fixedNow` the backend's clock stands
    // at that instant instead, so a test can fix "today".
    DemoBackend(FakeServer& server, const QString& dataDir, const std::optional<QDateTime>& fixedNow = std::nullopt);
    ~DemoBackend();
    DemoBackend(const DemoBackend&) = delete;
    DemoBackend& operator=(const DemoBackend&) = delete;

    struct Account {
        QString role;
        QString phone;
        QString password;
        QString name;
        qint64 userId = 0;
    };
    QList<Account> accounts() const;                           // in the data set's order
    std::optional<Account> account(const QString& role) const; // the first of that role

    DemoCore& core() const { return *m_core; }

    template<class T>
    T& feature() const
    {
        for (const auto& f : m_features)
            if (auto* t = dynamic_cast<T*>(f.get()))
                return *t;
        throw std::logic_error("demo backend: feature not registered");
    }

private:
    std::shared_ptr<DemoCore> m_core;
    std::vector<std::shared_ptr<DemoFeature>> m_features;
};
