// Every text a user meets — in each window, page, sheet, alert, tooltip and the What's New table —
// names this desktop's own parts: no other platform's services, places or key symbols. The test
// reads what the widgets say (texts, tooltips, titles, placeholders, accessible names, list
// items), not the source, so a text built at run time is caught as well as a literal one.

#include "AI/AIService.h"
#include "App/AboutDialog.h"
#include "App/BrightloomApp.h"
#include "App/MainWindow.h"
#include "App/MenuBarContentView.h"
#include "App/MoveToApplications.h"
#include "App/SingleInstance.h"
#include "App/ProductionServices.h"
#include "App/UpdateAlerts.h"
#include "App/WelcomeCalloutView.h"
#include "Editor/AIOnboardingView.h"
#include "Editor/AIPromptPickerView.h"
#include "Editor/EditorBody.h"
#include "Editor/MacroPicker.h"
#include "Editor/NewSnippetSheet.h"
#include "Editor/SnippetEditorView.h"
#include "Expansion/Panels/AIGeneratingPanel.h"
#include "Expansion/Panels/FillInPanel.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Library/TrashListView.h"
#include "Library/UnopenedLibraryView.h"
#include "Settings/ReleaseNotes.h"
#include "Settings/SettingsSection.h"
#include "Store/CloudEvent.h"
#include "Store/PersistenceController.h"
#include "Store/SnippetEntity.h"
#include "Store/StoreKeys.h"
#include "support/FakePlatform.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The other platform's names and symbols, none of which exists here.
const QStringList foreignWords = {
    QStringLiteral("iCloud"),   QStringLiteral("CloudKit"), QStringLiteral("Mac"),    QStringLiteral("macOS"),
    QStringLiteral("menu bar"), QStringLiteral("System Settings"), QStringLiteral("Finder"), QStringLiteral("Keychain"),
    QStringLiteral("Dock"),     QStringLiteral("⌘"),        QStringLiteral("⌥"),
};

// A whole word (or its plural), whatever its case: "Macs" is one, "Machine" and "macros" are not.
QRegularExpression wordPattern(const QString& word)
{
    // A symbol such as "⌘" is one wherever it stands, also right before a letter.
    const bool isWord = word.front().isLetterOrNumber();
    return QRegularExpression((isWord ? QStringLiteral("(?<![\\p{L}\\p{N}])") : QString()) + QRegularExpression::escape(word)
                                  + (isWord ? QStringLiteral("(?:s|'s)?(?![\\p{L}\\p{N}])") : QString()),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

QStringList foreignWordsIn(const QString& text)
{
    QStringList found;
    for (const QString& word : foreignWords) {
        if (wordPattern(word).match(text).hasMatch())
            found << word;
    }
    return found;
}

void addModelTexts(const QAbstractItemModel* model, const QModelIndex& parent, QStringList& out)
{
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::StatusTipRole), int(Qt::AccessibleTextRole),
                                   int(Qt::AccessibleDescriptionRole)}) {
                const QVariant value = index.data(role);
                if (value.canConvert<QString>())
                    out << value.toString();
            }
            addModelTexts(model, index, out);
        }
    }
}

void addActionTexts(const QList<QAction*>& actions, QStringList& out)
{
    for (const QAction* action : actions) {
        out << action->text() << action->iconText() << action->toolTip() << action->statusTip() << action->whatsThis();
        if (action->menu())
            addActionTexts(action->menu()->actions(), out);
    }
}

// What one widget says, hidden or not: a text that shows only in some state still counts.
void addWidgetTexts(QWidget* widget, QStringList& out)
{
    out << widget->windowTitle() << widget->toolTip() << widget->statusTip() << widget->whatsThis()
        << widget->accessibleName() << widget->accessibleDescription();
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget))
        out << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
    if (auto* label = qobject_cast<QLabel*>(widget))
        out << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        out << button->text();
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        out << field->text() << field->placeholderText();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        out << edit->toPlainText() << edit->placeholderText();
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        out << edit->toPlainText() << edit->placeholderText();
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        out << box->text() << box->informativeText() << box->detailedText();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        out << group->title();
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i) << tabs->tabToolTip(i);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i) << combo->itemData(i, Qt::ToolTipRole).toString();
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        addModelTexts(view->model(), view->rootIndex(), out);
    if (auto* panel = qobject_cast<AIGeneratingPanel*>(widget))
        out << panel->text();
    addActionTexts(widget->actions(), out);
}

QStringList textsOf(QWidget* root)
{
    QStringList out;
    addWidgetTexts(root, out);
    for (QWidget* child : root->findChildren<QWidget*>())
        addWidgetTexts(child, out);
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

// Everything read so far, by where it was read; windows that open and close on the way are read
// as they show.
class TextWalk final : public QObject {
public:
    TextWalk() { qApp->installEventFilter(this); }
    ~TextWalk() override { qApp->removeEventFilter(this); }

    void read(const QString& where, QWidget* root)
    {
        ASSERT_NE(root, nullptr) << where.toStdString();
        add(where, textsOf(root));
    }
    void add(const QString& where, const QStringList& texts)
    {
        for (const QString& text : texts) {
            if (!m_texts.contains(text))
                m_where.insert(text, where);
            m_texts << text;
        }
    }
    // Every window still alive.
    void readAllWindows(const QString& where)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            read(where + QStringLiteral(" / ") + QString::fromLatin1(window->metaObject()->className()), window);
    }

    bool saw(const QString& text) const { return m_texts.contains(text); }

    // "where: word in «text»", one line per offending text.
    QStringList offences() const
    {
        QStringList lines;
        for (const QString& text : m_texts) {
            const QStringList words = foreignWordsIn(text);
            if (!words.isEmpty())
                lines << m_where.value(text) + QStringLiteral(": ") + words.join(QStringLiteral(", ")) + QStringLiteral(" in «")
                             + text + QStringLiteral("»");
        }
        return lines;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow())
                add(QStringLiteral("shown ") + QString::fromLatin1(widget->metaObject()->className()), textsOf(widget));
        }
        return false;
    }

private:
    QSet<QString> m_texts;
    QHash<QString, QString> m_where;
};

// The application as it starts on this desktop, over fake back ends, without keyboard access.
struct Application {
    FakePlatform platform;
    std::unique_ptr<ProductionServices> services;
    std::unique_ptr<BrightloomApp> app;

    Application()
    {
        platform.accessibility.trusted = false;
        services = std::make_unique<ProductionServices>(platform.services());
        BrightloomApp::Services shell = services->services();
        // Nothing leaves the test for a browser or a file manager.
        shell.openUrl = [](const QUrl&) {};
        app = std::make_unique<BrightloomApp>(shell);
        app->launch();
        app->openMainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
    }

    ~Application()
    {
        app.reset();
        services.reset();
    }

    ContentView* content() const { return app->mainWindow()->findChild<ContentView*>(); }
    ContentViewModel& vm() const { return content()->viewModel(); }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }

    // The main window's picture in the default palette and in a dark one.
    void screenshots(const QString& name)
    {
        screenshotPair(app->mainWindow(), name, [this] { settle(); });
    }

    static void screenshotPair(QWidget* window, const QString& name, const std::function<void()>& settleDown)
    {
        settleDown();
        EXPECT_TRUE(window->grab().save(QDir(artifactsDir()).filePath(name + QStringLiteral(".png"))));
        DarkPalette dark;
        settleDown();
        EXPECT_TRUE(window->grab().save(QDir(artifactsDir()).filePath(name + QStringLiteral("-dark.png"))));
    }

    void showSettings(SettingsSection section)
    {
        if (!vm().showingSettings())
            vm().toggleSettings();
        vm().setSelectedSettingsSection(section);
        settle();
    }

    void postSyncEvent(int type, bool finished, std::optional<StoreError> error = std::nullopt)
    {
        CloudEvent event;
        event.type = type;
        if (finished)
            event.endDate = QDateTime::currentDateTimeUtc();
        event.error = std::move(error);
        services->persistence().handleCloudKitEvent({{CloudEvent::userInfoKey, QVariant::fromValue(event)}});
        settle();
    }
};

QMessageBox* openAlert()
{
    QMessageBox* box = nullptr;
    waitUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible())
                box = candidate;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (auto* candidate : window->findChildren<QMessageBox*>()) {
                if (candidate->isVisible())
                    box = candidate;
            }
        }
        return box != nullptr;
    });
    return box;
}

void answer(QMessageBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr) << text.toStdString();
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

void expectNoForeignWords(const TextWalk& walk)
{
    const QStringList offences = walk.offences();
    EXPECT_TRUE(offences.isEmpty()) << offences.join(u'\n').toStdString();
}

} // namespace

TEST(DesktopWords, TheWordCheckFindsWholeWordsInEveryKindOfText)
{
    struct Case {
        const char* text;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {"Sync with iCloud", {QStringLiteral("iCloud")}},
        {"across all your Macs.", {QStringLiteral("Mac")}},
        {"a macOS text expander", {QStringLiteral("macOS")}},
        {"Quillmark is in your menu bar", {QStringLiteral("menu bar")}},
        {"Open System Settings", {QStringLiteral("System Settings")}},
        {"Multi-select with ⌘-click", {QStringLiteral("⌘")}},
        {"Quit ⌘Q", {QStringLiteral("⌘")}},
        {"(⌥-click to insert)", {QStringLiteral("⌥")}},
        {"changes CloudKit has delivered", {QStringLiteral("CloudKit")}},
        {"Show in Finder", {QStringLiteral("Finder")}},
        {"Machine learning, macros and a docking station", {}},
        {"Keyboard Access Required", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foreignWordsIn(QString::fromUtf8(c.text)), c.words) << c.text;

    // Each place a widget keeps a text is read.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dock"));
    auto* label = new QLabel(QStringLiteral("iCloud"), &window);
    label->setToolTip(QStringLiteral("all your Macs"));
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Keychain"));
    auto* combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("Finder"));
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    button->setAccessibleName(QStringLiteral("macOS"));
    auto* action = new QAction(QStringLiteral("⌘Q"), &window);
    window.addAction(action);
    TextWalk walk;
    walk.read(QStringLiteral("fixture"), &window);
    QStringList found;
    for (const QString& line : walk.offences())
        found << line.section(QStringLiteral(": "), 1, 1).section(QStringLiteral(" in "), 0, 0);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Dock"), QStringLiteral("Finder"), QStringLiteral("Keychain"), QStringLiteral("Mac"),
                                  QStringLiteral("iCloud"), QStringLiteral("macOS"), QStringLiteral("⌘")}));
}

TEST(DesktopWords, NoWindowPageSheetAlertOrTooltipNamesAnotherPlatform)
{
    TextWalk walk;
    Application a;
    MainWindow* window = a.app->mainWindow();
    a.settle();
    walk.read(QStringLiteral("library, empty"), window);

    // The tray window without keyboard access, and the application's commands.
    a.app->showTrayWindow();
    a.settle();
    walk.read(QStringLiteral("tray window"), a.app->trayWindow());
    Application::screenshotPair(a.app->trayWindow(), QStringLiteral("desktop-words-tray-window"), [&] { a.settle(); });
    a.app->trayWindow()->hide();
    QStringList commands;
    addActionTexts({a.app->aboutAction(), a.app->settingsAction(), a.app->checkForUpdatesAction(), a.app->quitAction()}, commands);
    if (a.app->trayMenu())
        addActionTexts(a.app->trayMenu()->actions(), commands);
    walk.add(QStringLiteral("application commands"), commands);
    a.app->showAbout();
    a.settle();
    walk.read(QStringLiteral("About"), a.app->aboutDialog());
    a.app->aboutDialog()->close();

    // The first-run callout.
    {
        WelcomeCalloutView callout(26, [] {});
        callout.show();
        a.settle();
        walk.read(QStringLiteral("welcome callout"), &callout);
        Application::screenshotPair(&callout, QStringLiteral("desktop-words-welcome-callout"), [&] { a.settle(); });
    }

    // The first snippet, through the new-snippet sheet; the sync offer follows it.
    a.vm().showNewSnippet();
    ASSERT_TRUE(waitUntil([&] { return a.content()->newSnippetSheet() && a.content()->newSnippetSheet()->isVisible(); }));
    auto* sheet = qobject_cast<NewSnippetSheet*>(a.content()->newSnippetSheet());
    ASSERT_NE(sheet, nullptr);
    walk.read(QStringLiteral("new snippet sheet"), sheet);
    QTest::keyClicks(sheet->abbreviationField(), QStringLiteral(";sig"));
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return a.content()->syncOnboardingSheet() && a.content()->syncOnboardingSheet()->isVisible(); }));
    walk.read(QStringLiteral("sync offer"), a.content()->syncOnboardingSheet());
    Application::screenshotPair(a.content()->syncOnboardingSheet(), QStringLiteral("desktop-words-sync-offer"), [&] { a.settle(); });
    a.vm().dismissSyncOnboarding();
    a.settle();

    // The editor with AI macros off and on, its pickers and its set-up sheet.
    auto* editor = qobject_cast<SnippetEditorView*>(a.content()->editorWidget());
    ASSERT_NE(editor, nullptr);
    EditorBody* body = editor->body();
    walk.read(QStringLiteral("editor, AI off"), window);
    QTest::mouseClick(body->aiButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return body->aiOnboarding() != nullptr; }));
    walk.read(QStringLiteral("AI set-up sheet"), body->aiOnboarding());
    body->aiOnboarding()->close();
    a.settle();
    a.services->ai().setIsEnabled(true);
    a.settle();
    walk.read(QStringLiteral("editor, AI on"), window);
    QTest::mouseClick(body->aiButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return body->aiPromptPicker() != nullptr; }));
    walk.read(QStringLiteral("AI prompt picker"), body->aiPromptPicker());
    body->aiPromptPicker()->close();
    QTest::mouseClick(body->macroButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return body->macroPicker() != nullptr; }));
    walk.read(QStringLiteral("macro picker"), body->macroPicker());
    body->macroPicker()->close();
    QTest::mouseClick(body->previewButton(), Qt::LeftButton);
    walk.read(QStringLiteral("editor, preview"), window);
    QTest::mouseClick(body->previewButton(), Qt::LeftButton);
    QTest::mouseClick(body->modeButton(ContentMode::rich), Qt::LeftButton);
    a.settle();
    walk.read(QStringLiteral("editor, rich"), window);

    // Unsaved edits, then the delete confirmation.
    QTest::keyClicks(editor->titleField(), QStringLiteral("Signature"));
    a.vm().showRecentlyDeleted();
    QMessageBox* unsaved = openAlert();
    ASSERT_NE(unsaved, nullptr);
    walk.read(QStringLiteral("unsaved changes alert"), unsaved);
    SnippetEntity* snippet = editor->snippet();
    answer(unsaved, QStringLiteral("Save"));
    a.settle();
    a.vm().selectAllSnippets();
    a.vm().navigateToSnippet(snippet);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SnippetEditorView*>(a.content()->editorWidget()) != nullptr; }));
    editor = qobject_cast<SnippetEditorView*>(a.content()->editorWidget());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QMessageBox* confirm = openAlert();
    ASSERT_NE(confirm, nullptr);
    walk.read(QStringLiteral("delete confirmation"), confirm);
    answer(confirm, QStringLiteral("Delete"));
    a.settle();

    // The empty library while the mirror syncs; the trash with the deleted snippet.
    a.services->defaults().setBool(StoreKeys::iCloudSyncEnabled.key, true);
    a.postSyncEvent(CloudEvent::import, false);
    walk.read(QStringLiteral("library, syncing"), window);
    a.screenshots(QStringLiteral("desktop-words-library-syncing"));
    a.postSyncEvent(CloudEvent::import, true);
    a.vm().showRecentlyDeleted();
    a.settle();
    walk.read(QStringLiteral("Recently Deleted"), window);
    if (QAbstractItemView* trash = a.content()->trashList()->findChild<QAbstractItemView*>()) {
        if (trash->model() && trash->model()->rowCount() > 0) {
            const QRect row = trash->visualRect(trash->model()->index(0, 0));
            QTest::mouseClick(trash->viewport(), Qt::LeftButton, {}, row.center());
            a.settle();
            walk.read(QStringLiteral("Recently Deleted, one chosen"), window);
        }
    }
    a.vm().newCategory();
    ASSERT_TRUE(waitUntil([&] { return a.content()->categorySheet() && a.content()->categorySheet()->isVisible(); }));
    walk.read(QStringLiteral("category sheet"), a.content()->categorySheet());
    a.vm().dismissCategoryEditor();
    a.settle();

    // Every settings page; Backup & Sync with sync on, syncing, failing and off.
    for (const SettingsSection section : allSettingsSections()) {
        a.showSettings(section);
        walk.read(QStringLiteral("settings: ") + rawValue(section), window);
    }
    a.showSettings(SettingsSection::backupSync);
    a.screenshots(QStringLiteral("desktop-words-backup-sync-on"));
    a.postSyncEvent(CloudEvent::exportType, false);
    walk.read(QStringLiteral("settings: Backup & Sync, syncing"), window);
    a.postSyncEvent(CloudEvent::exportType, true,
                    StoreError(StoreError::cloudDomain, 4, QStringLiteral("The sync folder could not be written.")));
    walk.read(QStringLiteral("settings: Backup & Sync, failing"), window);
    a.services->defaults().setBool(StoreKeys::iCloudSyncEnabled.key, false);
    a.postSyncEvent(CloudEvent::exportType, true);
    a.showSettings(SettingsSection::general);
    a.showSettings(SettingsSection::backupSync);
    walk.read(QStringLiteral("settings: Backup & Sync, off"), window);
    a.screenshots(QStringLiteral("desktop-words-backup-sync-off"));
    a.showSettings(SettingsSection::permissions);
    a.screenshots(QStringLiteral("desktop-words-permissions"));
    a.showSettings(SettingsSection::general);
    a.screenshots(QStringLiteral("desktop-words-general"));

    // The updater's alerts and the expansion's floating panels.
    {
        UpdateAlerts alerts([](const QUrl&) {});
        alerts.showUpdateAvailable(QStringLiteral("2.0.0"), QStringLiteral("1.0.0"), QUrl(QStringLiteral("https://quillmark.app/r")), {});
        walk.read(QStringLiteral("update available"), alerts.currentAlert());
        alerts.currentAlert()->close();
        a.settle();
        alerts.showUpToDate(QStringLiteral("1.0.0"), {});
        walk.read(QStringLiteral("up to date"), alerts.currentAlert());
        alerts.currentAlert()->close();
        a.settle();
        alerts.showCheckFailed(QStringLiteral("The feed could not be read."), {});
        walk.read(QStringLiteral("check failed"), alerts.currentAlert());
        alerts.currentAlert()->close();
        a.settle();
    }
    // The offer to move a copy started from a removable disk, and the alert that asks for a manual
    // move when the copy cannot be made.
    {
        VirtualScheduler scheduler;
        FakeApplicationsFolder folder;
        FakeApplicationMenuEntry menuEntry;
        FakeProcessLauncher launcher;
        SingleInstance instance(QStringLiteral("words"), testHome() + QStringLiteral("/runtime"));
        MoveToApplications move({.scheduler = scheduler,
                                 .applications = folder,
                                 .menuEntry = menuEntry,
                                 .launcher = launcher,
                                 .instance = instance,
                                 .program = {},
                                 .openUrl = [](const QUrl&) {}});
        move.showMoveToApplicationsAlert();
        QMessageBox* offer = openAlert();
        walk.read(QStringLiteral("move offer"), offer);
        answer(offer, QStringLiteral("Move to Applications"));
        a.settle();
        QMessageBox* manual = openAlert();
        walk.read(QStringLiteral("manual move"), manual);
        answer(manual, QStringLiteral("OK"));
        a.settle();
    }
    FillInPanel* form = FillInPanel::show({FillInField::withLabel(QStringLiteral("Name"))}, [](const FillInPanel::Values&) {}, [] {});
    a.settle();
    walk.read(QStringLiteral("fill-in form"), form);
    form->cancel();
    AIGeneratingPanel::show();
    ASSERT_TRUE(waitUntil([] { return AIGeneratingPanel::current() != nullptr; }));
    walk.read(QStringLiteral("AI indicator"), AIGeneratingPanel::current());
    AIGeneratingPanel::hide();
    a.settle();

    // What's New: every entry of the table, not only the one on the page.
    for (const ReleaseNote& note : releaseNotes())
        walk.add(QStringLiteral("What's New ") + note.version, QStringList{note.version, note.date} + note.notes);

    walk.readAllWindows(QStringLiteral("at the end"));

    // The walk reached each state whose texts name a stand-in.
    for (const QString& text : {
             QStringLiteral("Needs Keyboard Access"),
             QStringLiteral("Keyboard Access Required"),
             QStringLiteral("Quillmark is in your tray"),
             QStringLiteral("Enable Folder Sync"),
             QStringLiteral("Syncing the sync folder…"),
             QStringLiteral("Snippets are synced via the sync folder."),
             QStringLiteral("Folder sync is off. Snippets stored locally only."),
             QStringLiteral("Sync error: The sync folder could not be written."),
             QStringLiteral("Insert AI macro (Shift-click to insert without picker)"),
             QStringLiteral("Enable AI macros"),
             QStringLiteral("Open Help Page"),
             QStringLiteral("Guides for macros, folder sync, backups, and more."),
             QStringLiteral("Recently Deleted"),
             QStringLiteral("Drag Quillmark from the disk image or removable disk into your applications folder, then open it from there."),
         })
        EXPECT_TRUE(walk.saw(text)) << text.toStdString();
    expectNoForeignWords(walk);
}

TEST(DesktopWords, TheUnopenedLibraryAndItsAlertNameNoOtherPlatform)
{
    // A library file that is not one.
    const QString storePath = PersistenceController::defaultStorePath();
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    QFile file(storePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    TextWalk walk;
    Application a;
    a.settle();
    walk.read(QStringLiteral("unopened library"), a.app->mainWindow());
    a.app->showTrayWindow();
    a.settle();
    walk.read(QStringLiteral("tray window, unopened library"), a.app->trayWindow());
    a.app->trayWindow()->hide();
    ASSERT_NE(a.content()->unopenedLibrary(), nullptr);
    a.content()->unopenedLibrary()->confirmFreshStart();
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    walk.read(QStringLiteral("fresh start alert"), box);
    answer(box, QStringLiteral("Cancel"));
    a.settle();
    EXPECT_TRUE(walk.saw(QStringLiteral("Show in Folder")));
    expectNoForeignWords(walk);
}
