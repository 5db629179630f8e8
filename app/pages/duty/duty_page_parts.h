#pragma once
// What the duty pages share: the body that follows today's duty (progress, "加载失败: …" or
// the page's content, also for an answer of none) and the accent buttons with an icon.
#include "app_export.h"
#include "models/duty.h"
#include "state/query_state.h"

#include <QPushButton>
#include <QString>
#include <optional>

class AsyncView;

// Shows `today` in `view`: the content once there is an answer (none included).
APP_EXPORT void renderDutyToday(AsyncView* view, const QueryState<std::optional<DutyToday>>& today);

// A button in the accent colour with an icon before its text: "text" (no frame) or "outlined".
// The icon is drawn again when the palette changes.
class APP_EXPORT DutyAccentButton : public QPushButton {
    Q_OBJECT
public:
    DutyAccentButton(const QString& icon, const QString& text, const QString& variant, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintIcon();

    QString m_icon;
};
