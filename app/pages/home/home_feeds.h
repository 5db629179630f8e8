#pragma once
// The shared widgets both home pages (the home page and the external requester's) build, each
// fed from its provider while it lives and opening its pages through the page's router.
#include "app_export.h"

class ExternalRepairOverview;
class MailButton;
class PageContext;
class QWidget;

// A mail button showing the unread count; a tap opens "/notifications" and asks for the count
// again without waiting for it.
APP_EXPORT MailButton* newUnreadMailButton(const PageContext& ctx, QWidget* parent);
// The overview of all of the user's external repair requests; a tap pushes over the page.
APP_EXPORT ExternalRepairOverview* newMyRequestsOverview(const PageContext& ctx, QWidget* parent);
