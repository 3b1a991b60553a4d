#include "Store/BackupService.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/Clock.h"
#include "Foundation/Logging.h"
#include "Foundation/SnippetLimits.h"
#include "Store/BackupFileCodec.h"
#include "Store/CategoryColor.h"
#include "Store/CategoryEntity.h"
#include "Store/LiveSettings.h"
#include "Store/PersistenceController.h"
#include "Store/SettingsSyncService.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <unordered_set>

QUILLMARK_LOGGING_CATEGORY(lcBackup, "quillmark.store.backup")

namespace quillmark {

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

BackupError storeUnavailable(const ViewContext& context)
{
    return BackupError(BackupError::Code::storeUnavailable,
                       context.loadError() ? context.loadError()->localizedDescription()
                                           : QStringLiteral("The snippet library is not open."));
}

// What makes two snippets the same to a user looking at the library. The rich body counts with
// the plain one: the same words in other formatting are another snippet.
struct SnippetContent {
    QString abbreviation;
    QString title;
    QString body;
    QByteArray richBody;
    std::optional<QString> categoryName;

    bool operator==(const SnippetContent&) const = default;
};

struct SnippetContentHash {
    std::size_t operator()(const SnippetContent& c) const
    {
        return qHashMulti(0, c.abbreviation, c.title, c.body, c.richBody, c.categoryName.value_or(QString()));
    }
};

SnippetContent contentOf(const SnippetEntity& snippet)
{
    return {snippet.abbreviation().value_or(QString()), snippet.title().value_or(QString()),
            snippet.expandedText().value_or(QString()), snippet.expandedTextRTF().value_or(QByteArray()),
            snippet.category() ? snippet.category()->name() : std::nullopt};
}

float sanitizedVolume(float volume)
{
    if (std::isnan(volume))
        return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

} // namespace

struct BackupService::StoreContents {
    std::optional<BackupError> error;
    std::vector<SnippetBackup> snippets;
    std::vector<CategoryBackup> trashedCategories;
    AppSettingsBackup settings;
};

BackupService::BackupService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

QString BackupService::fileName(const QDate& localDate)
{
    return QStringLiteral("Quillmark-Backup-%1.json").arg(localDate.toString(QStringLiteral("yyyy-MM-dd")));
}

SnippetBackup BackupService::makeSnippetBackup(const SnippetEntity& snippet)
{
    SnippetBackup record;
    record.id = uuidText(snippet.id().value_or(QUuid::createUuid()));
    record.title = snippet.title();
    record.abbreviation = snippet.abbreviation();
    record.expandedText = snippet.expandedText();
    if (snippet.expandedTextRTF())
        record.expandedTextRTFBase64 = QString::fromLatin1(snippet.expandedTextRTF()->toBase64());
    record.isRichText = snippet.isRichText();
    record.isCodeSnippet = snippet.isCodeSnippet();
    record.codeLanguage = snippet.codeLanguage();
    if (const CategoryEntity* category = snippet.category()) {
        record.categoryName = category->name();
        record.categoryColorHex = category->colorHex();
    }
    record.createdAt = snippet.createdAt();
    record.updatedAt = snippet.updatedAt();
    record.trashedAt = snippet.trashedAt();
    return record;
}

CategoryBackup BackupService::makeCategoryBackup(const CategoryEntity& category)
{
    CategoryBackup record;
    record.id = uuidText(category.id().value_or(QUuid::createUuid()));
    record.name = category.name();
    record.colorHex = category.colorHex();
    record.createdAt = category.createdAt();
    record.trashedAt = category.trashedAt();
    return record;
}

BackupService::StoreContents BackupService::readStore()
{
    StoreContents contents;
    PersistenceController& persistence = m_deps.persistence;
    // A library that could not be opened reads as empty; writing that out would replace the
    // day's good backup with an empty one.
    if (!persistence.viewContext().isStoreLoaded()) {
        contents.error = storeUnavailable(persistence.viewContext());
        return contents;
    }
    for (const SnippetEntity* snippet : persistence.fetchAllSnippets())
        contents.snippets.push_back(makeSnippetBackup(*snippet));
    for (const CategoryEntity* category : persistence.fetchTrashedCategories())
        contents.trashedCategories.push_back(makeCategoryBackup(*category));

    const LiveSettings& live = m_deps.liveSettings;
    contents.settings.expansionEnabled = live.expansionEnabled();
    contents.settings.soundEnabled = live.soundEnabled();
    contents.settings.soundVolume = live.soundVolume();
    const QString sound = live.selectedSoundName();
    contents.settings.selectedSound = sound == kCustomSound ? kCustomSoundInBackup : sound;
    return contents;
}

BackupResult<QString> BackupService::createBackup(const QString& folderPath)
{
    // Without the store's answer the export has nothing to write: an empty file would replace
    // the day's good backup.
    std::optional<StoreContents> read;
    m_deps.persistence.viewContext().performAndWait([&] { read = readStore(); });
    if (!read)
        return storeUnavailable(m_deps.persistence.viewContext());
    StoreContents& contents = *read;
    if (contents.error)
        return *contents.error;

    BackupFile file;
    file.exportedAt = m_deps.clock.now();
    file.appVersion = m_deps.appVersion.isEmpty() ? kDefaultAppVersion : m_deps.appVersion;
    file.snippets = std::move(contents.snippets);
    file.trashedCategories = std::move(contents.trashedCategories);
    file.settings = contents.settings;

    const QString name = fileName(file.exportedAt.toLocalTime().date());
    const QString path = QDir(folderPath).filePath(name);
    // The bytes go to a temporary file beside the target, which then replaces it whole: a reader
    // never sees half a backup, and a failure leaves the earlier file of the day as it was. They
    // are written as they are made, so the file is never held whole in memory.
    std::optional<QString> failure;
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir()) {
        failure = QStringLiteral("The folder does not exist.");
    } else {
        AtomicFile out(path);
        failure = out.open();
        if (!failure) {
            BackupFileCodec::encode(file, [&out](QByteArrayView piece) { return out.append(piece); });
            failure = out.commit();
        }
    }
    if (failure) {
        const QString& reason = *failure;
        qCWarning(lcBackup) << "export failed:" << path << reason;
        return BackupError(BackupError::Code::writeFailed, QStringLiteral("“%1” could not be written. %2").arg(name, reason));
    }
    return path;
}

BackupResult<RestoreResult> BackupService::restore(const QString& filePath)
{
    QFile in(filePath);
    const auto readFailed = [&] {
        return BackupError(BackupError::Code::readFailed,
                           QStringLiteral("“%1” could not be read. %2").arg(QFileInfo(filePath).fileName(), in.errorString()));
    };
    if (!in.open(QIODevice::ReadOnly))
        return readFailed();
    // Read as a stream, so that a backup of any size can be restored: what is held is the records
    // and one record's bytes, never the file.
    const BackupResult<BackupFile> decoded = BackupFileCodec::decode(in, m_deps.readLimits);
    if (!decoded.isSuccess())
        return decoded.error().code() == BackupError::Code::readFailed ? readFailed() : decoded.error();
    const BackupFile& file = decoded.value();

    std::optional<BackupResult<RestoreResult>> added;
    m_deps.persistence.viewContext().performAndWait([&] { added = addToStore(file); });
    if (!added || !added->isSuccess())
        return added ? added->error() : storeUnavailable(m_deps.persistence.viewContext());

    RestoreResult result = added->value();
    if (file.settings) {
        // Not waited for: the settings are applied on the main thread's next turn.
        QMetaObject::invokeMethod(this, [this, settings = *file.settings] { applySettings(settings); }, Qt::QueuedConnection);
        result.settingsRestored = true;
    }
    return result;
}

BackupResult<RestoreResult> BackupService::addToStore(const BackupFile& file)
{
    PersistenceController& persistence = m_deps.persistence;
    ViewContext& context = persistence.viewContext();
    if (!context.isStoreLoaded())
        return storeUnavailable(context);

    // For each id and each content already in the store: whether a live snippet has it, or only
    // snippets in Recently Deleted. Neither grows while the file's records are added.
    QHash<QString, bool> liveById;
    std::unordered_map<SnippetContent, bool, SnippetContentHash> liveByContent;
    for (const SnippetEntity* snippet : persistence.fetchAllSnippets()) {
        const bool live = !snippet->trashedAt();
        if (snippet->id())
            liveById[uuidText(*snippet->id())] |= live;
        liveByContent[contentOf(*snippet)] |= live;
    }
    QSet<QString> trashedNames;
    for (const CategoryBackup& category : file.trashedCategories.value_or(std::vector<CategoryBackup>{}))
        if (category.name)
            trashedNames.insert(*category.name);
    const std::vector<CategoryEntity*> existing = context.fetch(CategoryEntity::fetchRequest());
    const std::unordered_set<CategoryEntity*> existedBefore(existing.begin(), existing.end());

    // A live category of the name wins over a trashed one. A live snippet joins a trashed category
    // only when that one was in the library already; one made by this restore for a trashed
    // snippet would otherwise pull the file's live snippets of that name into the trash.
    auto findCategory = [&](const QString& name, bool forTrashedSnippet) -> CategoryEntity* {
        FetchRequest<CategoryEntity> byName;
        byName.predicate = [&name](const CategoryEntity& c) { return c.name() == name; };
        const std::vector<CategoryEntity*> named = context.fetch(byName);
        const auto live = std::find_if(named.begin(), named.end(), [](const CategoryEntity* c) { return !c->trashedAt(); });
        if (live != named.end())
            return *live;
        for (CategoryEntity* candidate : named)
            if (forTrashedSnippet || existedBefore.contains(candidate))
                return candidate;
        return nullptr;
    };

    std::vector<ManagedObject*> inserted;
    RestoreResult result;
    const QDateTime now = m_deps.clock.now();
    auto skip = [&result](bool live) {
        ++result.snippetsSkipped;
        if (!live)
            ++result.skippedInRecentlyDeleted;
    };
    for (const SnippetBackup& record : file.snippets) {
        if (const auto known = liveById.constFind(record.id); known != liveById.constEnd()) {
            skip(*known);
            continue;
        }
        // A snippet that could never expand is left out rather than carried into the library, where
        // the engine would hold a megabyte abbreviation in every index it builds.
        const QString abbreviation = record.abbreviation.value_or(QString());
        if (!SnippetLimits::abbreviationCanBeTyped(abbreviation)) {
            ++result.snippetsRefused;
            continue;
        }
        const QString body = SnippetLimits::boundedBody(record.expandedText.value_or(QString()));
        std::optional<QByteArray> richBody;
        if (record.expandedTextRTFBase64)
            richBody = BackupFileCodec::decodeBase64(*record.expandedTextRTFBase64);
        bool shortened = record.expandedText && body.size() != record.expandedText->size();
        // Formatting cannot be cut to match a shortened text: the snippet keeps the plain text.
        if (richBody && (shortened || richBody->size() > SnippetLimits::kRichBodyBytes)) {
            richBody.reset();
            shortened = true;
        }
        const SnippetContent content{abbreviation, record.title.value_or(QString()), body,
                                     richBody.value_or(QByteArray()), record.categoryName};
        if (const auto same = liveByContent.find(content); same != liveByContent.end()) {
            skip(same->second);
            continue;
        }
        CategoryEntity* category = nullptr;
        if (record.categoryName) {
            category = findCategory(*record.categoryName, record.trashedAt.has_value());
            if (!category) {
                category = persistence.makeCategory(*record.categoryName, record.categoryColorHex.value_or(kDefaultCategoryColorHex));
                // In the trash only when the file says a category of that name is there.
                if (record.trashedAt && trashedNames.contains(*record.categoryName))
                    category->setTrashedAt(record.trashedAt);
                inserted.push_back(category);
            }
        }
        SnippetEntity* snippet = context.insertSnippet();
        inserted.push_back(snippet);
        snippet->setId(QUuid::createUuid());
        snippet->setTitle(content.title);
        snippet->setAbbreviation(abbreviation);
        snippet->setExpandedText(body);
        if (richBody)
            snippet->setExpandedTextRTF(std::move(richBody));
        snippet->setIsRichText(record.isRichText);
        snippet->setIsCodeSnippet(record.isCodeSnippet);
        snippet->setCodeLanguage(record.codeLanguage);
        snippet->setCategory(category);
        snippet->setCreatedAt(now);
        snippet->setUpdatedAt(now);
        // Set before the save: a snippet the user had deleted never comes back live, not even
        // for a moment.
        snippet->setTrashedAt(record.trashedAt);
        ++result.snippetsAdded;
        result.bodiesShortened += shortened;
    }

    QSet<QString> categoryIds;
    for (const CategoryEntity* category : context.fetch(CategoryEntity::fetchRequest()))
        if (category->id())
            categoryIds.insert(uuidText(*category->id()));
    for (const CategoryBackup& record : file.trashedCategories.value_or(std::vector<CategoryBackup>{})) {
        if (categoryIds.contains(record.id))
            continue;
        const QString name = record.name.value_or(QStringLiteral("Untitled"));
        const QString colorHex = record.colorHex.value_or(kDefaultCategoryColorHex);
        // One the library had before this restore, made by an earlier restore of the same file.
        const bool alreadyThere = std::any_of(existing.begin(), existing.end(), [&](const CategoryEntity* c) {
            return c->name() == name && c->colorHex() == colorHex && c->trashedAt().has_value() == record.trashedAt.has_value();
        });
        if (alreadyThere)
            continue;
        CategoryEntity* category = persistence.makeCategory(name, colorHex);
        category->setTrashedAt(record.trashedAt);
        inserted.push_back(category);
    }

    // One save for the whole file: what the count reports is exactly what was stored, and a
    // refused save takes every added object out of the context again, so no later save stores
    // them behind the user's back.
    persistence.save();
    const bool saved = std::none_of(inserted.begin(), inserted.end(), [](const ManagedObject* o) { return o->isInserted(); });
    if (!saved) {
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
            context.deleteObject(*it);
        const QString reason = persistence.syncError() ? persistence.syncError()->localizedDescription()
                                                       : QStringLiteral("The snippet library could not be saved.");
        qCWarning(lcBackup) << "restore not saved:" << reason;
        return BackupError(BackupError::Code::saveFailed, reason);
    }
    return result;
}

void BackupService::finishRunningWork(QThreadPool& workers)
{
    ViewContext& context = m_deps.persistence.viewContext();
    while (!workers.waitForDone(10))
        QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BackupService::applySettings(const AppSettingsBackup& settings)
{
    LiveSettings& live = m_deps.liveSettings;
    const float volume = sanitizedVolume(settings.soundVolume);
    // Looked up, never used as given: the name becomes the table's own entry or nothing.
    const qsizetype known = settings.selectedSound == kCustomSound ? -1 : m_deps.knownSoundNames.indexOf(settings.selectedSound);
    const std::optional<QString> sound = known >= 0 ? std::optional(m_deps.knownSoundNames.at(known)) : std::nullopt;

    live.setExpansionEnabled(settings.expansionEnabled);
    live.setSoundEnabled(settings.soundEnabled);
    live.setSoundVolume(volume);
    if (sound)
        live.setSelectedSoundName(*sound);

    SettingsSyncService& mirror = m_deps.settingsSync;
    mirror.push(SettingsSyncService::SyncedKey::expansionEnabled, settings.expansionEnabled);
    mirror.push(SettingsSyncService::SyncedKey::soundEnabled, settings.soundEnabled);
    mirror.push(SettingsSyncService::SyncedKey::soundVolume, volume);
    if (sound)
        mirror.push(SettingsSyncService::SyncedKey::selectedSound, *sound);
}

} // namespace quillmark
