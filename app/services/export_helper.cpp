/*
 * Turns values into CSV cell text and hands finished text to the file saver as bytes.
 */
#include "services/export_helper.h"

#include "services/file_saver.h"

QString csvSafe(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    if (!text.isEmpty()) {
        const QChar first = text.front();
        // Negative numbers are caught too: -5 becomes '-5.
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            text.prepend(u'\'');
    }
    // Both steps can apply to one cell: =A1&"x" ends as '=A1&""x"".
    text.replace(u'"', QStringLiteral("\"\""));
    return text;
}

QCoro::Task<std::optional<QString>> downloadTextFile(FileSaverIO* saver, QString content, QString fileName)
{
    // QString::toUtf8 never writes a byte-order mark.
    FileSaverIO& io = FileSaver::require(saver);
    co_return co_await io.saveBytes(content.toUtf8(), fileName);
}
