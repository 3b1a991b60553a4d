#include "Platform/CheckForUpdatesViewModel.h"

#include "Platform/SoftwareUpdater.h"

namespace quillmark {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(SoftwareUpdater& updater, QObject* parent)
    : QObject(parent), m_updater(updater)
{
    // The updater may report from any thread. Each report is posted to this object, so it is
    // applied on the main thread on a later turn, and dropped if this object is gone by then.
    connect(&m_updater, &SoftwareUpdater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::report,
            Qt::QueuedConnection);
    // The current value counts as the first report and takes the same road. It is read when the
    // report arrives, so that it can never be older than a change reported in the meantime.
    QMetaObject::invokeMethod(this, [this] { report(m_updater.canCheckForUpdates()); }, Qt::QueuedConnection);
}

void CheckForUpdatesViewModel::report(bool canCheck)
{
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace quillmark
