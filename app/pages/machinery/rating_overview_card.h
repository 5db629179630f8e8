#pragma once
// The reputation board at the top of the dispatch board: the month's or quarter's ranking of
// repair shops, drivers and using units by their average rating, a party's dimension
// averages and written comments, and the dispatches whose ratings are overdue. It only reads:
// nothing here refreshes a query.
#include "app_export.h"
#include "models/rating.h"
#include "widgets/ui/card.h"

#include <QAbstractListModel>
#include <QListView>

class ChipRow;
class PaintedText;
class QPushButton;
class QStackedLayout;
class QTabBar;
class Store;
class BottomSheet;

// The ranking rows after the shift filter, numbered from 1 in the server's order.
class APP_EXPORT RatingRankingModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<RankingEntry>& entries);
    const QList<RankingEntry>& entries() const { return m_entries; }
    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and accessible text: what the row shows, in reading order.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<RankingEntry> m_entries;
};

// "张三（重机一班）", the bare name without a shift.
APP_EXPORT QString ratingPartyName(const QString& name, const QString& shift);
// Whether an entry stands under the drivers' shift chip `shift`. A party without a group
// arrives with an empty shift, so "未分组" takes those (and a shift sent as "未分组").
APP_EXPORT bool ratingShiftMatches(const QString& shift, const QString& chip);
// Filled stars of a dimension average: the nearest whole number, halves away from zero, 0..5.
APP_EXPORT int ratingFilledStars(double average);
// "申请方未评、司机未评", only the sides that are missing.
APP_EXPORT QString unratedMissingText(const UnratedItem& item);

class APP_EXPORT RatingOverviewCard : public Card {
    Q_OBJECT
public:
    explicit RatingOverviewCard(Store& store, QWidget* parent = nullptr);

    static const QStringList& bizTypes();
    QString biz() const;
    QString period() const { return m_period; }
    QString shift() const { return m_shift; }

    QTabBar* tabs() const { return m_tabs; }
    ChipRow* periodChips() const { return m_periodChips; }
    ChipRow* shiftChips() const { return m_shiftChips; }
    QPushButton* unratedButton() const { return m_unratedButton; }
    QListView* rankingView() const { return m_list; }
    RatingRankingModel* rankingModel() const { return m_model; }
    // The text standing in the ranking area in place of the list (empty text or error); empty
    // while the list or the progress shows.
    QString rankingText() const;
    bool showsRankingProgress() const;

    // The sheets; each is shown in the card's window and returned for the caller to look at.
    BottomSheet* showDetail(const RankingEntry& entry);
    BottomSheet* showUnrated();

Q_SIGNALS:
    // What the card shows changed (another tab, the chips, the list's state).
    void contentChanged();

private:
    void setPeriod(const QString& period);
    void setShift(const QString& shift);
    void watchRanking();
    void renderRanking();
    void renderRankingState();

    Store& m_store;
    QString m_period = QStringLiteral("month");
    QString m_shift = QStringLiteral("全部");
    RatingRankingKey m_key;
    QTabBar* m_tabs;
    ChipRow* m_periodChips;
    ChipRow* m_shiftChips;
    QPushButton* m_unratedButton;
    QWidget* m_area;
    QStackedLayout* m_stack;
    QWidget* m_progress;
    PaintedText* m_text;
    QListView* m_list;
    RatingRankingModel* m_model;
};
