#pragma once
// The drawer's data-export section, given the signed-in user: it decides from the role what it
// shows, and shows nothing (taking no room) where there is nothing to export.
#include "app_export.h"
#include "models/user.h"

#include <QWidget>

class APP_EXPORT ExportDrawerGroup : public QWidget {
    Q_OBJECT
public:
    explicit ExportDrawerGroup(const User& user, QWidget* parent = nullptr);
    const User& user() const { return m_user; }

private:
    User m_user;
};
