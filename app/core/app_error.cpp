#include "core/app_error.h"

AppError::~AppError() = default;
FormatError::~FormatError() = default;

QString errorText(const std::exception& e)
{
    if (auto* app = dynamic_cast<const AppError*>(&e))
        return errorText(app->message());
    return errorText(QString::fromUtf8(e.what()));
}

QString errorText(QString text)
{
    const QLatin1String prefix("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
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

namespace {
bool isPrefixColon(QChar c)
{
    return c == QLatin1Char(':') || c == QChar(0xFF1A); // ASCII or full-width
}
} // namespace

QString prefixedFailure(const QString& prefix, const QString& message)
{
    // The prefix's word without its colon: services write "导出失败：…" while pages put
    // "导出失败: " before a message, and either says the same thing.
    QString word = prefix.trimmed();
    if (!word.isEmpty() && isPrefixColon(word.back()))
        word.chop(1);
    word = word.trimmed();
    if (word.isEmpty())
        return prefix + message;
    const QString text = message.trimmed();
    if (text.isEmpty())
        return word;
    if (text.startsWith(word)) {
        const QString rest = text.mid(word.size()).trimmed();
        if (rest.isEmpty() || (isPrefixColon(rest.front()) && rest.mid(1).trimmed().isEmpty()))
            return word; // nothing beyond the word itself
        if (isPrefixColon(rest.front()))
            return message;
    }
    return prefix + message;
}

