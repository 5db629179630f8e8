#pragma once
// Definitions: global, stateless constants that name a piece of state. The state itself lives
// in a Store; a definition's address is its identity, so definitions are never copied.
#include <QCoro/QCoroTask>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>

class Deps;
class Store;
template<class T> class QueryDef;
template<class Key, class T> class QueryFamilyDef;
template<class T> class ObjectDef;
template<class T> class ValueDef;

// A definition's state lives in a node the store makes through the definition: the node's code
// (the fetch, its settling, the object's creation) is compiled once, in the file that defines
// it, not in every file that reads it. The makers are defined in state/store.h, which the
// defining file includes.
namespace storedetail {
class NodeBase;
using MakeNode = std::shared_ptr<NodeBase> (*)(Store& store, const void* def);
using MemberNode = std::shared_ptr<NodeBase> (*)(Store& store, const void* family, const void* key, bool create);
template<class T> std::shared_ptr<NodeBase> makeQueryNode(Store& store, const void* def);
template<class Key, class T>
std::shared_ptr<NodeBase> familyMemberNode(Store& store, const void* family, const void* key, bool create);
template<class T> std::shared_ptr<NodeBase> makeObjectNode(Store& store, const void* def);
template<class T> std::shared_ptr<NodeBase> makeValueNode(Store& store, const void* def);
} // namespace storedetail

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
        : m_name(name), m_fetch(std::move(fetch)), m_retain(retain), m_makeNode(&storedetail::makeQueryNode<T>) {}
    QueryDef(const QueryDef&) = delete;
    QueryDef& operator=(const QueryDef&) = delete;

    const char* name() const { return m_name; }
    const Fetch& fetch() const { return m_fetch; }
    Retain retain() const { return m_retain; }
    storedetail::MakeNode makeNode() const { return m_makeNode; }

private:
    const char* m_name;
    Fetch m_fetch;
    Retain m_retain;
    storedetail::MakeNode m_makeNode;
};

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
        : m_name(name), m_fetch(std::move(fetch)), m_retain(retain),
          m_memberNode(&storedetail::familyMemberNode<Key, T>) {}
    QueryFamilyDef(const QueryFamilyDef&) = delete;
    QueryFamilyDef& operator=(const QueryFamilyDef&) = delete;

    FamilyMember<Key, T> operator()(Key key) const { return {this, std::move(key)}; }

    const char* name() const { return m_name; }
    const Fetch& fetch() const { return m_fetch; }
    Retain retain() const { return m_retain; }
    storedetail::MemberNode memberNode() const { return m_memberNode; }

private:
    const char* m_name;
    Fetch m_fetch;
    Retain m_retain;
    storedetail::MemberNode m_memberNode;
};

// An object the store creates on first read and owns: a service, a notifier, an actions
// object. A QObject with a changed() signal tells its watchers through it. Invalidating the
// definition disposes of the instance (deleteLater); the next read creates a new one.
template<class T>
class ObjectDef {
public:
    using Create = std::function<std::unique_ptr<T>(Deps&)>;
    ObjectDef(const char* name, Create create)
        : m_name(name), m_create(std::move(create)), m_makeNode(&storedetail::makeObjectNode<T>) {}
    ObjectDef(const ObjectDef&) = delete;
    ObjectDef& operator=(const ObjectDef&) = delete;

    const char* name() const { return m_name; }
    const Create& create() const { return m_create; }
    storedetail::MakeNode makeNode() const { return m_makeNode; }

private:
    const char* m_name;
    Create m_create;
    storedetail::MakeNode m_makeNode;
};

// A plain value (e.g. the selected tab). Invalidating it returns it to its initial value.
template<class T>
class ValueDef {
public:
    using Initial = std::function<T(Deps&)>;
    ValueDef(const char* name, T initial)
        : m_name(name), m_initial([v = std::move(initial)](Deps&) { return v; }),
          m_makeNode(&storedetail::makeValueNode<T>) {}
    template<class F>
        requires std::invocable<F&, Deps&>
    ValueDef(const char* name, F initial)
        : m_name(name), m_initial(std::move(initial)), m_makeNode(&storedetail::makeValueNode<T>) {}
    ValueDef(const ValueDef&) = delete;
    ValueDef& operator=(const ValueDef&) = delete;

    const char* name() const { return m_name; }
    const Initial& initial() const { return m_initial; }
    storedetail::MakeNode makeNode() const { return m_makeNode; }

private:
    const char* m_name;
    Initial m_initial;
    storedetail::MakeNode m_makeNode;
};
