#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace quillmark {

// Answers the updater's questions about what it may offer.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // The update channels offered beside the default one, asked afresh for every check; may be
    // asked on any thread.
    virtual QSet<QString> allowedUpdateChannels() const = 0;
};

// Looks for newer versions of the application and tells the user about them. What a check shows
// is the updater's own business; the application only starts it, starts checks and resets its
// cycle.
class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoftwareUpdater() override = default;

    // Starts the updater's own schedule of checks, consulting `delegate`, which must outlive it.
    // Later calls do nothing.
    virtual void start(UpdaterDelegate& delegate) = 0;
    // Whether a check at the user's request may start now. Safe from any thread.
    virtual bool canCheckForUpdates() const = 0;
    // A check at the user's request; it shows what it finds, also when nothing is newer.
    virtual void checkForUpdates() = 0;
    // Begins the schedule of checks anew, so that changed answers of the delegate take effect.
    virtual void resetUpdateCycle() = 0;

signals:
    // Every change of canCheckForUpdates(). May be emitted on any thread.
    void canCheckForUpdatesChanged(bool canCheck);
};

} // namespace quillmark
