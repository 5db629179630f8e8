#pragma once
// A long list of painted cards (model/view, one widget for the whole list): each row is an
// AppStyles.card box whose content the page paints; a click on the card (not the gap beside
// it), Enter, Space or the row's accessibility action opens the row. While there is no row an
// EmptyState stands in the list's place.
//
//     auto* list = new CardList(QStringLiteral("hazardList"), QStringLiteral("隐患"), this);
//     list->setCardHeight(120);
//     list->setPaintCard([this](QPainter& p, const QRect& content, int row) { ... });
//     list->setRows(spokenTexts);               // one text per row, what a screen reader says
//     connect(list, &CardList::opened, this, [this](int row) { ... });
#include "app_export.h"

#include <QListView>
#include <QStringList>
#include <QWidget>
#include <functional>

class EmptyState;
class QStackedLayout;
class CardListModel;

class APP_EXPORT CardListView : public QListView {
    Q_OBJECT
public:
    // Paints a row's content into the card's box less its padding.
    using PaintCard = std::function<void(QPainter& painter, const QRect& content, int row)>;

    static constexpr int kSidePad = 16; // left and right of every card
    static constexpr int kGap = 12;     // above every card, and below the last
    static constexpr int kPadding = 14; // inside the card

    explicit CardListView(QWidget* parent = nullptr);

    void setCardHeight(int height);
    int cardHeight() const { return m_cardHeight; }
    void setPaintCard(PaintCard paint) { m_paint = std::move(paint); }
    // One spoken text per row; the rows are repainted.
    void setRows(const QStringList& spoken);
    int rowCount() const;
    // The card's box (shadows excluded) of a row, in the viewport's coordinates.
    QRect cardRect(int row) const;

Q_SIGNALS:
    void opened(int row);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    friend class CardListDelegate;
    CardListModel* m_model;
    PaintCard m_paint;
    int m_cardHeight = 100;
    int m_pressedRow = -1;
};

// The list and, in its stead while it has no row, the empty state.
class APP_EXPORT CardList : public QWidget {
    Q_OBJECT
public:
    // `objectName` and `accessibleName` name the list; the empty state is "<objectName>Empty".
    CardList(const QString& objectName, const QString& accessibleName, QWidget* parent = nullptr);

    CardListView* view() const { return m_view; }
    EmptyState* emptyState() const { return m_empty; }
    void setCardHeight(int height) { m_view->setCardHeight(height); }
    void setPaintCard(CardListView::PaintCard paint) { m_view->setPaintCard(std::move(paint)); }
    void setEmptyText(const QString& text);
    // Shows the rows, or the empty state when there are none.
    void setRows(const QStringList& spoken);

Q_SIGNALS:
    void opened(int row);

private:
    QStackedLayout* m_stack;
    CardListView* m_view;
    EmptyState* m_empty;
};
