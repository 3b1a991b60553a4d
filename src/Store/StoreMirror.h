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
    // Another part of the program found a computer using this device's name `device` in the cloud:
    // the mirror takes a new one (unless it already has), as if it had found that itself.
    virtual void renewDeviceName(const QString& device) { Q_UNUSED(device); }

signals:
    void eventChanged(const QVariantMap& userInfo);
    void remoteChange();
    // This device found another computer using its name in the cloud and took a new one.
    void deviceRenewed();
    // Since then, everything this device holds went out under its new name and everything the
    // other computer wrote under the old one was read: nothing was lost.
    void deviceRenewalCompleted();
};

} // namespace quillmark
