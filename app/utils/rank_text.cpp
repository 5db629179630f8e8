/*
 * Maps ranks 1 to 3 to medals and prints other values as decimal numbers.
 */
#include "utils/rank_text.h"

QString rankText(qint64 rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("🥇");
    case 2:
        return QStringLiteral("🥈");
    case 3:
        return QStringLiteral("🥉");
    default:
        return QString::number(rank);
    }
}
