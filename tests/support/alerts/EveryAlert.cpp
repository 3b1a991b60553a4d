#include "support/alerts/EveryAlert.h"

#include "AI/AIProvider.h"
#include "App/MoveToApplications.h"
#include "App/ShellIcons.h"
#include "App/SingleInstance.h"
#include "App/UpdateAlerts.h"
#include "Foundation/Scheduler.h"
#include "Foundation/TextHelpers.h"
#include "Library/DeleteConfirmationText.h"
#include "Library/PermanentDeleteAlert.h"
#include "Library/TrashText.h"
#include "Library/UnopenedLibraryText.h"
#include "Platform/fake/FakeApplicationMenuEntry.h"
#include "Platform/fake/FakeApplicationsFolder.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Settings/AISettingsView.h"
#include "Widgets/Prompter.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QUrl>

#include <memory>

namespace quillmark::test {

namespace {

using Role = Prompter::Role;

QMessageBox* ask(QWidget* window, const QString& title, const QString& message, std::vector<Prompter::Button> buttons)
{
    return Prompter::show(window, {.title = title, .message = message, .buttons = std::move(buttons)});
}

// The alert an object just opened: the newest box on screen.
QMessageBox* newestAlert()
{
    QMessageBox* newest = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->objectName() == Prompter::objectName())
            newest = box;
    }
    return newest;
}

// The object that showed an alert lives as long as the alert does.
template <typename Owner>
QMessageBox* keptWith(QMessageBox* box, std::shared_ptr<Owner> owner)
{
    if (box)
        QObject::connect(box, &QObject::destroyed, [owner] {});
    return box;
}

// The offer over fakes: nothing is copied, started or ended.
struct Offer {
    VirtualScheduler scheduler;
    FakeApplicationsFolder folder;
    FakeApplicationMenuEntry menuEntry;
    FakeProcessLauncher launcher;
    // Never claimed: these alerts start no copy that could reach it.
    SingleInstance instance{QStringLiteral("every-alert"), testHome()};
    MoveToApplications offer{{
        .scheduler = scheduler,
        .applications = folder,
        .menuEntry = menuEntry,
        .launcher = launcher,
        .instance = instance,
        .program = {.executablePath = QStringLiteral("/media/ada/STICK/quillmark")},
        .openUrl = {},
        .terminate = [] {},
        .applicationIcon = ShellIcons::applicationIcon(),
    }};
};

QMessageBox* updateAlert(const std::function<void(UpdateAlerts&)>& show)
{
    auto alerts = std::make_shared<UpdateAlerts>(UpdateAlerts::OpenUrl{});
    show(*alerts);
    return keptWith(alerts->currentAlert(), alerts);
}

const QString kLongSnippetTitle = QStringLiteral("Follow-up after the quarterly planning meeting");
const QString kLongCategoryName = QStringLiteral("Customer replies and follow-ups");

} // namespace

std::vector<AlertOpener> everyAlert()
{
    const auto cancel = Prompter::Button{Prompter::cancelText(), Role::Cancel, {}};
    return {
        // The editor's Delete.
        {"delete-this-snippet",
         [=](QWidget* window) {
             return ask(window, QStringLiteral("Delete this snippet?"), DeleteConfirmationText::restorableFromTrash(),
                        {{QStringLiteral("Delete"), Role::Destructive, {}}, cancel});
         }},
        // The list's Delete, for one snippet and for several.
        {"delete-named-snippet",
         [=](QWidget* window) {
             return ask(window, DeleteConfirmationText::deleteSnippetsTitle(1, kLongSnippetTitle),
                        DeleteConfirmationText::restorableFromTrash(), {{QStringLiteral("Delete"), Role::Destructive, {}}, cancel});
         }},
        {"delete-snippets",
         [=](QWidget* window) {
             return ask(window, DeleteConfirmationText::deleteSnippetsTitle(12, {}), DeleteConfirmationText::restorableFromTrash(),
                        {{QStringLiteral("Delete"), Role::Destructive, {}}, cancel});
         }},
        // The bulk edit panel's Delete.
        {"bulk-delete",
         [=](QWidget* window) {
             return ask(window, QStringLiteral("Delete ") + TextHelpers::countWithNoun(3, QStringLiteral("snippet")) + QLatin1Char('?'),
                        DeleteConfirmationText::restorableFromTrash(),
                        {{QStringLiteral("Delete ") + TextHelpers::countWithNoun(3, QStringLiteral("Snippet")), Role::Destructive, {}},
                         cancel});
         }},
        {"delete-category",
         [=](QWidget* window) {
             return ask(window, DeleteConfirmationText::deleteCategoryTitle(true, kLongCategoryName),
                        DeleteConfirmationText::deleteCategoryMessage(12),
                        {{QStringLiteral("Delete Category and Snippets"), Role::Destructive, {}}, cancel});
         }},
        {"delete-unnamed-category",
         [=](QWidget* window) {
             return ask(window, DeleteConfirmationText::deleteCategoryTitle(true, std::nullopt),
                        DeleteConfirmationText::deleteCategoryMessage(0),
                        {{QStringLiteral("Delete Category and Snippets"), Role::Destructive, {}}, cancel});
         }},
        {"unsaved-changes",
         [=](QWidget* window) {
             return ask(window, QStringLiteral("Unsaved Changes"),
                        QStringLiteral("You have unsaved changes to this snippet. Save before leaving?"),
                        {{QStringLiteral("Save"), Role::Normal, {}}, {QStringLiteral("Discard Changes"), Role::Destructive, {}}, cancel});
         }},
        // Recently Deleted: the list's Delete Permanently and the bulk panel's.
        {"delete-permanently",
         [](QWidget* window) {
             return PermanentDeleteAlert::show(window, TrashText::listDeleteConfirmTitle({.snippets = 1, .categories = 0}), window, {});
         }},
        {"delete-several-permanently",
         [](QWidget* window) {
             return PermanentDeleteAlert::show(window, TrashText::bulkDeleteConfirmTitle({.snippets = 12, .categories = 3}), window, {});
         }},
        {"start-with-an-empty-library",
         [=](QWidget* window) {
             return ask(window, UnopenedLibraryText::confirmTitle(), UnopenedLibraryText::confirmMessage(),
                        {{UnopenedLibraryText::confirmButton(), Role::Destructive, {}}, cancel});
         }},
        {"not-a-sound-file",
         [](QWidget* window) {
             return ask(window, QStringLiteral("Not a Sound File"),
                        QStringLiteral("“Meeting notes.pdf” is not a sound file. Choose a file such as WAV, OGG, FLAC or MP3."),
                        {{QStringLiteral("OK"), Role::Normal, {}}});
         }},
        {"switch-provider",
         [](QWidget* window) {
             return ask(window, AISettingsView::providerSwitchTitle(AIProvider::custom),
                        AISettingsView::providerSwitchMessage(AIProvider::anthropic),
                        {{AISettingsView::switchProviderText(), Role::Destructive, {}},
                         {AISettingsView::keepProviderText(AIProvider::anthropic), Role::Cancel, {}}});
         }},
        {"move-to-applications",
         [](QWidget*) {
             auto offer = std::make_shared<Offer>();
             offer->offer.showMoveToApplicationsAlert();
             return keptWith(newestAlert(), offer);
         }},
        // A move that could not be made asks for a manual one.
        {"move-manually",
         [](QWidget*) {
             auto offer = std::make_shared<Offer>();
             offer->offer.moveToApplications();
             return keptWith(newestAlert(), offer);
         }},
        {"update-available",
         [](QWidget*) {
             return updateAlert([](UpdateAlerts& alerts) {
                 alerts.showUpdateAvailable(QStringLiteral("2.10.0"), QStringLiteral("2.9.3"), QUrl(QStringLiteral("https://example.org/")), {});
             });
         }},
        {"up-to-date",
         [](QWidget*) { return updateAlert([](UpdateAlerts& alerts) { alerts.showUpToDate(QStringLiteral("2.9.3"), {}); }); }},
        {"update-check-failed",
         [](QWidget*) {
             return updateAlert(
                 [](UpdateAlerts& alerts) { alerts.showCheckFailed(QStringLiteral("The update server could not be reached."), {}); });
         }},
    };
}

} // namespace quillmark::test
