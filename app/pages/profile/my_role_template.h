#pragma once
// The role summary of the profile page: a grid of figures about the user's own work this month
// or right now, and a card of shortcuts into what the role uses most. It owns no data: each
// figure is counted from another feature's query whenever one of them changes, and the
// current month is taken anew at every drawing. A figure shows "—" only while its query has
// never had a value; after a failed reload the last value stays.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/user.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace roletemplate {
// "—" without a value; a whole value without decimals, any other with one: "7 h", "12.3 h".
APP_EXPORT QString numText(std::optional<double> value, const QString& unit);
// "¥" and the amount rounded to whole yuan, without separators: "¥1235".
APP_EXPORT QString moneyText(double amount);
// The local month of Clock::now(), "yyyy-MM".
APP_EXPORT QString currentMonth();
} // namespace roletemplate

// One figure of the grid; a tap pushes `route` when it has one.
struct RoleStat {
    QString icon;
    QString label;
    PaletteColor color;
    QString route;
};

// One shortcut; a tap pushes its route (the role guard decides on arrival).
struct RoleEntry {
    QString icon;
    QString label;
    QString subtitle;
    QString route;
};

// Two columns 8 apart, each card box 2.35 times as wide as high; as high as its rows need.
class APP_EXPORT RoleStatsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;
    static constexpr double kAspect = 2.35;

    RoleStatsGrid(const QList<RoleStat>& stats, std::function<void(const QString&)> open, QWidget* parent = nullptr);
    void setValues(const QStringList& values);
    QStringList values() const;
    QList<QWidget*> cells() const { return m_cells; }
    // The card box of each cell, in the grid's coordinates.
    QList<QRect> boxes() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QList<QRect> boxesFor(int width) const;
    QMargins shadowRoom() const;

    QList<QWidget*> m_cells;
};

class APP_EXPORT MyRoleTemplate : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Driver, Applicant, ExternalRepair, Shop, Safety, Dispatcher, Management };
    Q_ENUM(Kind)
    // Exact role codes; any other code gets the management template.
    static Kind kindOf(const QString& roleCode);

    MyRoleTemplate(const PageContext& ctx, const User& user, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    RoleStatsGrid* grid() const { return m_grid; }
    QList<RoleStat> stats() const { return m_stats; }
    QList<RoleEntry> entries() const { return m_entries; }
    // The figures as drawn now, in the grid's order.
    QStringList values() const;
    // The management template's maintenance strip; empty while hidden.
    QString bannerText() const;

private:
    void watchSources();
    void render();
    QStringList computeValues();
    void open(const QString& route);

    PageContext m_ctx;
    User m_user;
    Kind m_kind;
    QList<RoleStat> m_stats;
    QList<RoleEntry> m_entries;
    RoleStatsGrid* m_grid = nullptr;
    QWidget* m_bannerStrip = nullptr;
    QLabel* m_banner = nullptr;
    std::optional<QString> m_hoursMonth; // the month of the work-hours report watched
};
