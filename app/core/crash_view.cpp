/*
 * Puts a plain two-line notice where a widget failed. A failure enters through reportFailureIn,
 * which sends a widget with a parent to replaceWithCrashView and the rest to reportUncaught. The
 * replacement prints the error first, then swaps the notice into the parent's layout or, failing
 * that, onto the same geometry, and last hides the failed widget and schedules its deletion.
 */
#include "core/crash_view.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"

#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

CrashView::CrashView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("crashView"));
    // It may be shown where no text direction was set up.
    setLayoutDirection(Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* title = new QLabel(QStringLiteral("这个页面出错了"), this);
    title->setObjectName(QStringLiteral("crashTitle"));
    title->setFont(appFont(15));
    title->setProperty("fg", "text");
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("返回上一页再进来试试"), this);
    hint->setObjectName(QStringLiteral("crashHint"));
    hint->setFont(appFont(12));
    hint->setProperty("fg", "text2");
    hint->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    outer->addSpacing(8);
    outer->addWidget(hint);
    outer->addStretch(1);
}

void CrashView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void reportUiError(std::exception_ptr error)
{
    qWarning().noquote() << QStringLiteral("[UI]") << errorText(error);
}

void replaceWithCrashView(QWidget* failed, std::exception_ptr error)
{
    reportUiError(error);
    // A replaced widget lives on until its deferred deletion; the property makes a second failure
    // in that time print only.
    if (!failed || failed->property("crashReplaced").toBool())
        return;
    QWidget* parent = failed->parentWidget();
    if (!parent)
        return;
    failed->setProperty("crashReplaced", true);
    auto* crash = new CrashView(parent);
    bool placed = false;
    if (QLayout* layout = parent->layout()) {
        if (QLayoutItem* old = layout->replaceWidget(failed, crash)) {
            // The returned item belongs to the caller, and deleting it leaves the failed widget
            // itself alone.
            delete old;
            placed = true;
        }
    }
    if (!placed) {
        crash->setGeometry(failed->geometry());
        crash->stackUnder(failed);
    }
    // Asked before hide(), which would make the answer false. Outside a layout, a notice for a
    // hidden widget stays hidden too.
    crash->setVisible(failed->isVisibleTo(parent) || placed);
    failed->hide();
    // Later: the failure may come from inside one of its own handlers.
    failed->deleteLater();
}

void reportFailureIn(QObject* context, std::exception_ptr error)
{
    if (auto* widget = qobject_cast<QWidget*>(context); widget && widget->parentWidget())
        replaceWithCrashView(widget, error);
    else
        reportUncaught(error);
}

#include "moc_crash_view.cpp"
