#pragma once
// What the two record lists of the managers share: the filter chip with its drop-down menu,
// the tappable list card, the list's body with the one rule of its loads, and the danger snack
// of a failed load.
#include "app_export.h"
#include "widgets/ui/pressable.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <optional>

class AsyncView;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Router;

// A filter chip: inactive (surface2, outline, drop-down arrow) or active (gold tint, gold
// outline, close mark). A plain chip takes no taps.
class APP_EXPORT RecordFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordFilterChip(const QString& text, QWidget* parent = nullptr);
    void setLook(const QString& text, bool active, bool tappable);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_active = false;
};

// The menu a chip drops: one row per choice, each in the palette colour named in `colors`
// ("text" for those it lacks); answers the chosen index.
class APP_EXPORT RecordFilterMenu : public OverlayEntry {
    Q_OBJECT
public:
    RecordFilterMenu(QWidget* anchor, const QStringList& choices, const QStringList& colors = {},
                     QWidget* parent = nullptr);
    QList<QPushButton*> choiceButtons() const { return m_buttons; }

protected:
    QRect panelGeometry(const QRect& area) const override;
    bool hasScrim() const override { return false; }
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    QList<QPushButton*> m_buttons;
};

// Drops the menu under `chip`; the chosen index, or none.
APP_EXPORT QCoro::Task<std::optional<int>> pickRecordFilter(QWidget* chip, QStringList choices,
                                                            QStringList colors = {});

// A list card (surface fill, border at 50 %, a chevron at the right end) that a click or
// Enter opens.
class APP_EXPORT RecordListCard : public QWidget, public Pressable {
    Q_OBJECT
public:
    explicit RecordListCard(QWidget* parent = nullptr);
    void press() override { Q_EMIT activated(); }

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
};

// The body of a record list page, added to its column: the cards, or the empty text, in a
// scrolling column under the progress of a load. Only the latest load's answer is shown.
class APP_EXPORT RecordListArea : public QObject {
public:
    RecordListArea(QWidget* page, QVBoxLayout* column, const QString& emptyText, int topMargin, int spacing);

    bool isLoading() const { return m_loading; }
    // For a list that follows a cached query instead of its own loads.
    AsyncView* view() const { return m_view; }
    QWidget* list() const { return m_list; }
    // Removes what the list shows; the empty text stands in its place when `empty`.
    void clear(bool empty);
    void add(QWidget* item);
    // A card that opens `location` when it is activated.
    void addCard(RecordListCard* card, Router* router, const QString& location);

    // Shows the progress (a silent load keeps the list on screen) until `request` ends; answers
    // its rows when no later load started meanwhile, else none. A failure is logged after
    // `logPrefix` and shown after `failurePrefix`.
    template<class Row>
    QCoro::Task<std::optional<QList<Row>>> load(QCoro::Task<QList<Row>> request, QString logPrefix,
                                                QString failurePrefix, bool silent = false)
    {
        QPointer<RecordListArea> self(this);
        const quint64 ticket = beginLoad(silent);
        QList<Row> rows;
        std::exception_ptr failure;
        try {
            rows = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return std::nullopt;
        const bool shown = endLoad(ticket, failure, logPrefix, failurePrefix);
        if (!shown)
            co_return std::nullopt;
        co_return rows;
    }

private:
    quint64 beginLoad(bool silent);
    // False when a later load owns the list or this one failed (then said so).
    bool endLoad(quint64 ticket, std::exception_ptr failure, const QString& logPrefix, const QString& failurePrefix);
    void render();

    QWidget* m_page;
    AsyncView* m_view;
    QLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_column;
    bool m_loading = true;
    quint64 m_ticket = 0;
};

// "<prefix><message>" on the danger colour.
APP_EXPORT void showRecordFailure(QWidget* page, const QString& prefix, const QString& message);
