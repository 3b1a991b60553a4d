#pragma once

#include "Library/TrashSelection.h"
#include "Settings/SettingsSection.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>


class QLineEdit;
class QMessageBox;
class QSplitter;
class QStackedWidget;
class QAction;
class QToolBar;
class QToolButton;
class QLabel;

namespace quillmark {

class CategoryEntity;
class Clock;
class ContentViewModel;
class EditorState;
class EmptyStateView;
class NoticeBanner;
class NotificationCenter;
class PersistenceController;
class Preferences;
class Scheduler;
class SettingsNavView;
class SidebarView;
class SnippetEntity;
class SnippetListView;
class TrashListView;
class UnopenedLibraryView;

// The root widget of the main window: the library's three columns (sidebar, content, detail), the
// toolbar's search field and "New Snippet" button, and the window's sheets and alerts. Its state
// and rules live in ContentViewModel; this widget presents them.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    // The snippet editor's views, which the window places in its detail column and presents as
    // sheets. A missing factory leaves its place empty (the sheet request closes again at once).
    struct EditorViews {
        // The pane for one snippet; it reports to `state` and calls back through the two actions.
        // The window keeps one pane per selected snippet and replaces it when another is selected.
        std::function<QWidget*(SnippetEntity* snippet, EditorState& state, std::function<void()> onDelete,
                               std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent)>
            makeEditor;
        // The new-snippet sheet; the window opens it window-modal and deletes it when it closes.
        std::function<QDialog*(CategoryEntity* preselectedCategory, std::function<void(SnippetEntity*)> onCreated,
                               std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent)>
            makeNewSnippetSheet;
        // The category sheet: `category` none creates one; `onDone` after a stored save.
        std::function<QDialog*(CategoryEntity* category, std::function<void()> onDone, QWidget* parent)> makeCategorySheet;
    };

    // The sync offer shown after the first snippet. `onDismiss` closes it (every way out calls it
    // first), `onOpenBackupSettings` shows the Backup & Sync page, and `beforeRelaunch` runs the
    // relaunch that turning sync on needs once no unsaved edit stands in its way. The window opens
    // the sheet window-modal and takes it down when it is dismissed.
    using SyncOnboardingFactory =
        std::function<QDialog*(std::function<void()> onDismiss, std::function<void()> onOpenBackupSettings,
                               std::function<void(std::function<void()> relaunch)> beforeRelaunch, QWidget* parent)>;

    struct Dependencies {
        PersistenceController& persistence;
        NotificationCenter& notifications;
        const Clock& clock;
        Preferences& preferences;
        Scheduler& scheduler;
        EditorViews editorViews{};
        // The settings page for a section, built anew whenever the section changes; none leaves
        // the detail column empty.
        std::function<QWidget*(SettingsSection section, QWidget* parent)> makeSettingsPage{};
        SyncOnboardingFactory makeSyncOnboardingSheet{};
        // Opens a folder in the file manager ("Show in Folder").
        std::function<void(const QUrl&)> openUrl{};
        // Where an unreadable preferences file was moved at launch; the window mentions it once.
        QString preferencesSetAsidePath{};
    };

    // Column widths, in points: minimum, ideal, maximum.
    struct ColumnWidths {
        int minimum, ideal, maximum;
    };
    static constexpr ColumnWidths kSidebarWidths{170, 200, 240};
    static constexpr ColumnWidths kSettingsListWidths{200, 220, 260};
    static constexpr ColumnWidths kListWidths{220, 260, 340};

    ContentView(QWidget* parent, Dependencies dependencies);
    ~ContentView() override;

    ContentViewModel& viewModel() const { return *m_viewModel; }

    // "Quit Quillmark": runs `quit` at once when no edits are unsaved; otherwise brings the window
    // up and asks in the "Unsaved Changes" alert, quitting after "Save" or "Discard Changes".
    void requestQuit(std::function<void()> quit);

    // Parts, for the application and for tests.
    SidebarView* sidebar() const { return m_sidebar; }
    SnippetListView* snippetList() const { return m_snippetList; }
    TrashListView* trashList() const { return m_trashList; }
    SettingsNavView* settingsNav() const { return m_settingsNav; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* contentColumn() const { return m_contentColumn; }
    QWidget* detailColumn() const { return m_detailColumn; }
    QWidget* currentContentPage() const;
    QWidget* currentDetailPage() const;
    QLineEdit* searchField() const { return m_searchField; }
    QToolButton* newSnippetButton() const { return m_newSnippetButton; }
    QToolBar* toolbar() const { return m_toolbar; }
    QMessageBox* presentedAlert() const;
    // The editor widget shown for the single selected snippet, if any.
    QWidget* editorWidget() const { return m_editor; }
    // The sheets while they are open.
    QDialog* newSnippetSheet() const { return m_newSnippetSheet; }
    QDialog* categorySheet() const { return m_categorySheet; }
    QDialog* syncOnboardingSheet() const { return m_syncOnboardingSheet; }
    SnippetEntity* editorSnippet() const { return m_editorSnippet; }
    // What the detail column shows for "Recently Deleted" (a detail view or the bulk panel), and
    // the bulk edit panel, while they are shown.
    QWidget* trashDetailContent() const { return m_trashDetailContent; }
    QWidget* bulkEditPanel() const { return m_bulkPanelContent; }
    // The message shown in place of the empty state while the library file could not be opened.
    UnopenedLibraryView* unopenedLibrary() const { return m_unopenedLibrary; }
    // The notes across the top of the detail column that the user has not dismissed yet.
    QList<NoticeBanner*> notices() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbar();
    void buildColumns();
    void updateColumns();
    void updateDetail();
    void updateBulkPanel(bool shown);
    void updateTrashDetail(bool shown);
    void replaceContent(QPointer<QWidget>& slot, QWidget* host, QWidget* next);
    void updatePresentation();
    void applyContentWidths(const ColumnWidths& widths, bool resetToIdeal);
    void animateColumns();
    QWidget* makeEditor(SnippetEntity* snippet);
    void updateWindowTitle();
    void presentSheet(QDialog* sheet, QPointer<QDialog>& slot, const std::function<void()>& dismissed);
    void updateSyncOnboarding();
    void addNotice(const QString& text);

    Dependencies m_deps;
    std::unique_ptr<ContentViewModel> m_viewModel;

    QToolBar* m_toolbar = nullptr;
    // The toolbar's search field and "New Snippet", shown with the snippet list only.
    QList<QAction*> m_listTools;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_newSnippetButton = nullptr;
    QSplitter* m_splitter = nullptr;
    SidebarView* m_sidebar = nullptr;
    QWidget* m_contentColumn = nullptr;
    QStackedWidget* m_contentStack = nullptr;
    SettingsNavView* m_settingsNav = nullptr;
    TrashListView* m_trashList = nullptr;
    SnippetListView* m_snippetList = nullptr;
    QWidget* m_detailColumn = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QWidget* m_settingsPage = nullptr;
    QLabel* m_settingsPlaceholder = nullptr;
    QWidget* m_trashDetail = nullptr;
    EmptyStateView* m_trashPlaceholder = nullptr;
    QWidget* m_bulkPanel = nullptr;
    QWidget* m_editorHost = nullptr;
    EmptyStateView* m_emptyDetail = nullptr;
    UnopenedLibraryView* m_unopenedLibrary = nullptr;
    QWidget* m_notices = nullptr;

    QPointer<QWidget> m_settingsPageContent;
    QPointer<QWidget> m_trashDetailContent;
    QSet<TrashSelection> m_trashDetailFor;
    QPointer<QWidget> m_bulkPanelContent;
    QSet<SnippetEntity*> m_bulkPanelFor;
    std::optional<SettingsSection> m_settingsPageSection;
    QPointer<QWidget> m_editor;
    SnippetEntity* m_editorSnippet = nullptr;
    int m_contentMode = -1;

    QPointer<QDialog> m_newSnippetSheet;
    QPointer<QDialog> m_categorySheet;
    QPointer<QDialog> m_syncOnboardingSheet;
    QPointer<QMessageBox> m_unsavedAlert;
    QPointer<QMessageBox> m_deleteCategoryAlert;
    QPointer<QMessageBox> m_deleteSnippetsAlert;
    bool m_appeared = false;
};

} // namespace quillmark
