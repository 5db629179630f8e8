#include "widgets/export_drawer_group.h"

ExportDrawerGroup::ExportDrawerGroup(const User& user, QWidget* parent) : QWidget(parent), m_user(user)
{
    setObjectName(QStringLiteral("exportDrawerGroup"));
    // No export is built yet: nothing to show for any role.
    hide();
}

#include "moc_export_drawer_group.cpp"
