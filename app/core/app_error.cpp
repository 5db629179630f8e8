#include "core/app_error.h"
#include "core/failure_message.h"

AppError::~AppError() = default;
FormatError::~FormatError() = default;

QString errorText(const std::exception& e)
{
    if (auto* app = dynamic_cast<const AppError*>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

QString failureMessage(QString text)
{
    const QLatin1String prefix("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

QString failureMessage(std::exception_ptr e)
{
    return failureMessage(errorText(e));
}

QString errorText(std::exception_ptr e)
{
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}
