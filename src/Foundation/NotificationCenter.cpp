#include "Foundation/NotificationCenter.h"

#include <algorithm>

namespace quillmark {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context,
                                                          std::function<void()> handler)
{
    Q_ASSERT(context);
    const Token token = m_nextToken++;
    m_observers.push_back({token, name, context, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::erase_if(m_observers, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::post(const QString& name)
{
    std::erase_if(m_observers, [](const Observer& o) { return o.context.isNull(); });
    // Handlers may add or remove observers (or destroy contexts) while we deliver, so deliver from
    // a list of tokens and look each one up again before calling it.
    std::vector<Token> targets;
    for (const Observer& o : m_observers) {
        if (o.name == name)
            targets.push_back(o.token);
    }
    for (Token token : targets) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [token](const Observer& o) { return o.token == token; });
        if (it == m_observers.end() || it->context.isNull())
            continue;
        auto handler = it->handler; // the observer may remove itself while it runs
        handler();
    }
}

} // namespace quillmark
