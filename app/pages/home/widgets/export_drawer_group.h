#pragma once
// The drawer's data-export section, given the signed-in user: it decides from the role what it
// shows, and shows nothing (taking no room) where there is nothing to export.
//
// The managing roles get every export of the system, grouped under small captions; a safety
// officer gets the attendance and blood-pressure ones. Each entry runs its own short flow when
// tapped (a question, a request, a file, a snack bar); a flow whose drawer has closed meanwhile
// still saves its file and only skips the snack bar.
#include "app_export.h"
#include "navigation/router.h"
#include "models/user.h"

#include <QList>
#include <QWidget>

class ExpansionTile;

class APP_EXPORT ExportDrawerGroup : public QWidget {
    Q_OBJECT
public:
    ExportDrawerGroup(const PageContext& ctx, const User& user, QWidget* parent = nullptr);
    const User& user() const { return m_user; }

    // Every export: admin and ops, leader, dept_leader and dispatcher.
    static bool hasFullExports(const User& user);
    // Attendance and blood pressure only.
    static bool hasSafetyExports(const User& user);

    // The expandable row; null when the section shows nothing.
    ExpansionTile* tile() const { return m_tile; }
    // Under the expandable row, in order: the captions (QLabel) and the entries (QPushButton).
    QList<QWidget*> rows() const { return m_rows; }

private:
    PageContext m_ctx;
    User m_user;
    ExpansionTile* m_tile = nullptr;
    QList<QWidget*> m_rows;
};
