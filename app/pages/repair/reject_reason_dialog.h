#pragma once
// The reason dialogs of the repair pages: a three-line field for why an order or a quote is
// sent back, "取消", and a confirmation filled in the danger colour.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QWidget;

APP_EXPORT QPlainTextEdit* reasonField(const QString& hint, const QString& initial, QWidget* parent);
// "取消" quiet in text2, the confirmation filled in danger.
APP_EXPORT void styleReasonButtons(QPushButton* cancel, QPushButton* confirm);

// A rejection's reason under `title` ("请填写驳回原因..."): "确认驳回" refuses a blank reason
// with "请填写驳回原因" and keeps the dialog open; otherwise the reason, trimmed. Nothing when
// cancelled or closed.
APP_EXPORT QCoro::Task<std::optional<QString>> askRejectReason(QWidget* context, QString title);
