// The headers that most files include, precompiled once for the library, the host and the
// tools (cmake/pch_tests.h adds the test framework for the tests). Every file that loads it
// pays for all of it, and GCC instantiates in every file the templates its headers only
// mention, so it stays small: no umbrella headers (QtWidgets alone doubles the cost of a
// short page) and no JSON (nlohmann/json.hpp is only in the files that read or write JSON).
// Files include what they use; this only makes it cheaper.
#pragma once
#ifdef __cplusplus
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QCoro/QCoroTask>
#endif
