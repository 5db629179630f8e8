// The CSV cells of the exports: rows written the way the exports write them read back, through
// an ordinary CSV reader, as the cells that went in, with only the formula guard added.
#include "fuzz_target.h"
#include "services/export_helper.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace fuzz {
namespace {

// RFC 4180 with every cell quoted, as the exports write it.
QList<QStringList> readCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        check(text[i] == u'"', "every cell starts with a quote");
        ++i;
        cell.clear();
        for (;;) {
            check(i < n, "every quoted cell is closed");
            if (text[i] == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            cell += text[i++];
        }
        row << cell;
        check(i < n, "a row ends with a line break");
        if (text[i] == u',') {
            ++i;
        } else {
            check(text[i] == u'\n', "a cell is followed by a comma or a line break");
            ++i;
            rows << row;
            row.clear();
        }
    }
    return rows;
}

QString guarded(const QString& cell)
{
    if (cell.isEmpty())
        return cell;
    const QChar first = cell.front();
    const bool formula = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t';
    return formula ? u'\'' + cell : cell;
}

} // namespace

int csv(const std::uint8_t* data, std::size_t size)
{
    // Cells are split at byte 0x1f, rows at 0x1e; every row has at least one cell.
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QStringList> rows;
    for (const QString& line : input.split(QChar(0x1e)))
        rows << line.split(QChar(0x1f));

    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells << u'"' + csvSafe(cell) + u'"';
        text += cells.join(u',') + u'\n';
    }
    // The exports save UTF-8.
    const QList<QStringList> back = readCsv(QString::fromUtf8(text.toUtf8()));
    check(back.size() == rows.size(), "as many rows read back as were written");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        check(back[r].size() == rows[r].size(), "as many cells read back as were written");
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            check(back[r][c] == guarded(rows[r][c]), "a cell reads back as written, formula guard aside");
    }
    return 0;
}

} // namespace fuzz
