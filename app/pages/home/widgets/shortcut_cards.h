#pragma once
// The home dashboards' shortcut cards: a feature card (narrow or following the window), the
// slim entry row, the count badge, and the fixed tables of a role's shortcuts.
#include "app_export.h"
#include "widgets/dashboard/dash_block.h"

#include <QPointer>
#include <optional>
#include <span>

class IconView;

// How far a badge reaches beyond the card's top and right edges.
constexpr int kDashBadgeReach = 6;

// The count in white bold on the danger colour; the whole count, no cap.
class APP_EXPORT CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// A shortcut card: icon, title and a one-line subtitle, centred, on a gold-bordered card; a
// count above 0 shows a badge over the top-right corner, reaching outside the card.
class APP_EXPORT FeatureCard : public DashCardButton {
    Q_OBJECT
public:
    FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
    // None without a badge.
    CountBadge* badge() const { return m_badge; }
    // The icon's size (28 unless set) and the subtitle's type size (10 unless set).
    void setIconPixelSize(int px);
    void setSubtitlePixelSize(int px);

protected:
    FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                PaletteColor border, std::optional<int> count, QWidget* parent);
    void resizeEvent(QResizeEvent*) override;

private:
    IconView* m_icon;
    DashText* m_subtitle;
    CountBadge* m_badge = nullptr;
};

// A FeatureCard with its own border colour whose width follows the window, not the parent.
class APP_EXPORT FeatureCardWide : public FeatureCard {
    Q_OBJECT
public:
    FeatureCardWide(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                    PaletteColor border, std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
    // The card's width in a window this wide: (width - 34) / 2 within 140..200.
    static int cardWidthFor(int windowWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    void followWindow();
    QPointer<QWidget> m_window;
};

// A slim full-width shortcut: icon, title and a chevron.
class APP_EXPORT SlimEntryRow : public DashCardButton {
    Q_OBJECT
public:
    SlimEntryRow(const QString& icon, const QString& title, TapAction onTap, QWidget* parent = nullptr);
};

// A count for a badge or pill: none unless above 0.
APP_EXPORT std::optional<int> dashCount(qint64 n);

// A shortcut card of a role's own dashboard, as its fixed table lists it: caption, second line,
// icon and the route it pushes.
struct RoleShortcut {
    const char16_t* title;
    const char16_t* subtitle;
    const char* icon;
    const char* route;
};

// A table entry as a card whose tap pushes its route through `push`.
APP_EXPORT FeatureCard* roleShortcutCard(const RoleShortcut& entry, const std::function<void(const QString&)>& push,
                                         QWidget* parent);
// A table's entries as gold wide cards flowing in one box named `objectName`.
APP_EXPORT QWidget* roleWideShortcuts(std::span<const RoleShortcut> table, const QString& objectName,
                                      const std::function<void(const QString&)>& push, QWidget* parent);
