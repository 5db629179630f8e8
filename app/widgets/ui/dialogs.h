#pragma once
// The stacked overlay entries: modal dialog, confirm dialog, bottom sheet, drawer and
// full-screen dialog, all shown in the window's OverlayHost and awaitable from a coroutine:
//
//     std::optional<bool> ok = co_await confirmDialog(this, "删除草稿", "确定删除？");
//     if (!ok || !*ok) co_return;
//
// Check the page's QPointer guard after the co_await: the page may be gone by then.
#include "app_export.h"
#include "widgets/ui/overlay_host.h"

#include <QCoro/QCoroTask>
#include <QVBoxLayout>
#include <functional>

class QLabel;
class QPushButton;
class QHBoxLayout;

enum class DialogButton { Text, Filled, Outlined, Danger };

// A centred dialog: title (18 px, 600), body, a row of buttons at the bottom right; r14.
class APP_EXPORT ModalDialog : public OverlayEntry {
    Q_OBJECT
public:
    explicit ModalDialog(const QString& title = {}, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // A paragraph of text in the body.
    QLabel* addMessage(const QString& text);
    // A button that closes the dialog with `answer`. A dialog with buttons declares what Enter
    // presses (setDefaultButton, setNoDefaultButton): a filled button declares itself, the first
    // one becomes the default button (Enter in a field clicks it); a text, outlined or danger
    // confirm is declared by the dialog that adds it.
    QPushButton* addButton(const QString& text, const QVariant& answer,
                           DialogButton kind = DialogButton::Text);
    // A button that runs `onClick` and leaves the dialog open (the handler may finish()).
    QPushButton* addButton(const QString& text, std::function<void()> onClick,
                           DialogButton kind = DialogButton::Text);
    void setMaximumPanelWidth(int width) { m_maxWidth = width; }

protected:
    QRect panelGeometry(const QRect& area) const override;

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    int m_maxWidth = 560;
};

// "取消" answers false, the confirm button true; Esc and a click beside it answer false. Enter
// presses the confirm button, or for a destructive one (danger) 取消, where the keys start.
class APP_EXPORT ConfirmDialog : public ModalDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmText,
                  const QString& cancelText, bool danger, QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The text as given (also when it is shown at a taller line height); null without text.
    QLabel* messageLabel() const { return m_message; }

protected:
    void cancelRequested() override { finish(false); }

private:
    QPushButton* m_confirm;
    QPushButton* m_cancel;
    QLabel* m_message = nullptr;
};

// Slides up from the bottom edge: full width up to 640, top corners r16 (or the scoped
// theme's) unless set, as high as its content
// but at most 90 % of the window's height. A sheet given a starting height opens at that share
// of the window's height instead, and its handle drags it between that share and the maximum.
class APP_EXPORT BottomSheet : public OverlayEntry {
    Q_OBJECT
public:
    explicit BottomSheet(const QString& title = {}, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

    // Shares of the window's height; `maximum` is kept at or above `initial`.
    void setDraggableHeight(qreal initial, qreal maximum = kMaxHeightShare);
    // The share the sheet takes now; 0 while it follows its content.
    qreal heightShare() const { return m_share; }
    void setTopRadius(qreal radius) { m_radius = radius; }
    qreal topRadius() const;
    QWidget* dragHandle() const { return m_handle; }

    static constexpr qreal kMaxHeightShare = 0.9;

protected:
    QRect panelGeometry(const QRect& area) const override;
    std::array<qreal, 4> panelRadii() const override { return {topRadius(), topRadius(), 0, 0}; }

private:
    friend class BottomSheetHandle;
    // Moves the top edge by `dy` pixels (up is negative) from where a drag began.
    void dragBy(qreal startShare, int dy);

    QVBoxLayout* m_body;
    QWidget* m_handle;
    qreal m_share = 0;
    qreal m_minShare = 0;
    qreal m_maxShare = kMaxHeightShare;
    std::optional<qreal> m_radius;
};

// The navigation drawer at the left edge, 304 wide, full height.
class APP_EXPORT SideDrawer : public OverlayEntry {
    Q_OBJECT
public:
    explicit SideDrawer(const QString& title = {}, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

protected:
    QRect panelGeometry(const QRect& area) const override;
    std::array<qreal, 4> panelRadii() const override { return {0, 16, 16, 0}; }

private:
    QVBoxLayout* m_body;
};

// Covers the whole window: a bar with a close button ("关闭", dismisses) and the title, an
// optional action at the right of the bar, then the body.
class APP_EXPORT FullScreenDialog : public OverlayEntry {
    Q_OBJECT
public:
    explicit FullScreenDialog(const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    // Placed at the right end of the bar; the dialog takes ownership.
    void setAction(QWidget* action);

protected:
    QRect panelGeometry(const QRect& area) const override { return area; }
    bool hasScrim() const override { return false; }
    std::array<qreal, 4> panelRadii() const override { return {0, 0, 0, 0}; }

private:
    QHBoxLayout* m_bar;
    QVBoxLayout* m_body;
};

struct ConfirmOptions {
    QString confirmText = QStringLiteral("确定");
    QString cancelText = QStringLiteral("取消");
    bool danger = false; // the confirm button in the danger colour
    bool filled = false; // the confirm button filled (unless danger)
    int lineHeightPercent = 0; // the text's line height; 0: the label's own
};

// Shows `entry` in the window of `context` and waits for its answer; nothing when it was
// removed without one.
APP_EXPORT QCoro::Task<std::optional<QVariant>> showOverlay(QWidget* context, OverlayEntry* entry);
// true / false from the buttons, false on Esc; nothing when removed without an answer.
APP_EXPORT QCoro::Task<std::optional<bool>> confirmDialog(QWidget* context, QString title,
                                                          QString text,
                                                          ConfirmOptions options = {});
// "确认删除" with `text` and a danger "删除": true only for "删除" (not for 取消, Esc, a click
// beside it, nor when the dialog was removed).
APP_EXPORT QCoro::Task<bool> confirmDeletion(QWidget* context, QString text);
