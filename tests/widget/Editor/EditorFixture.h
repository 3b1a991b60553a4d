#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/EditorState.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/PersistenceController.h"
#include "support/StoreSeeder.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <ostream>

class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quillmark::test {

// A real store file in the test's home, a test clock, and the shared state the editor reports to.
struct EditorFixture {
    EditorFixture();
    ~EditorFixture();

    QString storePath;
    TestClock clock;
    VirtualScheduler scheduler;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<StoreSeeder> seed;
    EditorState editorState;

    ViewContext& context() { return persistence->viewContext(); }
    CategoryEntity* category(const std::optional<QString>& name, const std::optional<QString>& colorHex = QStringLiteral("#4A90D9"))
    {
        return seed->category(name, colorHex);
    }
    SnippetEntity* snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation,
                           const std::optional<QString>& text = std::nullopt, CategoryEntity* category = nullptr)
    {
        return seed->snippet(title, abbreviation, text, category);
    }

    // The rows the store file holds, read past the controller on a connection of their own, by
    // column name (NULL: an invalid value), in the order they were first written.
    std::vector<QVariantMap> storedRows(const QString& table);

    // Makes every write of the snippet (or category) table fail, as a full disk would.
    void refuseWrites(const QString& table);
    void allowWrites(const QString& table);
};

// Saves the widget's picture under the test artefacts; returns the file.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace quillmark::test
