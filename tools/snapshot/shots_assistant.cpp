// The AI assistant's chat, opened by its path: no hot questions come with it, so it shows no
// greeting, only the input (every role has it; one is enough). And the chat as the mascot opens
// it (with the hot questions, above the page), signed in and on the sign-in page, in both kinds
// of palette: the mascot and its bubble stay drawn above the chat.
#include "shot.h"

QList<Shot> assistantShots(const DemoBackend&)
{
    QList<Shot> shots{{.role = QStringLiteral("driver"), .route = QStringLiteral("/ai-chat")}};
    for (const QString palette : {QStringLiteral("dark"), QStringLiteral("light")}) {
        shots << Shot{.role = QStringLiteral("driver"), .route = QStringLiteral("/home"),
                      .click = QStringLiteral("aiAssistantButton"), .palette = palette};
        shots << Shot{.role = QStringLiteral("none"), .route = QStringLiteral("/login"),
                      .click = QStringLiteral("aiAssistantButton"), .palette = palette};
    }
    return shots;
}
