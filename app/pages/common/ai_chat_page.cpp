/*
 * Stacks the app bar over the chat widget, which takes all remaining height and receives the hot
 * questions that hotQuestionsOf() finds in the route's extra value.
 */
#include "pages/common/ai_chat_page.h"

#include "state/store.h"
#include "widgets/ai_assistant_chat.h"
#include "widgets/ui/app_bar.h"

#include <QVBoxLayout>

AiChatPage::AiChatPage(const PageContext& ctx, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aiChatPage"));
    setProperty("bg", QStringLiteral("bg"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("缇波"), ctx.router, this));
    m_chat = new AiAssistantChat(*ctx.store, hotQuestionsOf(ctx.extra), this);
    column->addWidget(m_chat, 1);
}

HotQuestionList AiChatPage::hotQuestionsOf(const QVariant& extra)
{
    // Types are compared exactly, so a value that is merely convertible to a list is not accepted.
    if (extra.metaType() == QMetaType::fromType<HotQuestionList>())
        return extra.value<HotQuestionList>();
    if (extra.metaType() != QMetaType::fromType<QVariantList>())
        return {};
    HotQuestionList out;
    for (const QVariant& item : extra.toList()) {
        // One item that is not a map drops the whole list: two maps and a string give no
        // questions.
        if (item.metaType() != QMetaType::fromType<QVariantMap>())
            return {};
        out << item.toMap();
    }
    return out;
}

#include "moc_ai_chat_page.cpp"
