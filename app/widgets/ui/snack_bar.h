#pragma once
// Snack bars: one short message at a time, floating at the bottom of the window, queued in the
// order they were asked for. Each shows for its duration (4 s unless given), then the next
// follows. They take the mouse only on their own area.
#include "app_export.h"
#include "theme/color_constants.h"
#include "theme/theme_scope.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QWidget>
#include <functional>
#include <optional>

struct SnackBarOptions {
    int durationMs = 4000;
    // Stays on screen, whatever durationMs says, until its close control or its action is used.
    bool staysUntilDismissed = false;
    QString actionText;              // e.g. "查看"; shown in gold at the right end
    std::function<void()> onAction;  // the bar closes after it runs
    std::optional<PaletteColor> background; // surface
    std::optional<PaletteColor> textColor;  // text
    // The look of the page that asked for the bar (showSnackBar fills it in from its context);
    // null: the app-wide palette.
    std::shared_ptr<const ScopedTheme> theme;
};

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;

class APP_EXPORT SnackBar : public QWidget, public ThemeScope {
    Q_OBJECT
public:
    SnackBar(const QString& text, SnackBarOptions options, QWidget* parent);
    QString text() const { return m_textValue; }
    int durationMs() const { return m_options.durationMs; }
    const SnackBarOptions& options() const { return m_options; }
    QPushButton* actionButton() const { return m_action; }
    // The close control of a bar that stays until dismissed; null otherwise.
    QAbstractButton* closeButton() const { return m_close; }
    // The bar's size for a window of width `windowWidth`.
    QSize sizeFor(int windowWidth) const;
    std::shared_ptr<const ScopedTheme> scopedTheme() const override { return m_options.theme; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QString m_textValue;
    SnackBarOptions m_options;
    QLabel* m_text;
    QPushButton* m_action = nullptr;
    QAbstractButton* m_close = nullptr;
    QTimer* m_timer;
};

class APP_EXPORT SnackBarQueue : public QObject {
    Q_OBJECT
public:
    SnackBarQueue(QWidget* window, QObject* parent);

    void show(const QString& text, SnackBarOptions options = {});
    SnackBar* current() const { return m_current; }
    QString currentText() const;
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // Closes the bar on screen; the next queued one follows.
    void hideCurrent();
    // Closes the bar on screen and drops the queued ones.
    void clear();
    void relayout();

Q_SIGNALS:
    void shown(const QString& text);
    void hidden(const QString& text);

private:
    void showNext();

    QWidget* m_window;
    QPointer<SnackBar> m_current;
    QQueue<std::pair<QString, SnackBarOptions>> m_pending;
};

// Queues a snack bar in the window of `context`.
APP_EXPORT void showSnackBar(QWidget* context, const QString& text, SnackBarOptions options = {});
// A failure: white text on the danger colour.
APP_EXPORT void showDangerSnackBar(QWidget* context, const QString& text);
// A snack bar in white text on `background` (a status colour); none: the bar's own colours.
APP_EXPORT void showColoredSnackBar(QWidget* context, const QString& text, std::optional<PaletteColor> background);
