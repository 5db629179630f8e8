#pragma once
// What the administration pages share: the page column under its bar with one action, their
// texts and snack bars, and the fetch-again of a list whose failure was kept from an earlier
// visit.
#include "theme/color_constants.h"
#include "state/store.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;
class Router;

// A column filling `page` (no margins, no spacing) that starts with the bar titled `title`
// (back arrow to `router`) and `action` at its right end; the page adds the rest.
QVBoxLayout* addAdminPageHead(QWidget* page, const QString& title, Router* router, QWidget* action);


// "确认删除" with `text` and a danger "删除": true when confirmed (not on 取消, Esc or a click
// beside it, nor when the dialog was removed).
QCoro::Task<bool> confirmAdminDelete(QWidget* page, QString text);

// Waits for an administration change; the text of its failure, or none once it succeeded.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<QString> change);

// Leaving and returning must not show the same cached failure: a failed list is fetched
// afresh when its page opens.
template<class Def>
void refetchIfFailed(Store& store, const Def& def)
{
    const auto& cached = store.read(def);
    if (cached.hasError() && !cached.isFetching())
        store.invalidate(def);
}
