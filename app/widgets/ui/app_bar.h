#pragma once
// The bar at the top of a page: a back arrow while the page sits above another one, the
// title, and the page's actions at the right end (a refresh button, ...).
#include "app_export.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class RefreshButton;
class Router;

class APP_EXPORT AppBar : public QWidget {
    Q_OBJECT
public:
    // `router`: where the back arrow pops; none hides the arrow.
    AppBar(const QString& title, Router* router, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // Takes ownership; actions line up from left to right after the title.
    void addAction(QWidget* action);
    // Takes ownership; stands in place of the title text (a title of more than one line).
    void setTitleWidget(QWidget* title);
    // Takes ownership; stands at the left end, before the back arrow (e.g. a drawer's button).
    void setLeading(QWidget* leading);
    QToolButton* backButton() const { return m_back; }
    // The look over a full-screen picture or video: no background, the arrow and a 13-pixel
    // title in white.
    void setOverPicture();

protected:
    void showEvent(QShowEvent*) override;

private:
    QPointer<Router> m_router;
    QPointer<QWidget> m_leading;
    QToolButton* m_back;
    QLabel* m_title;
    QHBoxLayout* m_row;
};

// The head of a page that refreshes: a column filling `page` (no margins, no spacing) that
// starts with the bar titled `title` and its refresh button (and F5) running `refresh`; the
// page adds the rest to the column.
struct PageHead {
    QVBoxLayout* column;
    AppBar* bar;
    RefreshButton* refresh;
};
APP_EXPORT PageHead addPageHead(QWidget* page, const QString& title, Router* router, std::function<void()> refresh);

// The head of a page with one action at the bar's right end (an add button, ...): a column
// filling `page` (no margins, no spacing) that starts with the bar; the page adds the rest.
APP_EXPORT QVBoxLayout* addActionPageHead(QWidget* page, const QString& title, Router* router, QWidget* action);
