#include "Platform/CheckForUpdatesViewModel.h"
#include "Platform/fake/FakeSoftwareUpdater.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace quillmark;

TEST(CheckForUpdatesViewModel, StaysFalseUntilTheFirstReportHasReachedTheMainThread)
{
    FakeSoftwareUpdater updater;
    updater.setCanCheckForUpdates(true);
    CheckForUpdatesViewModel model(updater);
    QSignalSpy changes(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
    EXPECT_FALSE(model.canCheckForUpdates()) << "the updater can check already, but has not reported it yet";

    QCoreApplication::processEvents();
    EXPECT_TRUE(model.canCheckForUpdates());
    ASSERT_EQ(changes.count(), 1);

    // Every later change takes one turn as well.
    updater.setCanCheckForUpdates(false);
    EXPECT_TRUE(model.canCheckForUpdates());
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.canCheckForUpdates());
    EXPECT_EQ(changes.count(), 2);
}

TEST(CheckForUpdatesViewModel, ReportsFromAnotherThreadAreAppliedOnTheMainThread)
{
    FakeSoftwareUpdater updater;
    CheckForUpdatesViewModel model(updater);
    QThread* appliedOn = nullptr;
    QObject::connect(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged,
                     [&appliedOn] { appliedOn = QThread::currentThread(); });
    QCoreApplication::processEvents();

    std::thread([&updater] { updater.setCanCheckForUpdates(true); }).join();
    EXPECT_FALSE(model.canCheckForUpdates());
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.canCheckForUpdates());
    EXPECT_EQ(appliedOn, QCoreApplication::instance()->thread());
}

TEST(CheckForUpdatesViewModel, AReportThatArrivesAfterTheModelIsGoneIsDropped)
{
    FakeSoftwareUpdater updater;
    {
        CheckForUpdatesViewModel model(updater);
        updater.setCanCheckForUpdates(true);
    }
    // Nothing queued for the dead model may run (the sanitizer build would report it).
    QCoreApplication::processEvents();
    EXPECT_TRUE(updater.canCheckForUpdates());
}
