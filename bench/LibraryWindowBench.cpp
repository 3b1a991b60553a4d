// What the user waits for in the library window, with 1,000, 10,000 and 100,000 snippets (bodies of
// 50 to 2,000 characters, 50 categories), the real editor pane in the detail column, driven by
// keys and clicks as the user gives them, each figure until the window has answered and painted:
//
// - a keystroke in the search field, words typed and erased again one after another, and the
//   first key of a search just after the library changed (goal: 50 ms at 100,000, a frame, 16 ms,
//   at 10,000);
// - moving the selection in the list with the arrow keys, and with Home and End, each building
//   the editor of the snippet selected (goal: 50 ms at 100,000, a frame at 10,000);
// - a keystroke in the editor's abbreviation field (goal: a frame);
// - Save, until the list shows the saved snippet in its new place (list_ms) and then until the
//   engine has taken the library again (the time; goal: 100 ms at 100,000, a frame at 10,000).
//
// And a body of one line without breaks (100 KiB and 900 KiB, within the store's 1 MB; minified
// JSON, and a hexadecimal blob with no place to wrap at), plain and rich: opening its snippet, a
// keystroke in the middle of it, pasting it into an empty body, and its preview (goal: the window
// answers within 100 ms each time); and selecting it in "Recently Deleted". Arguments: KiB,
// hexadecimal, rich.

#include "BenchWindow.h"

#include "Editor/EditorBody.h"
#include "Editor/FormattableTextView.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Editor/SnippetRichText.h"
#include "Library/SnippetListView.h"
#include "Library/TrashSelection.h"
#include "RichText/AttributedText.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <map>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

double residentMegabytes();
// The process's size with the window just opened, before its idle work.
double openedMegabytes = 0;

// One window at a time: the largest library takes a few hundred megabytes. Taken down before the
// application object is.
int current = -1;
std::unique_ptr<BenchWindow> window;

BenchWindow& windowFor(int count)
{
    if (current != count) {
        window.reset();
        const QString path = folder().path() + QStringLiteral("/library-%1.sqlite").arg(count);
        createWindowLibrary(path, count);
        window = std::make_unique<BenchWindow>(path);
        current = count;
        openedMegabytes = residentMegabytes();
        // What the window does in its first idle seconds (the search's lower-casing) is done
        // before anything is measured, as it is before a user gets to it.
        QTest::qWait(count / 20 + 1000);
    }
    return *window;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

QListView* listOf(BenchWindow& w)
{
    return w.view->snippetList()->listView();
}

SnippetEditorView* editorOf(BenchWindow& w)
{
    return qobject_cast<SnippetEditorView*>(w.view->editorWidget());
}

void selectRow(BenchWindow& w, int row)
{
    QListView* list = listOf(w);
    list->setCurrentIndex(list->model()->index(row, 0));
    w.settle();
}

// Words of the library typed letter by letter and erased again, one after another, as a user
// looks for one snippet after another.
void BM_SearchKeystroke(benchmark::State& state)
{
    BenchWindow& w = windowFor(int(state.range(0)));
    QLineEdit* search = w.view->searchField();
    search->setFocus();
    const QStringList words{QStringLiteral("meeting"), QStringLiteral("invoice"), QStringLiteral("delivery"),
                            QStringLiteral("schedule"), QStringLiteral("regards"), QStringLiteral("address")};
    qsizetype word = 0;
    qsizetype typed = 0;
    bool erasing = false;
    std::size_t shown = 0;
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!erasing)
            QTest::keyClick(search, words[word][typed++].toLatin1());
        else
            QTest::keyClick(search, Qt::Key_Backspace), --typed;
        w.settle();
        slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
        shown += w.vm().filteredSnippets().size();
        if (typed == words[word].size()) {
            erasing = true;
        } else if (typed == 0) {
            erasing = false;
            word = (word + 1) % words.size();
        }
    }
    search->clear();
    w.settle();
    state.counters["rows"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    // Most keys find their answer among what an earlier one found; this is the key that did not.
    state.counters["slowest_ms"] = slowest;
    // The whole program with the library, its window and what the search keeps.
    state.counters["rss_mb"] = residentMegabytes();
    state.counters["rss_opened_mb"] = openedMegabytes;
}

// The first key of a search just after the library changed, when no earlier search can narrow it:
// every title, abbreviation and body is looked through.
void BM_SearchFirstKey(benchmark::State& state)
{
    BenchWindow& w = windowFor(int(state.range(0)));
    QLineEdit* search = w.view->searchField();
    search->setFocus();
    SnippetEntity* changed = w.vm().allSnippets().back();
    int n = 0;
    const QString letters = QStringLiteral("mqzwdx");
    for (auto _ : state) {
        state.PauseTiming();
        search->clear();
        changed->setTitle(QStringLiteral("Changed %1").arg(++n));
        w.persistence.viewContext().processPendingChanges();
        w.settle();
        state.ResumeTiming();
        QTest::keyClick(search, letters[n % letters.size()].toLatin1());
        w.settle();
    }
    search->clear();
    w.settle();
}

// Moves the list's selection with `there` and `back` in turn, each move until its editor shows.
void moveTheSelection(benchmark::State& state, Qt::Key there, Qt::Key back)
{
    BenchWindow& w = windowFor(int(state.range(0)));
    selectRow(w, 5);
    QListView* list = listOf(w);
    list->setFocus();
    int n = 0;
    for (auto _ : state) {
        QTest::keyClick(list, ++n % 2 ? there : back);
        w.settle();
        if (!editorOf(w)) {
            state.SkipWithError("no editor shown");
            break;
        }
    }
}

void BM_SelectRowWithArrows(benchmark::State& state)
{
    moveTheSelection(state, Qt::Key_Down, Qt::Key_Up);
}

void BM_SelectRowWithHomeEnd(benchmark::State& state)
{
    moveTheSelection(state, Qt::Key_End, Qt::Key_Home);
}

void BM_AbbreviationKeystroke(benchmark::State& state)
{
    BenchWindow& w = windowFor(int(state.range(0)));
    selectRow(w, 5);
    QLineEdit* field = editorOf(w)->abbreviationField();
    field->setFocus();
    field->end(false);
    int n = 0;
    for (auto _ : state) {
        if (++n % 2)
            QTest::keyClick(field, 'q');
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        w.settle();
    }
    // Unedited again, so that the next selection asks nothing.
    editorOf(w)->loadFromSnippet();
    w.settle();
}

// Save after a key in the title (what the engine matches stays as it was) or, with a second
// argument of 1, in the abbreviation (the engine builds its index again).
void BM_Save(benchmark::State& state)
{
    BenchWindow& w = windowFor(int(state.range(0)));
    const bool abbreviation = state.range(1) != 0;
    // Far down the list, so that the save moves it to the top.
    selectRow(w, int(state.range(0)) / 2);
    int n = 0;
    double listSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The engine's index of the save before is in place, as it is for a user who saves again.
        w.indexBuilder.waitForDone();
        SnippetEditorView* editor = editorOf(w);
        QLineEdit* field = abbreviation ? editor->abbreviationField() : editor->titleField();
        // A letter typed, then taken back at the next save: the field changes every time and
        // never grows past what an abbreviation may hold.
        if (++n % 2)
            QTest::keyClick(field, 'x');
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        w.settle();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // The list shows the snippet at the top, painted; then the engine takes the library again.
        while (w.vm().filteredSnippets().front() != editor->snippet())
            QApplication::processEvents();
        w.view->snippetList()->listView()->viewport()->repaint();
        listSeconds += double(clock.nsecsElapsed()) / 1e9;
        w.settle();
        if (editor->isDirty()) {
            state.SkipWithError("the save did not go through");
            break;
        }
    }
    state.counters["list_ms"] = benchmark::Counter(listSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// --- One long line ------------------------------------------------------------------------------

struct LongLine {
    SnippetEntity* plain = nullptr;
    SnippetEntity* rich = nullptr;
    SnippetEntity* empty = nullptr;
    SnippetEntity* other = nullptr;
    QString body;
};

// One line of `bytes` characters: minified JSON (few places to wrap at), or a hexadecimal blob
// (none at all, so every line of the wrapped text breaks inside a word).
QString oneLine(qsizetype bytes, bool hex)
{
    QString text;
    if (hex) {
        quint32 seed = 1;
        while (text.size() < bytes) {
            seed = seed * 1664525u + 1013904223u;
            text += QLatin1Char("0123456789abcdef"[(seed >> 12) % 16]);
        }
        return text;
    }
    for (int n = 0; text.size() < bytes; ++n)
        text += QStringLiteral("{\"id\":%1,\"name\":\"item%1\",\"tags\":[\"alpha\",\"beta\"],\"ok\":true},").arg(n);
    text.truncate(bytes);
    return text;
}

// The bodies of `kib` KiB, JSON or hexadecimal, in the window of 1,000 snippets.
LongLine& longLine(int kib, bool hex)
{
    static std::map<std::pair<int, bool>, LongLine> made;
    auto found = made.find({kib, hex});
    if (found != made.end())
        return found->second;
    BenchWindow& w = windowFor(1'000);
    ViewContext& context = w.persistence.viewContext();
    LongLine line;
    line.body = oneLine(qsizetype(kib) * 1024, hex);
    const auto add = [&](const QString& title) {
        SnippetEntity* s = context.insertSnippet();
        s->setId(QUuid::createUuid());
        s->setTitle(title);
        s->setAbbreviation(QStringLiteral(";%1").arg(title.simplified().remove(QLatin1Char(' ')).toLower()));
        s->setExpandedText(QString());
        s->setCreatedAt(QDateTime::currentDateTimeUtc());
        s->setUpdatedAt(QDateTime::currentDateTimeUtc());
        return s;
    };
    const QString kind = hex ? QStringLiteral("hex") : QStringLiteral("JSON");
    line.plain = add(QStringLiteral("Long plain %1 %2").arg(kind).arg(kib));
    line.plain->setExpandedText(line.body);
    line.rich = add(QStringLiteral("Long rich %1 %2").arg(kind).arg(kib));
    SnippetRichText::setRichText(*line.rich, AttributedText(line.body), QDateTime::currentDateTimeUtc());
    line.rich->setIsRichText(true);
    line.empty = add(QStringLiteral("Empty %1 %2").arg(kind).arg(kib));
    line.other = add(QStringLiteral("Short %1 %2").arg(kind).arg(kib));
    line.other->setExpandedText(QStringLiteral("A short body."));
    w.persistence.save();
    w.settle();
    return made.emplace(std::pair(kib, hex), std::move(line)).first->second;
}

void show(BenchWindow& w, SnippetEntity* snippet)
{
    w.vm().requestListSelection({snippet});
    w.settle();
}

void BM_LongLineOpen(benchmark::State& state)
{
    LongLine& line = longLine(int(state.range(0)), state.range(1));
    BenchWindow& w = windowFor(1'000);
    SnippetEntity* target = state.range(2) ? line.rich : line.plain;
    for (auto _ : state) {
        state.PauseTiming();
        show(w, line.other);
        state.ResumeTiming();
        show(w, target);
    }
    if (editorOf(w)->snippet() != target || editorOf(w)->body()->plainText().size() != line.body.size())
        state.SkipWithError("the body was not shown whole");
}

void BM_LongLineKeystroke(benchmark::State& state)
{
    LongLine& line = longLine(int(state.range(0)), state.range(1));
    BenchWindow& w = windowFor(1'000);
    show(w, state.range(2) ? line.rich : line.plain);
    QWidget* text = state.range(2) ? static_cast<QWidget*>(editorOf(w)->richTextView()) : editorOf(w)->plainTextView();
    text->setFocus();
    // In the middle of the line, where every wrapped line after the caret moves.
    if (auto* plain = qobject_cast<PlainTextView*>(text)) {
        QTextCursor caret = plain->textCursor();
        caret.setPosition(int(line.body.size() / 2));
        plain->setTextCursor(caret);
    } else if (auto* rich = qobject_cast<FormattableTextView*>(text)) {
        QTextCursor caret = rich->textCursor();
        caret.setPosition(int(line.body.size() / 2));
        rich->setTextCursor(caret);
    }
    w.settle();
    int n = 0;
    for (auto _ : state) {
        QTest::keyClick(text, ++n % 2 ? 'a' : 'b');
        w.settle();
    }
    // Not kept: the next benchmark opens the stored body again.
    editorOf(w)->loadFromSnippet();
    show(w, line.other);
}

void BM_LongLinePreview(benchmark::State& state)
{
    LongLine& line = longLine(int(state.range(0)), state.range(1));
    BenchWindow& w = windowFor(1'000);
    show(w, line.plain);
    QToolButton* preview = editorOf(w)->body()->previewButton();
    for (auto _ : state) {
        QTest::mouseClick(preview, Qt::LeftButton);
        w.settle();
        state.PauseTiming();
        QTest::mouseClick(preview, Qt::LeftButton);
        w.settle();
        state.ResumeTiming();
    }
}

void BM_LongLinePaste(benchmark::State& state)
{
    LongLine& line = longLine(int(state.range(0)), state.range(1));
    BenchWindow& w = windowFor(1'000);
    QApplication::clipboard()->setText(line.body);
    const bool rich = state.range(2);
    double slowestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        show(w, line.other);
        show(w, line.empty);
        SnippetEditorView* editor = editorOf(w);
        if (rich)
            editor->setContentMode(ContentMode::rich);
        QWidget* text = rich ? static_cast<QWidget*>(editor->richTextView()) : editor->plainTextView();
        text->setFocus();
        w.settle();
        state.ResumeTiming();
        QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        w.settle();
        state.PauseTiming();
        // What was not laid out at once is laid out between events until the view comes to the
        // caret; each turn of the event loop then is a wait the user may meet.
        QScrollBar* scrollBar = static_cast<QAbstractScrollArea*>(text)->verticalScrollBar();
        QElapsedTimer waited;
        waited.start();
        while (scrollBar->value() == 0 && waited.elapsed() < 60'000) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents();
            slowestTurn = std::max(slowestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        const qsizetype pasted = rich ? editor->richText().length() : editor->plainText().size();
        // Timing cannot resume after an error: the loop ends with it.
        if (scrollBar->value() == 0 || pasted != line.body.size()) {
            state.SkipWithError(scrollBar->value() == 0 ? "the caret was not brought into view" : "the paste did not arrive whole");
            break;
        }
        editor->loadFromSnippet();
        state.ResumeTiming();
    }
    state.counters["slowest_turn_after_ms"] = slowestTurn;
}

// Selecting the snippet with the long body in "Recently Deleted", from another trashed one.
void BM_LongLineInRecentlyDeleted(benchmark::State& state)
{
    LongLine& line = longLine(int(state.range(0)), state.range(1));
    BenchWindow& w = windowFor(1'000);
    if (!line.plain->trashedAt()) {
        w.persistence.trashSnippets({line.plain, line.other});
        w.settle();
    }
    w.vm().showRecentlyDeleted();
    w.settle();
    for (auto _ : state) {
        state.PauseTiming();
        w.vm().setTrashSelection({TrashSelection::snippet(line.other->objectID())});
        w.settle();
        state.ResumeTiming();
        w.vm().setTrashSelection({TrashSelection::snippet(line.plain->objectID())});
        w.settle();
    }
    w.vm().setTrashSelection({});
    line.plain->setTrashedAt(std::nullopt);
    line.other->setTrashedAt(std::nullopt);
    w.persistence.save();
    w.vm().selectAllSnippets();
    w.settle();
}

void registerAll()
{
    for (int count : {1'000, 10'000, 100'000}) {
        for (auto* bench : {benchmark::RegisterBenchmark("BM_SearchKeystroke", BM_SearchKeystroke),
                            benchmark::RegisterBenchmark("BM_SearchFirstKey", BM_SearchFirstKey),
                            benchmark::RegisterBenchmark("BM_SelectRowWithArrows", BM_SelectRowWithArrows),
                            benchmark::RegisterBenchmark("BM_SelectRowWithHomeEnd", BM_SelectRowWithHomeEnd),
                            benchmark::RegisterBenchmark("BM_AbbreviationKeystroke", BM_AbbreviationKeystroke)})
            bench->Arg(count)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("BM_Save", BM_Save)->Args({count, 0})->Args({count, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (int hex : {0, 1}) {
        for (int kib : {100, 900}) {
            for (int rich : {0, 1}) {
                for (auto* bench : {benchmark::RegisterBenchmark("BM_LongLineOpen", BM_LongLineOpen),
                                    benchmark::RegisterBenchmark("BM_LongLineKeystroke", BM_LongLineKeystroke),
                                    benchmark::RegisterBenchmark("BM_LongLinePaste", BM_LongLinePaste)})
                    bench->Args({kib, hex, rich})->Unit(benchmark::kMillisecond)->UseRealTime();
            }
            for (auto* bench : {benchmark::RegisterBenchmark("BM_LongLinePreview", BM_LongLinePreview),
                                benchmark::RegisterBenchmark("BM_LongLineInRecentlyDeleted", BM_LongLineInRecentlyDeleted)})
                bench->Args({kib, hex})->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform says so for every window that is shown; nothing of ours.
    static QtMessageHandler standard = nullptr;
    standard = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1String("propagateSizeHints")))
            return;
        if (standard)
            standard(type, context, message);
        else
            fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    QApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", (folder().path() + QStringLiteral("/config")).toLocal8Bit());
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    return 0;
}
