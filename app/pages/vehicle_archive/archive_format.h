#pragma once
// Number texts the archive pages share.
#include <QLocale>
#include <QString>

// The shortest decimal text that reads back as the same number, a whole one with ".0".
inline QString archiveRealText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
