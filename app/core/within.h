#pragma once
// A step with a time limit: its value, or nothing when it failed or took longer. The step is
// not stopped when the limit runs out: it goes on, and what it does at its end still happens
// (a cache it fills), only nobody waits for its value.
//
//   const std::optional<QStringList> list = co_await within(album.collections(), 10000);
#include "core/spawn.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

// Named, not anonymous: a coroutine frame may not hold a type without linkage.
namespace withindetail {

template<class T>
struct Race {
    std::optional<T> value;
    bool done = false;
    QTimer timer;
};

template<class T>
QCoro::Task<void> runInto(std::shared_ptr<Race<T>> race, QCoro::Task<T> task)
{
    std::optional<T> value;
    try {
        value = co_await task;
    } catch (...) {
        value.reset();
    }
    if (!race->done) {
        race->value = std::move(value);
        race->done = true;
        race->timer.start(0); // wakes the waiting side now
    }
}

} // namespace withindetail

template<class T>
QCoro::Task<std::optional<T>> within(QCoro::Task<T> task, int ms)
{
    auto race = std::make_shared<withindetail::Race<T>>();
    race->timer.setSingleShot(true);
    race->timer.start(std::max(ms, 0));
    spawn(nullptr, withindetail::runInto<T>(race, std::move(task)));
    if (!race->done)
        co_await &race->timer;
    race->done = true;
    co_return std::move(race->value);
}
