#pragma once
// Stand-in until the home page exists: enough to reach every built page.
#include "app_export.h"
#include "config/router.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// "/home" for now: who is signed in, links to the pages this user may open, sign-out.
class APP_EXPORT HomePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit HomePlaceholder(const PageContext& ctx, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();

    PageContext m_ctx;
    QLabel* m_name;
    QLabel* m_role;
    QVBoxLayout* m_links;
};
