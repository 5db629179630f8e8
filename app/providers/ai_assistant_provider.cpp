#include "providers/ai_assistant_provider.h"

#include "providers/auth_provider.h"
#include "services/app_context.h"
#include "services/http_client.h"
#include "state/store.h"

#include <memory>
#include <optional>

namespace {

// After a sign-in (a new token), a list that is empty, failed or was asked for without the
// token is asked for again.
void refetchHotQuestionsAfterSignIn(Store* store, std::shared_ptr<std::optional<QString>> lastToken)
{
    const AuthState& auth = store->read(authProvider).state();
    const std::optional<QString> token = auth.isLoggedIn ? store->appContext().http().token() : std::nullopt;
    const bool signedInNow = token && token != *lastToken;
    *lastToken = token;
    if (!signedInNow)
        return;
    const QueryState<HotQuestionList>& hot = store->read(hotQuestionsProvider);
    if (hot.hasError() || !hot.hasValue() || hot.value().isEmpty())
        store->invalidate(hotQuestionsProvider);
}

} // namespace

const QueryDef<HotQuestionList> hotQuestionsProvider{
    "hotQuestionsProvider", [](Deps& deps) -> QCoro::Task<HotQuestionList> {
        Store* store = &deps.store();
        const AuthState& auth = store->read(authProvider).state();
        auto lastToken =
            std::make_shared<std::optional<QString>>(auth.isLoggedIn ? deps.appContext().http().token() : std::nullopt);
        deps.listen(authProvider, [store, lastToken] { refetchHotQuestionsAfterSignIn(store, lastToken); });
        AiAssistantService service(deps.appContext().http());
        co_return co_await service.getHotQuestions();
    }};
