#pragma once
// The page of "/home": the home page and nothing else.
#include "app_export.h"
#include "navigation/router.h"

#include <QWidget>

class APP_EXPORT MainShellPage : public QWidget {
    Q_OBJECT
public:
    explicit MainShellPage(const PageContext& ctx, QWidget* parent = nullptr);

private:
    PageContext m_ctx;
};
