#pragma once
// The reason dialogs of the approval pages: a three-line field for why a record (an order, a
// quote, an application) is sent back, "取消", and a confirmation filled in the danger colour.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The confirmation's label on its danger fill: the page's background colour (the detail
// page's dialogs) or white (the approval queues').
enum class ConfirmLabel { Background, White };

// A reason under `title`: a field with `hint` holding `initial`, "取消", and `confirm`. With
// `required`, a blank reason is refused with "请填写驳回原因" and the dialog stays open, and
// the reason comes back trimmed; otherwise the text as typed, blank included. Nothing when
// cancelled or closed.
APP_EXPORT QCoro::Task<std::optional<QString>> askReason(QWidget* context, QString title, QString hint,
                                                         QString initial, QString confirm, bool required,
                                                         ConfirmLabel label = ConfirmLabel::Background);

// A rejection's reason under `title` ("请填写驳回原因..."): "确认驳回" refuses a blank reason
// with "请填写驳回原因" and keeps the dialog open; otherwise the reason, trimmed. Nothing when
// cancelled or closed.
APP_EXPORT QCoro::Task<std::optional<QString>> askRejectReason(QWidget* context, QString title,
                                                               ConfirmLabel label = ConfirmLabel::Background);
