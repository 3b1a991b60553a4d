#pragma once

#include "Expansion/MacroProcessor.h"
#include "Expansion/SnippetIndex.h"
#include "Expansion/SnippetRecord.h"
#include "Expansion/TypingBuffer.h"
#include "Foundation/Scheduler.h"
#include "Platform/KeyboardTap.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quillmark {

class AIService;
class AccessibilityTrust;
struct PasteboardItem;
class FillInPresenter;
class GeneratingIndicator;
class FocusedTextCaret;
class KeyPoster;
class Pasteboard;
class Preferences;
class WindowActivation;
class WindowPing;
struct PasteAction;

// The expansion engine. Watches the key-down stream of every application on a thread of its own
// (the tap thread), keeps the typing buffer there and, when the buffer ends with a snippet's
// abbreviation, hands the expansion to the main thread: erase the abbreviation, ask for fill-in
// values, resolve the macros, paste through the clipboard, place the caret, restore the clipboard.
// Key events are only watched, never changed or swallowed.
class TextExpansionService final : public QObject {
    Q_OBJECT
public:
    using SnippetRecord = quillmark::SnippetRecord;

    // A tap whose thread ended by itself is started again after a delay that doubles with each
    // attempt up to the last one; a restarted tap that has seen a key starts over at the first.
    static constexpr std::chrono::milliseconds kTapRestartFirstDelay{1000};
    static constexpr std::chrono::milliseconds kTapRestartMaxDelay{30000};

    struct Dependencies {
        Preferences& preferences;
        Scheduler& scheduler;
        KeyboardTap& tap;
        AccessibilityTrust& accessibility;
        KeyPoster& keyPoster;
        Pasteboard& pasteboard;
        FocusedTextCaret& caret;
        WindowActivation& windows;
        // Asks the target, after the restore, a question it answers only once it has taken the
        // news of the clipboard's new owner.
        WindowPing& ping;
        // Answers {ai:…} macros while AI macros are on.
        AIService& ai;
        // The clock, locale, time zone and clipboard that macros are resolved with.
        const MacroProcessor::Environment& macros;
        // This application's identifier, as the keyboard source reports frontmost applications.
        std::optional<QString> ownIdentifier{};
        // The primary selection, which some terminals paste from (see PasteAction); without one
        // it is left alone.
        Pasteboard* primarySelection = nullptr;
        // Runs the building of each new index on a thread of its own, one build after the other;
        // the build hands its index over itself. Without one the index is built before
        // updateSnippets returns.
        std::function<void(std::function<void()>)> buildIndex{};
    };

    explicit TextExpansionService(Dependencies dependencies, QObject* parent = nullptr);
    ~TextExpansionService() override;

    // The application's instance, made by the composition root.
    static TextExpansionService& shared();

    // The expansion switch. Every assignment, also of an unchanged value, stores it under
    // "bl_expansionEnabled" and pushes it to the preference mirror. Switching it off leaves the
    // tap and the buffer as they are; keys simply pass unwatched.
    bool isEnabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled);

    // True once the process may watch the keyboard. Never set back to false by the engine.
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    void setAccessibilityGranted(bool granted);
    // Asks the platform again, without prompting.
    bool isAccessibilityTrusted();

    // Called after every paste (the expansion sound).
    void setOnExpansion(std::function<void()> callback) { m_onExpansion = std::move(callback); }

    // The form that asks for fill-in values; without one, a body with fill-in fields ends its
    // expansion as if the form had been cancelled.
    void setFillInPresenter(FillInPresenter* presenter) { m_fillIn = presenter; }
    // The sign shown while an AI reply is awaited; without one nothing is shown.
    void setGeneratingIndicator(GeneratingIndicator* indicator) { m_indicator = indicator; }

    // Checks access; with it creates the tap, without it prompts and checks again every 1.5 s
    // until access is granted.
    void start();
    // Creates and runs the tap unless there is one.
    void startEventTap();
    // False also while a tap that ended by itself waits to be started again.
    bool hasEventTap() const;
    // Ends the tap (joining its thread), gives up any pending restart and empties the buffer.
    void stop();

    // Replaces the records (those with an empty abbreviation left out, order kept). With a builder,
    // typing goes on matching against the records before the call until the new index is built,
    // then against the new ones; never a mix. A later call's records always win over an earlier
    // one's, whichever build ends first.
    void updateSnippets(std::vector<SnippetRecord> records);
    std::vector<SnippetRecord> snippets() const;
    // The plain body of the first record whose abbreviation equals `name` exactly.
    std::optional<QString> lookupSnippetText(const QString& name) const;

    bool isExpanding() const { return m_expanding.load(); }
    bool isAppActive() const { return m_appActive.load(); }
    // Follows the application's active state; wired to QGuiApplication when there is one.
    void setAppActive(bool active) { m_appActive.store(active); }

    // The key-down handler; runs on the tap thread (tests call it directly).
    void handleKeyDown(const KeyDownEvent& event, const ActiveApplication& application);
    // The typing buffer's text. Only where no tap thread runs (tests).
    QString typingBufferText() const { return m_buffer.text(); }

signals:
    void isEnabledChanged(bool enabled);
    void accessibilityGrantedChanged(bool granted);
    void hasEventTapChanged(bool hasEventTap);

private:
    struct Expansion;

    std::shared_ptr<const SnippetIndex> snapshot() const;
    // The body the AI path takes (a rich one as its plain text), or none when it is not taken:
    // AI macros are off or the body holds no {ai…} macro.
    std::optional<QString> aiBody(Expansion& expansion) const;
    // Qt can keep the application "active" after its last focused window was hidden (the
    // fill-in form, for one), so a window of ours must hold the focus as well.
    void refreshAppActive();
    void scheduleAccessibilityPoll();
    void eventTapEnded(quint64 generation);
    void scheduleTapRestart();
    void matched(const SnippetRecord& record, qsizetype characterCount, const QString& typed, quint64 window,
                 const std::optional<QString>& windowClass);

    // The insertion pipeline, main thread.
    void eraseAbbreviation(std::shared_ptr<Expansion> expansion);
    void collectFillIns(std::shared_ptr<Expansion> expansion);
    void handTypedAheadKeysToTheForm(quint64 form, int checksLeft);
    // Goes on once the X server has taken every press of ours posted so far: what follows may move
    // the focus away from the target, and the presses would follow it.
    void afterOurPresses(std::function<void()> then);
    // Gives the focus back to the window the abbreviation was typed in, waits until it has it (a
    // bounded wait) and then goes on.
    void refocus(std::shared_ptr<Expansion> expansion, int attemptsLeft,
                 std::function<void(std::shared_ptr<Expansion>)> then);
    void insertExpansion(std::shared_ptr<Expansion> expansion);
    void pasteExpansion(std::shared_ptr<Expansion> expansion);
    struct AfterPaste;
    struct SavedSelection;
    using SavedSelections = std::vector<SavedSelection>;
    struct WrittenBody;
    // Saves what the pasteboards hold and puts the resolved body on them.
    WrittenBody writeBody(Expansion& expansion);
    // The longest a pasteboard of the paste watches a write for an application taking it back.
    std::chrono::milliseconds retakeWatchFor(const Expansion& expansion) const;
    // No form and no AI reply come before the paste.
    bool pastesAtOnce(Expansion& expansion) const;
    // Puts the body on the pasteboards once the erase is within `watch` of its end.
    void writeAhead(std::shared_ptr<Expansion> expansion, std::chrono::milliseconds watch);
    // Every pasteboard still holds the body once its watch has run out.
    static bool keptSinceWrite(const SavedSelections& saved);
    static void countTheTargetsFetchesOnly(const SavedSelections& saved, quint64 window);
    void watchPasteFetch(std::shared_ptr<AfterPaste> after);
    void continueAfterPaste(const std::shared_ptr<AfterPaste>& after);
    void insertAIExpansion(std::shared_ptr<Expansion> expansion, const QString& body);
    void aiReplyArrived(std::shared_ptr<Expansion> expansion);
    void pastePlainText(const Expansion& expansion, const QString& text, const QString& textAfterCaret);
    // What the pasteboards the paste goes through held before the expansion: saved at the
    // match, or read again when they have changed since. Empties them for the body.
    SavedSelections takeSelections(const Expansion& expansion);
    // The paste key once the body is held, written again when another application took it
    // meanwhile; otherwise the abbreviation typed back.
    void pasteWhileHeld(const Expansion& expansion, WrittenBody body, const std::function<WrittenBody()>& writeAgain);
    // The paste shortcut, unless another application has the pasteboard by the moment it goes out;
    // whether it went.
    bool pasteKeyWhileHeld(const Expansion& expansion, const SavedSelections& saved);
    // The tap back on, the restore and caret steps scheduled, the sound.
    void finishPaste(SavedSelections saved, const QString& textAfterCaret, const Expansion& expansion);
    void endWithoutPaste();
    // The body could not be put where the paste key takes it from: what the erase took goes back.
    void typeTheAbbreviationBack(const Expansion& expansion, SavedSelections saved);
    // Held keys are posted on another X connection than ours: they wait until our own presses,
    // which the X server paces, have all gone out. Releases go in the order they were asked for.
    void releaseHeldKeysAfterOurs(void (KeyboardTap::*release)());
    void runWaitingReleases();
    void moveCursorBack(const QString& textAfterCaret, bool byKeys, bool byCodePoints);
    void restorePasteboard(std::shared_ptr<const SavedSelections> saved, std::shared_ptr<AfterPaste> after, int checksLeft);
    // After the restore: what a shortcut held through it waits for. `pinged`: the target was asked
    // whether it has taken the restore.
    void releaseHeldShortcutOnceListed(std::vector<Pasteboard*> restored, quint64 window, bool pinged, int checksLeft);
    // After the restore: what the keys held after the user's own paste wait for.
    void waitForTheUsersPaste(std::vector<Pasteboard*> restored, int checksLeft);

    Dependencies m_deps;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_expanding{false};
    std::atomic<bool> m_appActive{false};
    bool m_accessibilityGranted = false;
    std::function<void()> m_onExpansion;
    // Releases of held keys waiting for our presses to go out, oldest first.
    std::vector<void (KeyboardTap::*)()> m_waitingReleases;

    // Main thread: which start of the tap an end report speaks of, and the restart after one.
    quint64 m_tapGeneration = 0;
    int m_tapRestarts = 0;
    ScheduledWork m_tapRestart;
    // Set by the tap thread once the current tap has handed over a key.
    std::atomic<bool> m_tapDeliveredKey{false};
    FillInPresenter* m_fillIn = nullptr;
    GeneratingIndicator* m_indicator = nullptr;
    // An AI request is under way: the indicator is showing.
    bool m_awaitingAI = false;

    TypingBuffer m_buffer; // the tap thread's

    // The index typing is matched against, shared with the builds under way.
    struct IndexSlot;
    std::shared_ptr<IndexSlot> m_index;
    quint64 m_snippetUpdates = 0; // the caller's of updateSnippets
};

} // namespace quillmark
