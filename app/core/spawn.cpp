#include "core/spawn.h"

#include "core/app_error.h"

#include <QDebug>

void reportUncaught(std::exception_ptr error)
{
    qWarning().noquote() << QStringLiteral("[Uncaught]") << errorText(error);
}

WorkHolder::~WorkHolder() = default; // core/work_holder.h

namespace spawndetail {

QPointer<QObject> holdFor(QObject* context)
{
    for (QObject* o = context; o; o = o->parent())
        if (auto* holder = dynamic_cast<WorkHolder*>(o))
            return holder->holdWork() ? QPointer<QObject>(o) : QPointer<QObject>();
    return {};
}

void release(const QPointer<QObject>& holder)
{
    // A holder being destroyed is no longer one (its own part is gone already).
    if (auto* h = holder ? dynamic_cast<WorkHolder*>(holder.data()) : nullptr)
        h->releaseWork();
}

} // namespace spawndetail
