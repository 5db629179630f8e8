/*
 * Asks for a reason in a modal dialog and hands the text back through a coroutine. askReason
 * builds the field and buttons, waits for the overlay to close and turns its result into an
 * optional string; askRejectReason is the same dialog with fixed texts and a mandatory reason. An
 * empty optional means the dialog ended without confirmation, which differs from a confirmed empty
 * string.
 */
#include "widgets/reject_reason_dialog.h"

#include "theme/color_constants.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QPlainTextEdit* reasonField(const QString& hint, const QString& initial, QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(QStringLiteral("reasonInput"));
    field->setPlaceholderText(hint);
    field->setPlainText(initial);
    field->setAccessibleName(QStringLiteral("驳回原因"));
    // Tab moves on to the buttons instead of typing a tab character into the reason.
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 26);
    field->setMinimumWidth(320);
    return field;
}

// "取消" quiet in text2, the confirmation filled in danger.
void styleReasonButtons(QPushButton* cancel, QPushButton* confirm, ConfirmLabel label)
{
    const QColor labelColor = label == ConfirmLabel::White ? QColor(Qt::white) : AppColors::bg();
    // The colours are written into the style text as they are at this moment; a later palette
    // change does not reach these buttons.
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::text2().name()));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 16px; }"
                                          " QPushButton:hover { background: %3; }")
                               .arg(AppColors::danger().name(), labelColor.name(),
                                    AppColors::danger().lighter(110).name()));
}

} // namespace

QCoro::Task<std::optional<QString>> askReason(QWidget* context, QString title, QString hint, QString initial,
                                              QString confirm, bool required, ConfirmLabel label)
{
    auto* dialog = new ModalDialog(title);
    dialog->setObjectName(QStringLiteral("reasonDialog"));
    QPlainTextEdit* field = reasonField(hint, initial, dialog->panel());
    dialog->body()->addWidget(field);
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }, DialogButton::Text);
    QPushButton* ok = dialog->addButton(
        confirm,
        [dialog, field, required] {
            // An optional reason is returned exactly as typed, spaces included, and may be empty.
            if (!required) {
                dialog->finish(field->toPlainText());
                return;
            }
            const QString reason = field->toPlainText().trimmed();
            // A reason of spaces alone counts as empty after trimming, and the dialog stays open
            // for another try.
            if (reason.isEmpty()) {
                showSnackBar(dialog, QStringLiteral("请填写驳回原因"));
                return;
            }
            dialog->finish(reason);
        },
        DialogButton::Filled);
    styleReasonButtons(cancel, ok, label);
    // Focus is requested on a later turn of the event loop, after the overlay call below has been
    // made. With the field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    // Closing without a result, or with one that is not a string, counts as cancelled.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<QString>> askRejectReason(QWidget* context, QString title, ConfirmLabel label)
{
    // Since the reason is required, the caller gets either trimmed, non-empty text or nothing.
    return askReason(context, std::move(title), QStringLiteral("请填写驳回原因..."), {}, QStringLiteral("确认驳回"),
                     true, label);
}
