#pragma once
// What the duty pages share: the body that follows today's duty (progress, "加载失败: …" or
// the page's content, also for an answer of none) and the accent buttons with an icon.
#include "app_export.h"
#include "navigation/router.h"
#include "models/duty.h"
#include "state/query_state.h"

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

class AsyncView;
class IconButton;
class QLabel;

// Shows `today` in `view`: the content once there is an answer (none included).
APP_EXPORT void renderDutyToday(AsyncView* view, const QueryState<std::optional<DutyToday>>& today);

// Still shown: neither deleted nor taken off the router's stack (which deletes it a moment
// later, after an awaited dialog or request may already have answered). Pass the page's and the
// router's QPointer guards: a deleted one reads as null.
inline bool dutyPageOpen(const QWidget* page, const Router* router)
{
    return page && (!router || router->holds(page));
}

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

// The bar over a date: an arrow back and an arrow forward (named "前一天" and "后一天") around
// the date in bold, with an optional small line below it. The page decides what a step does.
class APP_EXPORT DutyDateBar : public QWidget {
    Q_OBJECT
public:
    // `dateRole`: the palette role of the date's text ("text", "gold").
    explicit DutyDateBar(const char* dateRole, QWidget* parent = nullptr);

    void setDate(const QString& date);
    // None hides the line.
    void setNote(const std::optional<QString>& note);
    void setForwardEnabled(bool enabled);

    IconButton* backButton() const { return m_back; }
    IconButton* forwardButton() const { return m_forward; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* noteLabel() const { return m_note; }

Q_SIGNALS:
    // -1 for the arrow back, +1 for the arrow forward.
    void stepRequested(int days);

private:
    IconButton* m_back;
    IconButton* m_forward;
    QLabel* m_date;
    QLabel* m_note;
};
