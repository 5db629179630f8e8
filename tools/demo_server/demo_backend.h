#pragma once
// The demo backend: a FakeServer scripted with an in-memory data set (tests/fixtures/demo) that
// answers the calls the program makes, so the program can be tried and tested end to end
// without the real server. A demo and test tool only.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class FakeServer;

class DemoBackend {
public:
    // Loads the data set from dataDir (e.g. <source>/tests/fixtures/demo) and scripts every
    // route on `server` (onHandler / setFallback). Throws std::runtime_error if the data
    // cannot be read.
    DemoBackend(FakeServer& server, const QString& dataDir);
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
    QList<Account> accounts() const;                           // one or more per role
    std::optional<Account> account(const QString& role) const; // the first of that role

    // Thread-safe reads of the live state (the server answers on its own thread):
    QString orderStatus(qint64 orderId) const; // "" if unknown
    QList<qint64> orderIds() const;
    QByteArray orderJson(qint64 orderId) const; // the order as the detail endpoint returns its data

    struct State;

private:
    FakeServer& m_server;
    std::shared_ptr<State> m_state;
};
