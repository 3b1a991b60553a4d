#pragma once

// A heavy user's library for the store benchmarks: 10,000 snippets in 50 categories, and the
// start of a benchmark program whose files all live in one temporary folder.

#include "BenchMain.h"

#include "Foundation/Clock.h"
#include "Store/DataModel.h"
#include "Store/ViewContext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace quillmark::bench {

constexpr int librarySnippetCount = 10'000;
constexpr int libraryCategoryCount = 50;

inline const DataModel& model()
{
    static const DataModel m = *DataModel::load(DataModel::defaultResourcePath());
    return m;
}

// What sets one benchmark's library apart from the plain one; the plain one is what sync sees.
struct LibraryShape {
    // Creation dates out of order, so that a sort by them has work to do.
    bool shuffledDates = false;
    bool tenthTrashed = false;
};

inline std::vector<CategoryEntity*> insertLibraryCategories(ViewContext& context)
{
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < libraryCategoryCount; ++i) {
        CategoryEntity* c = context.insertCategory();
        c->setId(QUuid::createUuid());
        c->setName(QStringLiteral("Category %1").arg(i));
        c->setColorHex(QStringLiteral("#4A90D9"));
        c->setSortOrder(i + 1);
        categories.push_back(c);
    }
    return categories;
}

// Unsaved: the caller saves through whatever owns the context. With tenthRichText, a tenth of the
// snippets (not the trashed tenth) are rich text of it.
inline void insertLibrarySnippets(ViewContext& context, const std::vector<CategoryEntity*>& categories,
    const LibraryShape& shape = {}, const QByteArray& tenthRichText = {})
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QString body = QStringLiteral("Kind regards,\nA. Person\nSomewhere Street 12, 12345 Town\n");
    for (int i = 0; i < librarySnippetCount; ++i) {
        SnippetEntity* s = context.insertSnippet();
        s->setId(QUuid::createUuid());
        s->setAbbreviation(QStringLiteral(";s%1").arg(i));
        s->setTitle(QStringLiteral("Snippet %1").arg(i));
        s->setExpandedText(body + QString::number(i));
        if (!tenthRichText.isEmpty() && i % 10 == 5) {
            s->setIsRichText(true);
            s->setExpandedTextRTF(tenthRichText);
        }
        const int minute = shape.shuffledDates ? (i * 7919) % librarySnippetCount : i;
        s->setCreatedAt(start.addSecs(minute * 60));
        s->setUpdatedAt(start);
        s->setCategory(categories[static_cast<size_t>(i % static_cast<int>(categories.size()))]);
        if (shape.tenthTrashed && i % 10 == 0)
            s->setTrashedAt(start.addDays(400));
    }
}

inline void fillLibrary(ViewContext& context, const LibraryShape& shape = {})
{
    insertLibrarySnippets(context, insertLibraryCategories(context), shape);
    if (context.save())
        qFatal("cannot save the benchmark store");
}

// Preferences under the folder too, so that no run reads or writes the user's own.
inline int runInTemporaryFolder(int argc, char** argv, const std::function<void(const QString& folder)>& before)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    before(dir.path());
    return quillmark::bench::runBenchmarks(argc, argv);
}

} // namespace quillmark::bench
