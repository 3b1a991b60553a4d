#include "BackupPageFixture.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ctime>

namespace quillmark::test {

namespace {

int storeCounter = 0;

} // namespace

BackupPageFixture::BackupPageFixture()
    : TestStore(testHome() + QStringLiteral("/page-%1/Quillmark.sqlite").arg(++storeCounter)),
      backups(testHome() + QStringLiteral("/Backups"))
{
    // Dates on the page are local: the tests read them in UTC, in American English.
    qputenv("TZ", "UTC0");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir().mkpath(backups);
}

BackupPageFixture::~BackupPageFixture()
{
    // No worker may be left waiting for an answer when the test ends.
    answerAll();
    waitUntil([this] { return !page || (!page->isBackingUp() && !page->isRestoring()); });
    host.window.reset();
    QLocale::setDefault(QLocale::c());
}

void BackupPageFixture::answerAll()
{
    backup.answer(BackupError(BackupError::Code::writeFailed, QStringLiteral("the test ended")));
    restore.answer(BackupError(BackupError::Code::readFailed, QStringLiteral("the test ended")));
}

BackupSyncSettingsView& BackupPageFixture::open()
{
    page = host.show([this](QWidget* parent) {
        return new BackupSyncSettingsView({.persistence = *persistence,
                                           .defaults = *defaults,
                                           .scheduler = scheduler,
                                           .clock = clock,
                                           .createBackup = [this](const QString& folder) { return backup(folder); },
                                           .restore = [this](const QString& file) { return restore(file); }},
                                          parent);
    });
    return *page;
}

QString BackupPageFixture::text(const char* labelName) const
{
    const auto* label = child<QLabel>(labelName);
    return label ? label->text() : QString();
}

void BackupPageFixture::reportEvent(int type, bool finished, std::optional<StoreError> error)
{
    CloudEvent event;
    event.type = type;
    if (finished)
        event.endDate = clock.now();
    event.error = std::move(error);
    persistence->handleCloudKitEvent({{CloudEvent::userInfoKey, QVariant::fromValue(event)}});
    QApplication::processEvents();
}

QString BackupPageFixture::screenshot(const QString& name)
{
    for (QWidget* w : host.window->findChildren<QWidget*>())
        if (w->layout())
            w->layout()->activate();
    return host.screenshot(name);
}

} // namespace quillmark::test
