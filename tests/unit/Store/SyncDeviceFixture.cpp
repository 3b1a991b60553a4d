#include "SyncDeviceFixture.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include "Store/StoreKeys.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quillmark::test {

QString deviceName(char digit)
{
    return QString(32, QLatin1Char(digit));
}

SyncDevice::SyncDevice(const QString& deviceLabel, const QString& syncFolder, QString device)
    : name(deviceLabel),
      storePath(testHome() + QStringLiteral("/%1/Quillmark.sqlite").arg(deviceLabel)),
      deviceName(device.isEmpty() ? SyncFolderLayout::newDeviceName() : std::move(device)),
      defaults(std::make_unique<UserDefaults>(testHome() + QStringLiteral("/%1/preferences.json").arg(deviceLabel)))
{
    defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    defaults->setString(StoreKeys::syncFolderPath.key, syncFolder);
    reopen();
}

SyncDevice::~SyncDevice()
{
    mirror.reset();
    context.reset();
}

void SyncDevice::reopen()
{
    mirror.reset();
    context.reset();
    context = std::make_unique<ViewContext>(clock);
    EXPECT_TRUE(context->open(storePath, compiledModel()));
    mirror = std::make_unique<SyncFolderMirror>(
        SyncFolderMirror::Dependencies{.context = *context,
                                       .model = compiledModel(),
                                       .defaults = *defaults,
                                       .clock = clock,
                                       .scheduler = scheduler,
                                       .device = deviceName,
                                       .maxFileBytes = maxFileBytes});
    QObject::connect(mirror.get(), &StoreMirror::eventChanged, mirror.get(), [this](const QVariantMap& info) {
        events.push_back(info.value(CloudEvent::userInfoKey).value<CloudEvent>());
    });
}

SnippetEntity* SyncDevice::addSnippet(const QString& abbreviation, CategoryEntity* category)
{
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setId(QUuid::createUuid());
    snippet->setAbbreviation(abbreviation);
    snippet->setExpandedText(QStringLiteral("body of ") + abbreviation);
    snippet->setCreatedAt(clock.now());
    snippet->setUpdatedAt(clock.now());
    snippet->setCategory(category);
    return snippet;
}

CategoryEntity* SyncDevice::addCategory(const QString& categoryName)
{
    CategoryEntity* category = context->insertCategory();
    category->setId(QUuid::createUuid());
    category->setName(categoryName);
    category->setColorHex(QStringLiteral("#4A90D9"));
    category->setCreatedAt(clock.now());
    category->setUpdatedAt(clock.now());
    return category;
}

void SyncDevice::save()
{
    const auto error = context->save();
    ASSERT_FALSE(error) << error->localizedDescription().toStdString();
}

SnippetEntity* SyncDevice::snippet(const QString& abbreviation) const
{
    for (SnippetEntity* s : context->fetch(SnippetEntity::fetchRequest()))
        if (s->abbreviation() == abbreviation)
            return s;
    return nullptr;
}

CategoryEntity* SyncDevice::category(const QString& categoryName) const
{
    for (CategoryEntity* c : context->fetch(CategoryEntity::fetchRequest()))
        if (c->name() == categoryName)
            return c;
    return nullptr;
}

std::vector<QString> SyncDevice::abbreviations() const
{
    std::vector<QString> result;
    for (SnippetEntity* s : context->fetch(SnippetEntity::fetchRequest()))
        result.push_back(s->abbreviation().value_or(QString()));
    std::sort(result.begin(), result.end());
    return result;
}

QStringList SyncDevice::takeEvents()
{
    QStringList lines;
    for (const CloudEvent& event : events) {
        const char* type = event.type == CloudEvent::setup ? "setup" : event.type == CloudEvent::import ? "import" : "export";
        QString line = QStringLiteral("%1 %2").arg(QLatin1String(type), event.endDate ? QStringLiteral("finished") : QStringLiteral("started"));
        if (event.error)
            line += QStringLiteral(" — %1").arg(event.error->code());
        lines << line;
    }
    events.clear();
    return lines;
}

QString SyncDevice::folder() const
{
    return SyncFolderSetting::resolved(*defaults);
}

QString SyncDevice::ownFolder() const
{
    return folder() + QLatin1Char('/') + deviceName;
}

} // namespace quillmark::test
