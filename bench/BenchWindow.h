#pragma once

// The library window as the application builds it (the real editor pane in its detail column),
// over a store of its own with a library of a given size, for the benchmarks of what the user
// waits for in it. Widgets need a QApplication: scripts/bench runs the programs offscreen.

#include "BenchEngine.h"

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "App/EditorViews.h"
#include "App/PersistentSnippetStore.h"
#include "App/SnippetRecords.h"
#include "Expansion/SnippetIndex.h"
#include "Foundation/Clock.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Platform/fake/FakeSecretStore.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"
#include "support/RecordingMirror.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace quillmark::bench {

// Words for titles and bodies; bodies of 50 to 2,000 characters, as a library that grew over years.
inline QString libraryText(quint32& seed, int length)
{
    static const QStringList words = QStringLiteral(
        "the of and to in is you that it he was for on are as with his they at be this have from or one had by word but "
        "not what all were we when your can said there use an each which she do how their if will up other about out many "
        "then them these so some her would make like him into time has look two more write go see number no way could "
        "people my than first water been call who oil its now find long down day did get come made may part regards "
        "invoice meeting address thanks schedule report monday delivery")
                                         .split(QLatin1Char(' '));
    QString text;
    bool sentenceStart = true;
    while (text.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        QString word = words[int((seed >> 8) % quint32(words.size()))];
        // Sentences begin with a capital, so that the search has text to lower-case.
        if (sentenceStart)
            word[0] = word[0].toUpper();
        text += word;
        sentenceStart = (seed >> 4) % 11 == 0;
        text += sentenceStart ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    text.truncate(length);
    return text;
}

// `count` live snippets in 50 categories, no two edited at the same moment and in no order of
// their creation, each with a title, an abbreviation and a body; saved.
inline void createWindowLibrary(const QString& path, int count)
{
    ViewContext context{SystemClock::shared()};
    static const DataModel model = *DataModel::load(DataModel::defaultResourcePath());
    if (!context.open(path, model))
        qFatal("cannot create the benchmark store");
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < 50; ++i) {
        CategoryEntity* c = context.insertCategory();
        c->setId(QUuid::createUuid());
        c->setName(QStringLiteral("Category %1").arg(i));
        c->setColorHex(QStringLiteral("#4A90D9"));
        c->setSortOrder(i + 1);
        categories.push_back(c);
    }
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    quint32 seed = 7;
    for (int i = 0; i < count; ++i) {
        SnippetEntity* s = context.insertSnippet();
        s->setId(QUuid::createUuid());
        s->setAbbreviation(QStringLiteral(";%1%2").arg(libraryText(seed, 3).trimmed()).arg(i));
        s->setTitle(QStringLiteral("Snippet %1 %2").arg(i).arg(libraryText(seed, 20).simplified()));
        seed = seed * 1664525u + 1013904223u;
        s->setExpandedText(libraryText(seed, 50 + int((seed >> 9) % 1951)));
        s->setCreatedAt(start.addSecs(qint64(i) * 60));
        s->setUpdatedAt(start.addSecs(qint64((i * 7919LL) % count) * 60 + 30));
        s->setCategory(categories[std::size_t(i % 50)]);
    }
    if (context.save())
        qFatal("cannot save the benchmark store");
}

// The library window over the store at `path`, shown at the main window's default size, with the
// engine's side of a save (its records rebuilt from the store) as the application has it.
struct BenchWindow {
    explicit BenchWindow(const QString& path)
        : defaults(QFileInfo(path).absolutePath() + QStringLiteral("/") + QFileInfo(path).baseName() + QStringLiteral(".json")),
          preferences(defaults, mirror),
          ai(AIService::Dependencies{.preferences = preferences, .secrets = secrets, .network = network}),
          persistence(PersistenceController::Dependencies{
              .storePath = path,
              .clock = SystemClock::shared(),
              .defaults = defaults,
              .scheduler = Scheduler::main(),
              .launcher = launcher,
              .writeLogLine = [](const QString&) {},
          }),
          store(persistence)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ContentView(&window, ContentView::Dependencies{
                                            .persistence = persistence,
                                            .notifications = center,
                                            .clock = SystemClock::shared(),
                                            .preferences = preferences,
                                            .scheduler = Scheduler::main(),
                                            .editorViews = makeEditorViews(persistence, SystemClock::shared(), ai, {}),
                                        });
        layout->addWidget(view);
        // After each save the engine takes the library again, one turn later, as the application's
        // delegate has it: its records, and the index it matches typing against, built on a thread
        // of its own as the application's is.
        indexBuilder.setMaxThreadCount(1);
        QObject::connect(&store, &SnippetStore::viewContextDidSave, &window, [this] {
            Scheduler::main().after(std::chrono::milliseconds(0), &window, [this] {
                engine.service.updateSnippets(makeSnippetRecords(store.fetchActiveSnippets()));
            });
        }, Qt::QueuedConnection);
        window.resize(960, 620);
        window.show();
        settle();
    }

    ContentViewModel& vm() { return view->viewModel(); }

    // Until nothing is left to do for what happened, and the window painted.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        window.repaint();
    }

    UserDefaults defaults;
    test::RecordingMirror mirror;
    Preferences preferences;
    FakeProcessLauncher launcher;
    FakeSecretStore secrets;
    NoNetwork network;
    AIService ai;
    NotificationCenter center;
    PersistenceController persistence;
    PersistentSnippetStore store;
    QThreadPool indexBuilder;
    BenchEngine engine{[this](std::function<void()> build) { indexBuilder.start(std::move(build)); }};
    QWidget window;
    ContentView* view = nullptr;
};

} // namespace quillmark::bench
