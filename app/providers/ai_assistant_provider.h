#pragma once
// The AI assistant's hot questions, for the assistant button: fetched at the root's first
// build, for every user alike, and kept for the whole run; read again after a sign-in while
// they are empty (a server that answers only signed-in callers) or failed.
#include "app_export.h"
#include "services/ai_assistant_service.h"
#include "state/definitions.h"

// The assistant's service on the program's transport: the chat and the hot questions use it.
APP_EXPORT extern const ObjectDef<AiAssistantService> aiAssistantServiceProvider;
APP_EXPORT extern const QueryDef<HotQuestionList> hotQuestionsProvider;
