// The AI assistant's chat, opened by its path: no hot questions come with it, so it shows no
// greeting, only the input (every role has it; one is enough).
#include "shot.h"

QList<Shot> assistantShots(const DemoBackend&)
{
    return {{.role = QStringLiteral("driver"), .route = QStringLiteral("/ai-chat")}};
}
