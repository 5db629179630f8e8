#pragma once
// The bar over a full-screen picture or video: transparent, with the back arrow, a title of
// 13 pixels and the page's actions in white.
#include "app_export.h"

#include <QPointer>
#include <QWidget>

class IconButton;
class QHBoxLayout;
class QLabel;
class Router;

class APP_EXPORT DarkPageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    // The back arrow asks `router` to go back, as Esc does.
    DarkPageBar(const QString& title, Router* router, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // Takes ownership; stands at the right end.
    void addAction(QWidget* action);
    IconButton* backButton() const { return m_back; }

private:
    QPointer<Router> m_router;
    IconButton* m_back;
    QLabel* m_title;
    QHBoxLayout* m_row;
};
