// The insertion pipeline: everything after the key-down handler found an abbreviation. Every step
// runs on the main thread in a work item bound to the engine, so nothing runs once it is gone.

#include "AI/AIService.h"
#include "Expansion/FillInPresenter.h"
#include "Expansion/GeneratingIndicator.h"
#include "Expansion/MacroProcessor.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/Logging.h"
#include "Foundation/TextHelpers.h"
#include "Platform/FocusedTextCaret.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyPoster.h"
#include "Platform/PasteAction.h"
#include "Platform/Pasteboard.h"
#include "Platform/WindowActivation.h"
#include "Platform/WindowPing.h"
#include "RichText/HtmlWriter.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <utility>

QUILLMARK_LOGGING_CATEGORY(lcPipeline, "quillmark.pipeline")

namespace quillmark {

using namespace std::chrono_literals;

namespace {

constexpr auto kEraseDelay = 50ms;
constexpr auto kFillInDelay = 60ms;
constexpr auto kCaretDelay = 350ms;
constexpr auto kRestoreDelay = 600ms;
// Giving the focus back to the target after the fill-in form: checked this often, this many times.
constexpr auto kRefocusInterval = 20ms;
constexpr int kRefocusAttempts = 25;
// Keys typed ahead of the fill-in form are held until it has the keyboard, looked for as often,
// this many times (within the hold's own limit); a form that has not got it by then has them
// after the body.
constexpr int kFormKeyboardChecks = 125;
// A target still busy when the restore is due has not fetched the paste yet; restoring then
// would paste the user's old clipboard. The restore waits for the fetch, this often, this long.
constexpr auto kFetchCheckInterval = 50ms;
constexpr int kFetchChecks = 40;
// Keys typed on after the abbreviation are held until the target has fetched the paste (and the
// caret has moved, which waits for the fetch too), looked for this often; a target that never
// fetches has them once the restore stops waiting for it.
constexpr auto kHeldKeysCheckInterval = 5ms;
// A paste the user typed during the expansion goes out once their clipboard is back; the keys they
// typed after it wait, as often as the keys typed on, this many times, for the target to fetch it.
constexpr int kUsersPasteChecks = 200;
// A shortcut held through the restore waits, as often, this many times, for the target to ask
// which formats the restored clipboard offers or to answer a ping sent after the restore; one
// that does neither has it after that.
constexpr int kRestoreListChecks = 60;
// The body goes on the pasteboard at most this often in one expansion: another application's
// copy before the paste key is saved as the user's and the body written once more; one taken
// again means an application that takes every write back.
constexpr int kBodyWrites = 2;

std::vector<KeyPress> repeated(KeyPress press, qsizetype count)
{
    return std::vector<KeyPress>(static_cast<std::size_t>(std::max<qsizetype>(count, 0)), press);
}

// One Delete per character typed. Applications disagree on what one Delete removes from a
// character of several code points (Qt: one code point, GTK: the whole character), but nearly all
// of them select a whole character with Shift+Left, so such a character is selected first and the
// Delete removes the selection. One that moves by code point selects just one that way and
// deletes just one: there every code point is one Delete. A terminal's line editor has no
// selection (a Shift+Left reaches it as escape text) and deletes a character together with the
// marks that follow it, as readline does: there every code point that takes room on the screen
// is one Delete.
std::vector<KeyPress> erasePresses(const QString& typed, qsizetype count, const PasteAction& target)
{
    if (typed.isEmpty())
        return repeated({KeyCode::Delete, 0}, count);
    if (target.movesByCodePoint)
        return repeated({KeyCode::Delete, 0}, TextHelpers::codePointCount(typed));
    if (target.isTerminal) {
        const QList<uint> codePoints = typed.toUcs4();
        const auto spacing = std::count_if(codePoints.begin(), codePoints.end(), [](uint codePoint) {
            const QChar::Category category = QChar::category(static_cast<char32_t>(codePoint));
            return category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing
                && category != QChar::Other_Format;
        });
        return repeated({KeyCode::Delete, 0}, spacing);
    }
    std::vector<KeyPress> presses;
    const QStringList characters = TextHelpers::graphemes(typed);
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (TextHelpers::codePointCount(*it) > 1)
            presses.push_back({KeyCode::LeftArrow, KeyFlag::Shift});
        presses.push_back({KeyCode::Delete, 0});
    }
    return presses;
}

// Marks the AI macro's place in the resolved text until the reply takes it.
QString makeAIPlaceholder()
{
    return QStringLiteral("\u27E8\u27E8QUILLMARK_AI_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral("\u27E9\u27E9");
}

// Spaces and tabs off both ends; line breaks stay.
QString trimmedPrompt(const QString& prompt)
{
    qsizetype first = 0;
    qsizetype last = prompt.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(prompt[first]))
        ++first;
    while (last > first && blank(prompt[last - 1]))
        --last;
    return prompt.mid(first, last - first);
}

bool hasCursorMacro(const QString& text)
{
    const std::vector<MacroProcessor::Macro> found = MacroProcessor::macros(text);
    return std::any_of(found.begin(), found.end(),
                       [](const MacroProcessor::Macro& macro) { return macro.keyword == QLatin1String("cursor"); });
}

bool hasAIMacro(const QString& text)
{
    const std::vector<MacroProcessor::Macro> found = MacroProcessor::macros(text);
    return std::any_of(found.begin(), found.end(),
                       [](const MacroProcessor::Macro& macro) { return macro.keyword == QLatin1String("ai"); });
}

void appendNew(FillInFields& fields, const FillInFields& more)
{
    for (const FillInField& field : more) {
        if (!fields.contains(field))
            fields.append(field);
    }
}

} // namespace

// A pasteboard the body went on, and what goes back on it afterwards.
struct TextExpansionService::SavedSelection {
    Pasteboard* board = nullptr;
    std::vector<PasteboardItem> items;
};

// The body on the pasteboards the paste goes through.
struct TextExpansionService::WrittenBody {
    SavedSelections saved;
    QString textAfterCaret;
    // Every write took: the server holds the body as ours.
    bool taken = true;
};

struct TextExpansionService::Expansion {
    qsizetype count = 0;
    // The abbreviation as it was typed.
    QString typed;
    QString expandedText;
    bool isRichText = false;
    std::optional<QByteArray> rtfData;
    std::optional<QString> clipboard;
    // The pasteboard's items as they were at the match, and its change count then: saved ahead,
    // so that the paste need not wait for the application that owns them. Taken again at the
    // paste when the pasteboard has changed meanwhile.
    std::vector<PasteboardItem> savedItems;
    std::optional<quint64> savedAtChange;
    // How the window takes the paste, and when that goes through the primary selection too, what
    // it held at the match, as above.
    PasteAction paste;
    std::vector<PasteboardItem> savedPrimary;
    std::optional<quint64> primarySavedAtChange;
    // The window that was active when the abbreviation was typed; 0 when unknown.
    quint64 window = 0;
    MacroProcessor::FillValues fillValues;
    // The AI path's result, once the reply has taken the placeholder's place.
    QString aiText;
    QString aiTextAfterCaret;
    // The body put on the pasteboards while the erase still ran, so that the watch for an
    // application that takes them back has run out by the paste key; none until then.
    std::optional<WrittenBody> writtenAhead;
    // The paste has begun: a write ahead still to come is too late.
    bool pasting = false;
    // The fields of the form, in its order, once it was shown.
    FillInFields formFields;

    // The rich body, read from its RTF once for every step that needs it; none when the body is
    // plain or its RTF does not read.
    const std::optional<AttributedText>& rich()
    {
        if (!richRead) {
            richRead = true;
            if (isRichText && rtfData)
                richBody = RtfReader::read(*rtfData);
        }
        return richBody;
    }

private:
    bool richRead = false;
    std::optional<AttributedText> richBody;
};

// What follows the paste once the target has the body: the caret move (at its time) and the
// release of the keys held back since the match.
struct TextExpansionService::AfterPaste {
    bool pasteDelivered = false;
    bool caretDue = false;
    QString textAfterCaret;
    bool caretByKeys = false;
    // A Left press steps over one code point, not one character.
    bool caretByCodePoints = false;
    // The window the body went to; 0 when unknown.
    quint64 window = 0;
    // How often that window's application asks for the body in one paste.
    int fetchesPerPaste = 1;
    // What the paste may be fetched from.
    std::vector<Pasteboard*> boards;
    bool done = false;
};

namespace {

// What the pasteboard holds now, unless it has changed since it was saved.
std::vector<PasteboardItem> itemsNow(Pasteboard& board, const std::vector<PasteboardItem>& saved,
                                     std::optional<quint64> savedAtChange)
{
    const std::optional<quint64> now = board.changeCount();
    if (savedAtChange && now == savedAtChange)
        return saved;
    return board.items();
}

} // namespace

std::optional<QString> TextExpansionService::aiBody(Expansion& expansion) const
{
    if (!m_deps.ai.isEnabled())
        return std::nullopt;
    // The plain form: a rich body's own text when its RTF reads, else the plain body.
    const std::optional<AttributedText>& rich = expansion.rich();
    const QString body = rich ? rich->string() : expansion.expandedText;
    if (!hasAIMacro(body))
        return std::nullopt;
    return body;
}

void TextExpansionService::matched(const SnippetRecord& record, qsizetype characterCount, const QString& typed,
                                   quint64 window, const std::optional<QString>& windowClass)
{
    auto expansion = std::make_shared<Expansion>();
    expansion->count = characterCount;
    expansion->typed = typed;
    expansion->expandedText = record.expandedText;
    expansion->isRichText = record.isRichText;
    expansion->rtfData = record.rtfData;
    expansion->window = window;
    expansion->paste = PasteAction::forWindowClass(windowClass);
    qCDebug(lcPipeline) << "match in" << windowClass.value_or(QStringLiteral("(no class)")) << "window" << Qt::hex << window
                        << (expansion->paste.isTerminal ? "a terminal" : "");
    // Due 50 ms after the match, however long the pasteboard takes to answer now.
    m_deps.scheduler.after(kEraseDelay, this, [this, expansion] { eraseAbbreviation(expansion); });
    // The main thread has nothing else to do until the erase: what the paste will need is made
    // ready now. The text the clipboard macro sees is among the items saved, so the application
    // that owns them is asked once.
    expansion->savedAtChange = m_deps.pasteboard.changeCount();
    if (expansion->savedAtChange) {
        expansion->savedItems = m_deps.pasteboard.items();
        expansion->clipboard = plainTextOf(expansion->savedItems);
    } else {
        expansion->clipboard = m_deps.pasteboard.plainText();
    }
    m_deps.pasteboard.prepareToWrite();
    if (Pasteboard* primary = expansion->paste.readsPrimary ? m_deps.primarySelection : nullptr) {
        expansion->primarySavedAtChange = primary->changeCount();
        if (expansion->primarySavedAtChange)
            expansion->savedPrimary = primary->items();
        primary->prepareToWrite();
    }
}

TextExpansionService::SavedSelections TextExpansionService::takeSelections(const Expansion& expansion)
{
    SavedSelections saved{{&m_deps.pasteboard, itemsNow(m_deps.pasteboard, expansion.savedItems, expansion.savedAtChange)}};
    if (Pasteboard* primary = expansion.paste.readsPrimary ? m_deps.primarySelection : nullptr)
        saved.push_back({primary, itemsNow(*primary, expansion.savedPrimary, expansion.primarySavedAtChange)});
    for (const SavedSelection& selection : saved)
        selection.board->clear();
    return saved;
}

void TextExpansionService::eraseAbbreviation(std::shared_ptr<Expansion> expansion)
{
    // A second match typed within the erase delay would otherwise save the first expansion's text
    // as the user's clipboard, and the user's own clipboard would never come back.
    if (m_expanding.load())
        return;
    m_expanding.store(true);
    m_deps.tap.setEnabled(false);
    // Due 60 ms after this step began at the earliest. A long abbreviation's presses go out one
    // gap after another for longer than that, and whatever takes the focus before the last of them
    // (the fill-in form) would get the rest: the next step waits until they have all gone.
    m_deps.keyPoster.post(erasePresses(expansion->typed, expansion->count, expansion->paste));
    // Whether an application takes the pasteboard back at once is watched for a moment after each
    // write. A body that needs no form or reply goes on the pasteboard that moment before the paste
    // is due, so that the watch runs while the erase does, not before the paste key.
    const std::chrono::milliseconds watch = retakeWatchFor(*expansion);
    if (watch > 0ms && pastesAtOnce(*expansion))
        m_deps.scheduler.after(kFillInDelay - watch, this, [this, expansion, watch] { writeAhead(expansion, watch); });
    m_deps.scheduler.after(kFillInDelay, this, [this, expansion] {
        afterOurPresses([this, expansion] { collectFillIns(expansion); });
    });
}

std::chrono::milliseconds TextExpansionService::retakeWatchFor(const Expansion& expansion) const
{
    std::chrono::milliseconds watch = std::min(m_deps.pasteboard.retakeWatch(), kFillInDelay);
    if (Pasteboard* primary = expansion.paste.readsPrimary ? m_deps.primarySelection : nullptr)
        watch = std::max(watch, std::min(primary->retakeWatch(), kFillInDelay));
    return watch;
}

bool TextExpansionService::pastesAtOnce(Expansion& expansion) const
{
    return MacroProcessor::extractFillInFields(expansion.expandedText).isEmpty() && !aiBody(expansion);
}

void TextExpansionService::writeAhead(std::shared_ptr<Expansion> expansion, std::chrono::milliseconds watch)
{
    if (expansion->pasting)
        return;
    // A long abbreviation's erase ends after the 60 ms: the paste waits for it, and so does this.
    const std::chrono::milliseconds busy = m_deps.keyPoster.busyFor();
    if (busy > watch) {
        m_deps.scheduler.after(busy - watch, this, [this, expansion, watch] { writeAhead(expansion, watch); });
        return;
    }
    expansion->writtenAhead = writeBody(*expansion);
}

bool TextExpansionService::keptSinceWrite(const SavedSelections& saved)
{
    return std::all_of(saved.begin(), saved.end(), [](const SavedSelection& selection) { return selection.board->keptSinceWrite(); });
}

void TextExpansionService::afterOurPresses(std::function<void()> then)
{
    const std::chrono::milliseconds busy = m_deps.keyPoster.busyFor();
    if (busy > 0ms) {
        // Reckoned again once due: a word processor waited for press by press runs behind.
        m_deps.scheduler.after(busy, this, [this, then = std::move(then)]() mutable { afterOurPresses(std::move(then)); });
        return;
    }
    m_deps.keyPoster.waitUntilPosted();
    then();
}

void TextExpansionService::collectFillIns(std::shared_ptr<Expansion> expansion)
{
    FillInFields fields = MacroProcessor::extractFillInFields(expansion->expandedText);
    if (const std::optional<QString> body = aiBody(*expansion)) {
        // The AI path resolves the prompt with the form's values too, so its fields are asked for
        // as well (the body's scan ends a macro at its first "}", which hides them), in the order
        // they stand in the body.
        if (const auto range = MacroProcessor::findAIMacroRange(*body)) {
            FillInFields ordered;
            appendNew(ordered, MacroProcessor::extractFillInFields(body->left(range->location)));
            appendNew(ordered, MacroProcessor::extractFillInFields(MacroProcessor::extractAIPrompt(*body).value_or(QString())));
            appendNew(ordered, MacroProcessor::extractFillInFields(body->mid(range->end())));
            appendNew(ordered, fields);
            fields = ordered;
        }
    }
    if (fields.isEmpty()) {
        insertExpansion(expansion);
        return;
    }
    m_deps.tap.setEnabled(true);
    if (!m_fillIn) {
        releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
        m_expanding.store(false);
        return;
    }
    QPointer<TextExpansionService> self(this);
    expansion->formFields = fields;
    // What was typed on since the abbreviation reached no application: a fast typist types the
    // form's value, and the Return that submits it, before the form is up. The keyboards stay held
    // until the form has them, and those keys go into it then.
    m_fillIn->show(
        fields,
        [self, expansion](const FillInPresenter::Values& values) {
            if (!self)
                return;
            self->m_deps.tap.setEnabled(false);
            expansion->fillValues = values;
            // The form still has the focus now; the paste waits until it has closed and the
            // target window has the focus again.
            self->m_deps.scheduler.after(0ms, self, [self, expansion] {
                self->refreshAppActive(); // the form has closed by now
                self->refocus(expansion, kRefocusAttempts,
                              [self](std::shared_ptr<Expansion> e) { self->insertExpansion(std::move(e)); });
            });
        },
        [self, expansion] {
            if (!self)
                return;
            self->m_expanding.store(false);
            self->m_deps.scheduler.after(0ms, self, [self, expansion] {
                self->refreshAppActive();
                // The keys set aside belong where they were typed: they wait (a while) for the
                // window manager to give that window the focus back, which nothing here asks for.
                self->refocus(expansion, kRefocusAttempts - 1, [self](std::shared_ptr<Expansion>) {
                    self->releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
                });
            });
        });
    handTypedAheadKeysToTheForm(m_fillIn->window(), kFormKeyboardChecks);
}

void TextExpansionService::handTypedAheadKeysToTheForm(quint64 form, int checksLeft)
{
    // A form done with meanwhile leaves the keys held to its callbacks: after the body, or in the
    // target when cancelled.
    if (form == 0 || !m_fillIn || m_fillIn->window() != form)
        return;
    if (m_deps.windows.focusedWindow() == form) {
        m_deps.tap.releaseHeldKeys();
        return;
    }
    if (checksLeft <= 0) {
        qCDebug(lcPipeline) << "the fill-in form never got the keyboard; what was typed ahead of it follows the body";
        m_deps.tap.setHeldKeysAside();
        return;
    }
    m_deps.scheduler.after(kRefocusInterval, this, [this, form, checksLeft] { handTypedAheadKeysToTheForm(form, checksLeft - 1); });
}

void TextExpansionService::refocus(std::shared_ptr<Expansion> expansion, int attemptsLeft,
                                   std::function<void(std::shared_ptr<Expansion>)> then)
{
    if (expansion->window == 0 || m_deps.windows.activeWindow() == expansion->window || attemptsLeft <= 0) {
        then(std::move(expansion));
        return;
    }
    if (attemptsLeft == kRefocusAttempts)
        m_deps.windows.activate(expansion->window);
    m_deps.scheduler.after(kRefocusInterval, this, [this, expansion, attemptsLeft, then = std::move(then)] {
        refocus(expansion, attemptsLeft - 1, then);
    });
}

void TextExpansionService::insertExpansion(std::shared_ptr<Expansion> expansion)
{
    if (const std::optional<QString> body = aiBody(*expansion)) {
        insertAIExpansion(std::move(expansion), *body);
        return;
    }
    pasteExpansion(expansion);
}

void TextExpansionService::pasteExpansion(std::shared_ptr<Expansion> expansion)
{
    expansion->pasting = true;
    std::optional<WrittenBody> ahead = std::exchange(expansion->writtenAhead, std::nullopt);
    WrittenBody body = ahead ? std::move(*ahead) : writeBody(*expansion);
    pasteWhileHeld(*expansion, std::move(body), [this, expansion] { return writeBody(*expansion); });
}

void TextExpansionService::pasteWhileHeld(const Expansion& expansion, WrittenBody body,
                                          const std::function<WrittenBody()>& writeAgain)
{
    // Another application may take the pasteboard at any moment up to the paste key: by a copy of
    // the user's, which the next write saves as theirs, or because it takes every write back,
    // which the watch after that write tells.
    for (int writes = 1; body.taken; ++writes) {
        const bool kept = keptSinceWrite(body.saved);
        if (kept && pasteKeyWhileHeld(expansion, body.saved)) {
            finishPaste(std::move(body.saved), body.textAfterCaret, expansion);
            return;
        }
        if (writes == kBodyWrites)
            break;
        qCDebug(lcPipeline) << (kept ? "the clipboard changed hands right before the paste key; writing the body again"
                                     : "the clipboard changed hands after the body went on it; writing it again");
        body = writeAgain();
    }
    typeTheAbbreviationBack(expansion, std::move(body.saved));
}

bool TextExpansionService::pasteKeyWhileHeld(const Expansion& expansion, const SavedSelections& saved)
{
    const PasteAction& action = expansion.paste;
    qCDebug(lcPipeline) << "paste key" << action.shortcut.keyCode << "flags" << Qt::hex << action.shortcut.flags;
    // Asked once more when the key is ready to go: looking up how to press it takes round trips,
    // long ones on a busy machine, and a copy made meanwhile would be what the target pastes.
    return m_deps.keyPoster.postIf({action.shortcut}, [&saved] { return keptSinceWrite(saved); });
}

TextExpansionService::WrittenBody TextExpansionService::writeBody(Expansion& expansion)
{
    WrittenBody written{takeSelections(expansion), QString(), true};
    const SavedSelections& saved = written.saved;
    bool& taken = written.taken;

    const auto lookup = [this](const QString& name) { return lookupSnippetText(name); };
    const std::optional<AttributedText>& rich = expansion.rich();
    if (rich) {
        const MacroProcessor::RichResult result =
            MacroProcessor::processRich(*rich, expansion.clipboard, expansion.fillValues, lookup, m_deps.macros);
        const QString plain = result.text.string();
        const QByteArray rtf = RtfWriter::write(result.text);
        if (!rtf.isEmpty()) {
            PasteboardItem item{{{QStringLiteral("text/rtf"), rtf}, {QStringLiteral("text/plain"), plain.toUtf8()}}};
            // Most rich targets on this desktop (Qt's text widgets, the browsers) read HTML and
            // never RTF.
            if (const QByteArray html = HtmlWriter::write(result.text); !html.isEmpty())
                item.representations.emplace_back(QStringLiteral("text/html"), html);
            for (const SavedSelection& selection : saved)
                taken = selection.board->writeItems({item}) && taken;
        } else {
            for (const SavedSelection& selection : saved)
                taken = selection.board->setPlainText(plain) && taken;
        }
        // The rich offset counts UTF-16 code units.
        written.textAfterCaret = plain.right(std::clamp<qsizetype>(result.cursorOffset, 0, plain.size()));
    } else {
        const MacroProcessor::Result result =
            MacroProcessor::process(expansion.expandedText, expansion.clipboard, expansion.fillValues, lookup, m_deps.macros);
        for (const SavedSelection& selection : saved)
            taken = selection.board->setPlainText(result.text) && taken;
        // The plain offset counts user-perceived characters.
        written.textAfterCaret = TextHelpers::graphemeSuffix(result.text, result.cursorOffset);
    }
    countTheTargetsFetchesOnly(saved, expansion.window);
    return written;
}

void TextExpansionService::countTheTargetsFetchesOnly(const SavedSelections& saved, quint64 window)
{
    // What waits for the target's fetch (the caret, the keys typed on, the restore) must not take
    // another application's read of the body for it, from the write on: a clipboard manager reads
    // the body at once, before the paste key.
    for (const SavedSelection& selection : saved)
        selection.board->countFetchesBy(window);
}

void TextExpansionService::insertAIExpansion(std::shared_ptr<Expansion> expansion, const QString& body)
{
    const std::optional<MacroProcessor::Range> range = MacroProcessor::findAIMacroRange(body);
    if (!range) {
        // {ai} without a colon, or braces that never balance: the macro is pasted as written.
        pasteExpansion(expansion);
        return;
    }
    const auto lookup = [this](const QString& name) { return lookupSnippetText(name); };
    const auto resolve = [&](const QString& text) {
        return MacroProcessor::process(text, expansion->clipboard, expansion->fillValues, lookup, m_deps.macros);
    };
    const QString placeholder = makeAIPlaceholder();
    const QString beforeText = body.left(range->location);
    const QString afterText = body.mid(range->end());
    const MacroProcessor::Result before = resolve(beforeText);
    const MacroProcessor::Result after = resolve(afterText);
    const QString joined = before.text + placeholder + after.text;
    const QString prompt = resolve(trimmedPrompt(MacroProcessor::extractAIPrompt(body).value_or(QString()))).text;
    // Where a {cursor} puts the caret once the reply is in: after the macro it is measured in
    // what follows; before it, the reply and what follows count as well. The last one wins, as
    // in a body without an AI macro.
    const bool caretAfter = hasCursorMacro(afterText);
    const bool caretBefore = !caretAfter && hasCursorMacro(beforeText);
    const QString afterCaretInBefore = TextHelpers::graphemeSuffix(before.text, before.cursorOffset);
    const QString afterCaretInAfter = TextHelpers::graphemeSuffix(after.text, after.cursorOffset);

    if (m_indicator)
        m_indicator->show();
    m_awaitingAI = true;
    // The provider may take long: keys typed on since the match, and while it answers, reach the
    // target as they are typed, unwatched. The tap stays off and the expansion under way until
    // the restore.
    releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
    m_deps.ai.generate(prompt, this, [=, this](const AIResult<QString>& result) {
        m_awaitingAI = false;
        if (m_indicator)
            m_indicator->hide();
        const QString reply = result.ok() ? result.value()
                                          : QStringLiteral("[AI error: ") + result.failure().description() + QLatin1Char(']');
        QString text = joined;
        text.replace(placeholder, reply);
        expansion->aiText = text;
        expansion->aiTextAfterCaret = caretAfter    ? afterCaretInAfter
                                      : caretBefore ? afterCaretInBefore + reply + after.text
                                                    : QString();
        m_deps.tap.setEnabled(false);
        aiReplyArrived(expansion);
    });
}

void TextExpansionService::aiReplyArrived(std::shared_ptr<Expansion> expansion)
{
    // The reply belongs where the abbreviation was typed, however long the user worked elsewhere
    // meanwhile: that window gets the focus back first, and a window that is gone gets nothing.
    const quint64 window = expansion->window;
    if (window != 0 && m_deps.windows.activeWindow() != window && !m_deps.windows.exists(window)) {
        endWithoutPaste();
        return;
    }
    refocus(std::move(expansion), kRefocusAttempts, [this](std::shared_ptr<Expansion> e) {
        if (e->window != 0 && m_deps.windows.activeWindow() != e->window && !m_deps.windows.exists(e->window)) {
            endWithoutPaste();
            return;
        }
        pastePlainText(*e, e->aiText, e->aiTextAfterCaret);
    });
}

void TextExpansionService::pastePlainText(const Expansion& expansion, const QString& text, const QString& textAfterCaret)
{
    const auto write = [this, &expansion, &text, &textAfterCaret] {
        WrittenBody body{takeSelections(expansion), textAfterCaret, true};
        for (const SavedSelection& selection : body.saved)
            body.taken = selection.board->setPlainText(text) && body.taken;
        countTheTargetsFetchesOnly(body.saved, expansion.window);
        return body;
    };
    pasteWhileHeld(expansion, write(), write);
}

void TextExpansionService::typeTheAbbreviationBack(const Expansion& expansion, SavedSelections saved)
{
    // The paste key would paste what another application holds (another text, a password) in the
    // body's place: nothing is pasted, and the target gets back what the erase took.
    qCWarning(lcPipeline) << "another application kept the clipboard, so nothing is pasted and the abbreviation is typed back";
    for (const SavedSelection& selection : saved) {
        if (!selection.board->ownsContents())
            continue;
        selection.board->clear();
        if (!selection.items.empty() && !selection.board->writeItems(selection.items))
            qCWarning(lcPipeline) << "the clipboard could not be given back either";
    }
    if (expansion.typed.isEmpty())
        qCWarning(lcPipeline) << "the abbreviation as typed is unknown; it cannot be typed back";
    // What the user typed into the form is theirs: it follows the abbreviation, a space before
    // each value, on one line (a line break typed into a terminal would run the line).
    QString back = expansion.typed;
    bool values = false;
    for (const FillInField& field : expansion.formFields) {
        QString value = expansion.fillValues.value(field.id);
        for (QChar& c : value) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                c = QLatin1Char(' ');
        }
        if (value.isEmpty())
            continue;
        if (!back.isEmpty())
            back += QLatin1Char(' ');
        back += value;
        values = true;
    }
    if (values)
        qCWarning(lcPipeline) << "what was typed into the form is typed back after the abbreviation";
    if (!back.isEmpty())
        m_deps.keyPoster.postText(back);
    afterOurPresses([this] {
        m_deps.tap.setEnabled(true);
        releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
        // The tap may read the abbreviation typed back a while after it went out; it must not
        // match again then. Until the time a paste would have been restored, it cannot.
        m_deps.scheduler.after(kRestoreDelay, this, [this] { m_expanding.store(false); });
    });
}

void TextExpansionService::endWithoutPaste()
{
    // The clipboard was never touched, so the user's is still in place.
    m_deps.tap.setEnabled(true);
    releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
    m_expanding.store(false);
}

void TextExpansionService::releaseHeldKeysAfterOurs(void (KeyboardTap::*release)())
{
    // Each wait is reckoned when it is asked for, and a later reckoning can be the shorter: a
    // release that overtook the one before it would undo it (the full release first, and the
    // watch for shortcuts the partial one begins after it, left to nobody).
    m_waitingReleases.push_back(release);
    if (m_waitingReleases.size() > 1)
        return;
    const std::chrono::milliseconds busy = m_deps.keyPoster.busyFor();
    if (busy <= 0ms) {
        runWaitingReleases();
        return;
    }
    m_deps.scheduler.after(busy, this, [this] {
        m_deps.keyPoster.waitUntilPosted();
        runWaitingReleases();
    });
}

void TextExpansionService::runWaitingReleases()
{
    for (const auto release : std::exchange(m_waitingReleases, {}))
        (m_deps.tap.*release)();
}

void TextExpansionService::finishPaste(SavedSelections saved, const QString& textAfterCaret, const Expansion& expansion)
{
    const PasteAction& action = expansion.paste;
    m_deps.tap.setEnabled(true);
    auto after = std::make_shared<AfterPaste>();
    after->textAfterCaret = textAfterCaret;
    after->caretByKeys = action.isTerminal;
    after->caretByCodePoints = action.movesByCodePoint;
    after->window = expansion.window;
    after->fetchesPerPaste = action.fetchesPerPaste;
    for (const SavedSelection& selection : saved)
        after->boards.push_back(selection.board);
    auto savedItems = std::make_shared<const SavedSelections>(std::move(saved));
    m_deps.scheduler.after(kRestoreDelay, this, [this, savedItems, after] { restorePasteboard(savedItems, after, kFetchChecks); });
    if (!textAfterCaret.isEmpty()) {
        m_deps.scheduler.after(kCaretDelay, this, [this, after] {
            after->caretDue = true;
            continueAfterPaste(after);
        });
    }
    watchPasteFetch(after);
    if (m_onExpansion)
        m_onExpansion();
}

void TextExpansionService::watchPasteFetch(std::shared_ptr<AfterPaste> after)
{
    // A target that pastes asynchronously would otherwise take the keys, or the caret move, before
    // the body; a busy one may ask for it seconds after the paste key. Once another owner has the
    // clipboard, nothing more of ours will be fetched.
    if (after->done)
        return;
    const auto& boards = after->boards;
    after->pasteDelivered = std::any_of(boards.begin(), boards.end(), [](Pasteboard* b) { return b->contentsDelivered(); });
    if (!after->pasteDelivered && std::none_of(boards.begin(), boards.end(), [](Pasteboard* b) { return b->ownsContents(); })) {
        after->pasteDelivered = true;
        // Nothing can stop another application from copying between the paste key and the
        // target's request for the body.
        if (std::any_of(boards.begin(), boards.end(), [](Pasteboard* b) { return b->takenBeforeFetch(); }))
            qCWarning(lcPipeline) << "another application took the clipboard after the paste key, before the target asked for"
                                     " the body: what the target pasted, if anything, came from that application";
    }
    if (after->pasteDelivered) {
        continueAfterPaste(after);
        return;
    }
    m_deps.scheduler.after(kHeldKeysCheckInterval, this, [this, after] { watchPasteFetch(after); });
}

void TextExpansionService::continueAfterPaste(const std::shared_ptr<AfterPaste>& after)
{
    if (after->done || !after->pasteDelivered)
        return;
    if (!after->textAfterCaret.isEmpty()) {
        if (!after->caretDue)
            return;
        moveCursorBack(after->textAfterCaret, after->caretByKeys, after->caretByCodePoints);
    }
    // Keys typed on belong after the body, at the caret's place; a paste or other shortcut among
    // them waits for the restore, so that it acts on the user's own clipboard.
    after->done = true;
    releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeysBeforeShortcut);
}

void TextExpansionService::moveCursorBack(const QString& textAfterCaret, bool byKeys, bool byCodePoints)
{
    // The accessibility layer counts code points; a Left press moves over one user-perceived
    // character, where the application knows them.
    if (!byKeys && m_deps.caret.moveCaretBack(TextHelpers::codePointCount(textAfterCaret)))
        return;
    const qsizetype presses = byCodePoints ? TextHelpers::codePointCount(textAfterCaret) : TextHelpers::graphemeCount(textAfterCaret);
    m_deps.keyPoster.post(repeated({KeyCode::LeftArrow, 0}, presses));
}

void TextExpansionService::restorePasteboard(std::shared_ptr<const SavedSelections> saved,
                                             std::shared_ptr<AfterPaste> after, int checksLeft)
{
    // The user copied something meanwhile: that copy stays, and nothing of ours is left to wait for.
    std::vector<const SavedSelection*> ours;
    for (const SavedSelection& selection : *saved) {
        if (selection.board->ownsContents())
            ours.push_back(&selection);
    }
    // Nothing more of the body will be fetched: what waited for it goes on now, after our answer
    // to a fetch the watch has not looked at yet.
    const auto stopWaitingForTheFetch = [&] {
        if (after->done)
            return;
        for (Pasteboard* board : after->boards)
            board->contentsDelivered();
        after->pasteDelivered = true;
        continueAfterPaste(after);
    };
    if (ours.empty()) {
        stopWaitingForTheFetch();
        releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
        m_expanding.store(false);
        return;
    }
    // The target reads one of them, whichever its paste key takes, as often as it reads one paste.
    int fetches = 0;
    for (const SavedSelection& selection : *saved)
        fetches = std::max(fetches, selection.board->fetchesSinceWrite());
    const bool fetched = fetches >= after->fetchesPerPaste;
    if (checksLeft > 0 && !fetched) {
        m_deps.scheduler.after(kFetchCheckInterval, this,
                               [this, saved, after, checksLeft] { restorePasteboard(saved, after, checksLeft - 1); });
        return;
    }
    if (fetched)
        qCDebug(lcPipeline) << "restoring the clipboard; the paste was fetched";
    else
        qCDebug(lcPipeline) << "restoring the clipboard; the target fetched the paste" << fetches << "times of"
                            << after->fetchesPerPaste;
    stopWaitingForTheFetch();
    std::vector<Pasteboard*> restored;
    for (const SavedSelection* selection : ours) {
        selection->board->clear();
        if (selection->items.empty())
            continue;
        if (selection->board->writeItems(selection->items))
            restored.push_back(selection->board);
        else
            qCWarning(lcPipeline) << "another application took the clipboard before the user's contents were back";
    }
    if (restored.empty()) {
        releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
        m_expanding.store(false);
        return;
    }
    // The target has the news of the new owner before the ping: once it answers, it has either
    // asked for the formats already or chosen not to. One that takes no ping (a toolkit that knows
    // nothing of the window manager's protocols) asks for them only when it pastes.
    const bool pinged = after->window != 0 && m_deps.tap.holdsKeys() && m_deps.ping.ping(after->window);
    releaseHeldShortcutOnceListed(std::move(restored), after->window, pinged, kRestoreListChecks);
}

void TextExpansionService::releaseHeldShortcutOnceListed(std::vector<Pasteboard*> restored, quint64 window, bool pinged,
                                                         int checksLeft)
{
    // The restore is a change of the clipboard's owner, and a terminal that enables its paste by
    // the formats on offer ignores a paste from that change until it has asked for them again.
    // The answer is looked at first: its request for them, if any, came before it.
    const bool answered = !pinged || m_deps.ping.answered();
    const bool listed = window == 0 || std::any_of(restored.begin(), restored.end(), [window](Pasteboard* board) {
                            return board->formatsListedBy(window);
                        });
    if (checksLeft > 0 && m_deps.tap.holdsKeys() && !listed && !answered) {
        m_deps.scheduler.after(kHeldKeysCheckInterval, this,
                               [this, restored = std::move(restored), window, pinged, checksLeft]() mutable {
                                   releaseHeldShortcutOnceListed(std::move(restored), window, pinged, checksLeft - 1);
                               });
        return;
    }
    if (m_deps.tap.holdsKeys())
        qCDebug(lcPipeline) << "the held keys go:"
                            << (listed ? "the target asked for the formats"
                                       : !pinged  ? "the target takes no ping"
                                       : answered ? "the target answered the ping without asking for the formats"
                                                  : "the target neither asked for the formats nor answered the ping");
    releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeysThroughShortcut);
    waitForTheUsersPaste(std::move(restored), kUsersPasteChecks);
}

void TextExpansionService::waitForTheUsersPaste(std::vector<Pasteboard*> restored, int checksLeft)
{
    // Nothing is held when no shortcut was: the keyboards are let go at once.
    const auto fetched = [&] { return std::any_of(restored.begin(), restored.end(), [](Pasteboard* b) { return b->contentsDelivered(); }); };
    if (checksLeft > 0 && m_deps.tap.holdsKeys() && !fetched()) {
        m_deps.scheduler.after(kHeldKeysCheckInterval, this, [this, restored = std::move(restored), checksLeft]() mutable {
            waitForTheUsersPaste(std::move(restored), checksLeft - 1);
        });
        return;
    }
    releaseHeldKeysAfterOurs(&KeyboardTap::releaseHeldKeys);
    m_expanding.store(false);
}

} // namespace quillmark
