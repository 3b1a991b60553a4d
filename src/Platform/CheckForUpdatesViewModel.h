#pragma once

#include <QObject>

namespace quillmark {

class SoftwareUpdater;

// The updater's can-check flag as the user interface follows it: false until the updater's first
// report has reached the main thread, then the updater's own flag, always written on the main
// thread, one event-loop turn after the updater reports it.
class CheckForUpdatesViewModel final : public QObject {
    Q_OBJECT
public:
    // Lives on the main thread; `updater` must outlive it.
    explicit CheckForUpdatesViewModel(SoftwareUpdater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    SoftwareUpdater& updater() const { return m_updater; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void report(bool canCheck);

    bool m_canCheckForUpdates = false;
    SoftwareUpdater& m_updater;
};

} // namespace quillmark
