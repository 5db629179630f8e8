#pragma once
// Shared by the repair tests: an offline queue stand-in, and task outcomes with the failure's
// text.
#include "services/app_context.h"
#include "core/app_error.h"
#include "services/http_client.h"
#include "state/query_state.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/service_world.h"
#include "support/wait.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <type_traits>

namespace repairtest {

// The name the tests of the repair, inspection and machinery services still use for it.
using Env = testsupport::ServiceContext;

// Accepts every submission for a signed-in user.
class QueueSink : public OfflineSubmissionSink {
public:
    std::optional<qint64> userId = 7;
    int queued = 0;
    std::optional<qint64> currentUserId() const override { return userId; }
    QCoro::Task<bool> enqueue(Json, QString, QString, qint64) override
    {
        ++queued;
        co_return true;
    }
};

template<class T>
struct Result {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value; // true: a void task ended
    std::optional<QString> error; // the failure's user-facing text
    bool formatError = false;
};

template<class T>
Result<T> run(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    Result<T> r;
    if constexpr (std::is_void_v<T>) {
        if (out.done)
            r.value = true;
    } else {
        r.value = std::move(out.value);
    }
    if (out.error) {
        r.error = errorText(out.error);
        r.formatError = exceptionAs<FormatError>(out.error) != nullptr;
    }
    return r;
}

// A task's end as a table compares it: "ERROR format" for a record of the wrong form, "ERROR
// <text>" for another failure, "ok" for a void task, otherwise `summary` of the value.
template<class T, class Summary>
QString outcomeText(QCoro::Task<T> task, Summary summary)
{
    Result<T> r = run(std::move(task));
    if (r.formatError)
        return QStringLiteral("ERROR format");
    if (r.error)
        return QStringLiteral("ERROR ") + *r.error;
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("ok");
    else
        return summary(*r.value);
}

// A JSON text in one canonical form (key order kept), empty for no body.
inline QString canonical(const QByteArray& json)
{
    return json.isEmpty() ? QString() : QString::fromUtf8(jr::dump(jr::parse(json)));
}

// The colour a control's label is drawn in: of its pixels, the one farthest from its fill.
inline QColor labelInk(QWidget* control, const QColor& fill)
{
    const QImage image = control->grab().toImage();
    auto distance = [&fill](QRgb p) {
        return qAbs(qRed(p) - fill.red()) + qAbs(qGreen(p) - fill.green()) + qAbs(qBlue(p) - fill.blue());
    };
    QRgb farthest = fill.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixel(x, y)) > distance(farthest))
                farthest = image.pixel(x, y);
    return QColor(farthest);
}

// Colours alike but for anti-aliasing.
inline bool nearColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
}

} // namespace repairtest
