#pragma once
// What the attendance page and the staff check-in share: the symbol drop-down, each entry in its
// symbol colour, and the "历史记录" block with the signed-in user's own records of one month.
#include "app_export.h"
#include "models/attendance.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class AsyncView;
class PickerChip;
class QComboBox;
class Store;

// The symbol drop-down ("请选择" as its hint); `chosen` hears each symbol the user picks.
APP_EXPORT QComboBox* makeAttendanceSymbolCombo(QWidget* parent, std::function<void(const QString&)> chosen);
// Fills it with the sixteen symbols ("请选择" for the empty one), each in its colour, and shows
// `current`; a symbol the table lacks (today's record may hold one) is offered as it is held.
APP_EXPORT void fillAttendanceSymbols(QComboBox* box, const QString& current);

class APP_EXPORT AttendanceHistory : public QWidget {
    Q_OBJECT
public:
    // A column after the date: its head and fixed width (0: the columns without one share the
    // rest equally).
    struct Column {
        QString head;
        int width = 0;
    };
    // One cell of a record's row and what a screen reader says for it.
    struct Cell {
        QWidget* widget;
        QString spoken;
    };
    // The cells after the date, one per column.
    using CellsOf = std::function<QList<Cell>(const AttendanceRecord& record, QWidget* row)>;

    // `dateWidth` 0: the date shares the row like the other columns. `todayWeight`: the weight of
    // today's date (drawn in gold).
    AttendanceHistory(Store& store, int dateWidth, QList<Column> columns, int todayWeight, CellsOf cells,
                      QWidget* parent = nullptr);

    // "yyyy-MM"; the current month at first.
    const QString& month() const { return m_month; }
    // A date from its sixth character on when it has ten or more ("2026-03-15" → "03-15").
    static QString dateText(const QString& date);
    // A cell that keeps `content` at its own width at the left of its column.
    static QWidget* leftAligned(QWidget* content, QWidget* row);

    // The month choice: from 2020-01 to this month, opened at the shown one.
    QCoro::Task<void> pickMonth();
    // Reads the shown month again (after the user's own submit).
    void reload();

private:
    void watch();
    void render();
    QWidget* buildTable(QList<AttendanceRecord> records);

    Store& m_store;
    const int m_dateWidth;
    const QList<Column> m_columns;
    const int m_todayWeight;
    const CellsOf m_cells;
    QString m_month;
    QString m_watchedMonth;
    PickerChip* m_monthChip = nullptr;
    AsyncView* m_view = nullptr;
};
