#pragma once
// A page for a part of the camera section that has no content yet: the top bar with its title,
// and in the middle an icon, the heading "待做" and one line saying what will come.
#include "app_export.h"

#include <QWidget>

class Router;

class APP_EXPORT PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    // `router`: where the top bar's back arrow goes.
    PlaceholderPage(const QString& title, const QString& message, const QString& icon,
                    Router* router, QWidget* parent = nullptr);
};
