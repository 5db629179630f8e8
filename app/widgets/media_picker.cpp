#include "widgets/media_picker.h"

QHash<QString, QByteArray>& MediaPicker::videoThumbCache()
{
    static QHash<QString, QByteArray> cache;
    return cache;
}
