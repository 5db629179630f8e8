#pragma once
// Definitions: global, stateless constants that name a piece of state. The state itself lives
// in a Store; a definition's address is its identity, so definitions are never copied.
#include <QCoro/QCoroTask>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>

class Deps;

// How long a query's value stays cached.
enum class Retain {
    Always,       // for the store's life, until invalidated (the usual case)
    WhileWatched, // dropped at the end of the event-loop turn in which its last watcher went away
};

// An asynchronous query. The fetch reads other definitions through Deps.
template<class T>
class QueryDef {
public:
    using Fetch = std::function<QCoro::Task<T>(Deps&)>;
    QueryDef(const char* name, Fetch fetch, Retain retain = Retain::Always)
        : m_name(name), m_fetch(std::move(fetch)), m_retain(retain) {}
    QueryDef(const QueryDef&) = delete;
    QueryDef& operator=(const QueryDef&) = delete;

    const char* name() const { return m_name; }
    const Fetch& fetch() const { return m_fetch; }
    Retain retain() const { return m_retain; }

private:
    const char* m_name;
    Fetch m_fetch;
    Retain m_retain;
};

template<class Key, class T> class QueryFamilyDef;

// One member of a family: `orderDetailProvider(id)`.
template<class Key, class T>
struct FamilyMember {
    const QueryFamilyDef<Key, T>* family;
    Key key;
};

// One query per key. Keys need operator== and qHash (std::optional<K> of such a K works too).
// The fetch takes the key by value: a reference would dangle after the first suspension.
template<class Key, class T>
class QueryFamilyDef {
public:
    using Fetch = std::function<QCoro::Task<T>(Deps&, Key)>;
    QueryFamilyDef(const char* name, Fetch fetch, Retain retain = Retain::Always)
        : m_name(name), m_fetch(std::move(fetch)), m_retain(retain) {}
    QueryFamilyDef(const QueryFamilyDef&) = delete;
    QueryFamilyDef& operator=(const QueryFamilyDef&) = delete;

    FamilyMember<Key, T> operator()(Key key) const { return {this, std::move(key)}; }

    const char* name() const { return m_name; }
    const Fetch& fetch() const { return m_fetch; }
    Retain retain() const { return m_retain; }

private:
    const char* m_name;
    Fetch m_fetch;
    Retain m_retain;
};

// An object the store creates on first read and owns: a service, a notifier, an actions
// object. A QObject with a changed() signal tells its watchers through it. Invalidating the
// definition disposes of the instance (deleteLater); the next read creates a new one.
template<class T>
class ObjectDef {
public:
    using Create = std::function<std::unique_ptr<T>(Deps&)>;
    ObjectDef(const char* name, Create create) : m_name(name), m_create(std::move(create)) {}
    ObjectDef(const ObjectDef&) = delete;
    ObjectDef& operator=(const ObjectDef&) = delete;

    const char* name() const { return m_name; }
    const Create& create() const { return m_create; }

private:
    const char* m_name;
    Create m_create;
};

// A plain value (e.g. the selected tab). Invalidating it returns it to its initial value.
template<class T>
class ValueDef {
public:
    using Initial = std::function<T(Deps&)>;
    ValueDef(const char* name, T initial)
        : m_name(name), m_initial([v = std::move(initial)](Deps&) { return v; }) {}
    template<class F>
        requires std::invocable<F&, Deps&>
    ValueDef(const char* name, F initial) : m_name(name), m_initial(std::move(initial)) {}
    ValueDef(const ValueDef&) = delete;
    ValueDef& operator=(const ValueDef&) = delete;

    const char* name() const { return m_name; }
    const Initial& initial() const { return m_initial; }

private:
    const char* m_name;
    Initial m_initial;
};
