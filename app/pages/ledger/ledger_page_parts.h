#pragma once
// Pieces the ledger pages share: the month or year chip of their bars, a card column that
// builds its cards as they scroll into view, the month picker, labels and snack bars.
#include "app_export.h"
#include "theme/app_palette.h"
#include "widgets/picker_chip.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The date chip of the page's bars.
using LedgerPickerChip = PickerChip;

// A column of cards that builds them as they scroll into view, so a whole fleet opens at once.
class APP_EXPORT LazyCardList : public QWidget {
    Q_OBJECT
public:
    explicit LazyCardList(QWidget* parent = nullptr);
    // Drops the cards and starts over with `count` cards made by `build`.
    void setCards(int count, std::function<QWidget*(int index, QWidget* parent)> build);
    int count() const { return m_count; }
    int builtCount() const { return int(m_built.size()); }
    QWidget* card(int index) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // Builds the cards up to `index` (tests, keyboard navigation).
    void buildUpTo(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillViewport();

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    int m_count = 0;
    std::function<QWidget*(int, QWidget*)> m_build;
    QList<QPointer<QWidget>> m_built;
};

// The first day the ledger's date pickers offer.
inline QDate ledgerFirstDay() { return QDate(2024, 1, 1); }

// "yyyy-MM" of the day.
APP_EXPORT QString ledgerMonthOf(QDate day);

// The month picker titled `helpText`: from `first` to a year ahead, opened on today (not on
// the chosen month). The picked day's month, none when cancelled.
APP_EXPORT QCoro::Task<std::optional<QString>> pickLedgerMonth(QWidget* context, QString helpText, QDate first);
// "选择月份" from the ledger's first day.
APP_EXPORT QCoro::Task<std::optional<QString>> pickLedgerMonth(QWidget* context);

// The card of a page's month or year: `icon` in gold and `label` in text2 at the left, `chip`
// at the right. The row is returned for what follows the chip.
APP_EXPORT QHBoxLayout* addLedgerChoiceBar(QVBoxLayout* column, const QString& icon, const QString& label,
                                           PickerChip* chip);

// A label in a palette role that follows palette changes.
APP_EXPORT QLabel* ledgerLabel(const QString& text, ColorRole role, int px, int weight = QFont::Normal,
                               QWidget* parent = nullptr);


// Awaits a ledger write and, while `page` is still shown, tells its outcome in a snack bar:
// `successText` (the write's own text when empty) on success, the failure's text on danger.
// True when the write succeeded and the page is still shown.
APP_EXPORT QCoro::Task<bool> runLedgerWrite(QWidget* page, QCoro::Task<QString> write, QString successText);
