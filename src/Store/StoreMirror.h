#pragma once

#include <QObject>
#include <QVariantMap>

namespace quillmark {

// The component that mirrors the store to the cloud while sync is on. It reports its work through
// eventChanged (user info with a CloudEvent under CloudEvent::userInfoKey) and, after it has
// changed the store file underneath the view context, posts remoteChange. Its imports reach the
// view context through ViewContext::mergeChangesFromStore. Both signals may be emitted on any
// thread.
class StoreMirror : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StoreMirror() override = default;

    // Looks for changes and sends what is waiting now, rather than at the next timer.
    virtual void synchronizeNow() {}

signals:
    void eventChanged(const QVariantMap& userInfo);
    void remoteChange();
    // This device found another computer using its name in the cloud and took a new one; nothing
    // of its data was lost.
    void deviceRenewed();
};

} // namespace quillmark
