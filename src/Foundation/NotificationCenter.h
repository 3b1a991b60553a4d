#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace quillmark {

// Named in-process notifications, posted without an object and delivered synchronously, in
// registration order, on the posting thread. Every observer is bound to a context object and
// dies with it, so a window that goes away can never be called back.
class NotificationCenter final {
public:
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    Token addObserver(const QString& name, QObject* context, std::function<void()> handler);
    void removeObserver(Token token);
    void post(const QString& name);

private:
    struct Observer {
        Token token;
        QString name;
        QPointer<QObject> context;
        std::function<void()> handler;
    };
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};

} // namespace quillmark
