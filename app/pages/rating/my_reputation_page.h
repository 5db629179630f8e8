#pragma once
// "/rating/mine": what others said about the signed-in user's work: the overall average, the
// number of ratings and every received rating with its score, time and comment. It shows the
// kept value of the user's ratings and has no refresh: a new sign-in fetches them again.
#include "app_export.h"
#include "navigation/router.h"
#include "models/rating.h"

#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class QVBoxLayout;

class APP_EXPORT MyReputationPage : public QWidget {
    Q_OBJECT
public:
    explicit MyReputationPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    AsyncView* ratingView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showRating(const MyRating& rating);

    PageContext m_ctx;
    AppBar* m_bar;
    AsyncView* m_view;
    QVBoxLayout* m_column;
    std::optional<MyRating> m_shown;
};
