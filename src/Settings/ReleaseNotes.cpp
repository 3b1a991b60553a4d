#include "Settings/ReleaseNotes.h"

namespace quillmark {

namespace {

ReleaseNote note(const char* version, const char* date, QStringList notes)
{
    return {QUuid::createUuid(), QString::fromUtf8(version), QString::fromUtf8(date), std::move(notes)};
}

std::vector<ReleaseNote> makeReleaseNotes()
{
    // Six releases of April 2026 shipped with one list of notes.
    const QStringList aprilFeatures = {
        QStringLiteral("Macros — insert dynamic content like today's date, clipboard, cursor position, fill-in fields, and nested snippets"),
        QStringLiteral("Abbreviation conflict warnings — highlights duplicates and prefix clashes before they cause problems"),
        QStringLiteral("Settings sync — expansion and sound preferences now sync automatically across your computers via the sync folder"),
        QStringLiteral("Backup improvements — backups now include your settings; restore snippets and preferences from any backup file"),
        QStringLiteral("Unsaved changes prompt — you'll never lose edits by accidentally clicking away"),
        QStringLiteral("Accessibility — screen reader and keyboard navigation support throughout the app"),
        QStringLiteral("Various bug fixes and interface improvements"),
    };
    return {
        note("1.3.0", "April 2026",
             {QStringLiteral("AI Macros — embed {ai: your prompt} in any snippet; works with OpenAI, Claude, Grok, and local Ollama models"),
              QStringLiteral("Recently Deleted — deleted snippets and categories are held for 30 days before permanent removal, with one-click restore"),
              QStringLiteral("Multi-select snippets with Ctrl-click or Shift-click to bulk move or delete"),
              QStringLiteral("Backups now include Recently Deleted items so nothing is lost on restore")}),
        note("1.3.0b23", "April 2026",
             {QStringLiteral("Recently Deleted: deleted snippets and categories are kept for 30 days before being permanently removed"),
              QStringLiteral("Restore deleted items from the new Recently Deleted section in the sidebar"),
              QStringLiteral("Multi-select snippets with Ctrl-click or Shift-click; bulk-reassign or delete"),
              QStringLiteral("Press the Delete key to delete selected snippets with a confirmation prompt"),
              QStringLiteral("Deleting a category now shows how many snippets will be affected"),
              QStringLiteral("Backups now include Recently Deleted items so your trash survives a restore")}),
        note("1.1.9", "April 2026",
             {QStringLiteral("Fix: Snippet abbreviations no longer expand in the editor while using the Nest Snippet macro picker")}),
        note("1.1.8", "April 2026",
             {QStringLiteral("Folder sync now works reliably across all your computers"),
              QStringLiteral("Sync status and errors are now visible in Settings → Backup & Sync")}),
        note("1.1.7", "April 2026",
             {QStringLiteral("Fix: Folder sync toggle in Settings now correctly enables sync and relaunches the app"),
              QStringLiteral("Fix: Backup folder chooser now opens reliably"),
              QStringLiteral("Fix: Enabling folder sync from the onboarding prompt no longer plays an error sound")}),
        note("1.1.6", "April 2026",
             {QStringLiteral("Folder sync is now opt-in — a prompt after your first snippet lets you enable folder sync or set up backups"),
              QStringLiteral("Welcome overlay now reliably appears on every new install"),
              QStringLiteral("App identity updated to Fennel Studio throughout")}),
        note("1.1.5", "April 2026", aprilFeatures),
        note("1.1.4", "April 2026", aprilFeatures),
        note("1.1.3", "April 2026", aprilFeatures),
        note("1.1.2", "April 2026", aprilFeatures),
        note("1.1.1", "April 2026", aprilFeatures),
        note("1.1.0", "April 2026", aprilFeatures),
        note("1.0.0", "April 2025",
             {QStringLiteral("System-wide text expansion in every app"),
              QStringLiteral("Rich text snippets with bold, italic, fonts, and colors"),
              QStringLiteral("Color-coded snippet categories"),
              QStringLiteral("Sync across all your computers through a sync folder"),
              QStringLiteral("Sound feedback on expansion with custom sound support")}),
    };
}

} // namespace

const std::vector<ReleaseNote>& releaseNotes()
{
    static const std::vector<ReleaseNote> table = makeReleaseNotes();
    return table;
}

} // namespace quillmark
