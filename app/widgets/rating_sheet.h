#pragma once
// The rating sheet: the one place where a rating is given. Four dimensions of one to five
// stars, an optional comment, posted through RatingActions. Opened by the repair order and
// machinery pages for a rating that myRatingTodosProvider says is owed.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Store;
class StarButton;

// What the sheet shows for one business type: four dimension names with a hint each (in the
// order of a rating's "dims" and a ranking's dim1..dim4 averages) and the line above them.
struct APP_EXPORT RatingDimEntry {
    QStringList dims;
    QStringList hints;
    QString prompt;
};

// The entry of `bizType`; a type that is not in the table gets the "repair" entry.
APP_EXPORT const RatingDimEntry& ratingDimEntry(const QString& bizType);
APP_EXPORT QStringList ratingDimNames(const QString& bizType);

class APP_EXPORT RatingSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int kMaxComment = 200;

    RatingSheet(Store* store, QString bizType, qint64 bizId, QWidget* parent = nullptr);

    const std::array<int, 4>& scores() const { return m_scores; }
    bool isSubmitting() const { return m_submitting; }
    QPlainTextEdit* commentInput() const { return m_comment; }
    QPushButton* submitButton() const { return m_submit; }
    // Star k (1 to 5) of dimension `dim` (0 to 3).
    QAbstractButton* star(int dim, int k) const;

protected:
    std::array<qreal, 4> panelRadii() const override { return {14, 14, 0, 0}; }

private:
    void setScore(int dim, int score);
    void limitComment();
    void updateButton();
    QCoro::Task<void> submit();

    Store* m_store;
    QString m_bizType;
    qint64 m_bizId;
    std::array<int, 4> m_scores{0, 0, 0, 0};
    bool m_submitting = false;
    std::array<std::array<StarButton*, 5>, 4> m_stars{};
    QPlainTextEdit* m_comment;
    QLabel* m_counter;
    QPushButton* m_submit;
};

// Opens a new sheet over `context`'s window; completes when it has closed, rated or not.
// Callers then refresh myRatingTodosProvider.
APP_EXPORT QCoro::Task<void> showRatingSheet(QWidget* context, Store* store, qint64 bizId, QString bizType);
