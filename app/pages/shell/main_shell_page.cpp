/*
 * Wraps a HomePage in a layout without margins, so that it fills this page, and hands on the page
 * context.
 */
#include "pages/shell/main_shell_page.h"

#include "pages/home/home_page.h"

#include <QVBoxLayout>

MainShellPage::MainShellPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("mainShellPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HomePage(m_ctx, this));
}

#include "moc_main_shell_page.cpp"
