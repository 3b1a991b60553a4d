#include "Platform/fake/FakeSoftwareUpdater.h"

namespace quillmark {

void FakeSoftwareUpdater::start(UpdaterDelegate& updaterDelegate)
{
    calls << QStringLiteral("start");
    delegate = &updaterDelegate;
}

void FakeSoftwareUpdater::checkForUpdates()
{
    calls << QStringLiteral("check");
}

void FakeSoftwareUpdater::resetUpdateCycle()
{
    calls << QStringLiteral("resetUpdateCycle");
}

void FakeSoftwareUpdater::setCanCheckForUpdates(bool canCheck)
{
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace quillmark
