/*
 * Fetches the assistant's hot questions and asks again when a new sign-in finds no usable answer.
 * The query notes the current sign-in number, listens to authProvider and then awaits the service;
 * each auth change compares the new number with the noted one.
 */
#include "providers/ai_assistant_provider.h"

#include "providers/auth_provider.h"
#include "services/app_context.h"
#include "state/store.h"

#include <memory>
#include <optional>

namespace {

// After a sign-in (a new sign-in number), a list that is empty, failed or was asked for while
// signed out is asked for again.
void refetchHotQuestionsAfterSignIn(Store* store, std::shared_ptr<std::optional<quint64>> lastSession)
{
    const AuthState& auth = store->read(authProvider).state();
    const std::optional<quint64> session = auth.isLoggedIn ? std::optional<quint64>(auth.session) : std::nullopt;
    // The number is compared, not just the signed-in flag: 3 after 3 is a repaint, while signing
    // out and in again gives 5 and counts as new.
    const bool signedInNow = session && session != *lastSession;
    *lastSession = session;
    if (!signedInNow)
        return;
    const QueryState<HotQuestionList>& hot = store->read(hotQuestionsProvider);
    if (hot.hasError() || !hot.hasValue() || hot.value().isEmpty())
        store->invalidate(hotQuestionsProvider);
}

} // namespace

const ObjectDef<AiAssistantService> aiAssistantServiceProvider{
    "aiAssistantServiceProvider",
    [](Deps& deps) { return std::make_unique<AiAssistantService>(deps.appContext().http()); }};

const QueryDef<HotQuestionList> hotQuestionsProvider{
    "hotQuestionsProvider", [](Deps& deps) -> QCoro::Task<HotQuestionList> {
        Store* store = &deps.store();
        const AuthState& auth = store->read(authProvider).state();
        // Starts from the present sign-in, so a later repaint of it does not count as new. Shared
        // ownership lets the listener use it after this coroutine has ended.
        auto lastSession =
            std::make_shared<std::optional<quint64>>(auth.isLoggedIn ? std::optional<quint64>(auth.session) : std::nullopt);
        deps.listen(authProvider, [store, lastSession] { refetchHotQuestionsAfterSignIn(store, lastSession); });
        AiAssistantService service = store->read(aiAssistantServiceProvider);
        co_return co_await service.getHotQuestions();
    }};
