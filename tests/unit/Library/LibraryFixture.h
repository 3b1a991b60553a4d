#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentViewModel.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/PersistenceController.h"
#include "support/StoreSeeder.h"

#include <QObject>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quillmark::test {

// A real store in the test's temporary home, a test clock and the library's view-model over it.
struct LibraryFixture {
    TestClock clock;
    VirtualScheduler scheduler;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<StoreSeeder> seed;
    std::unique_ptr<ContentViewModel> vm;

    LibraryFixture();
    ~LibraryFixture();

    ViewContext& context() { return persistence->viewContext(); }

    CategoryEntity* category(const std::optional<QString>& name, const std::optional<QString>& colorHex = QStringLiteral("#4A90D9"))
    {
        return seed->category(name, colorHex);
    }
    SnippetEntity* snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation = std::nullopt,
                           const std::optional<QString>& text = std::nullopt, CategoryEntity* category = nullptr)
    {
        return seed->snippet(title, abbreviation, text, category);
    }
    // Lets the live lists see the store's changes (they follow it once per event-loop turn).
    void settle();
    void reopenViewModel();
};

// Stands in for the snippet editor's side of EditorState: a save operation bound to this
// object, and the dirty flag it reports.
class FakeEditor : public QObject {
public:
    explicit FakeEditor(EditorState& state);
    void edit() { m_state.setDirty(true); }
    int saves = 0;

private:
    EditorState& m_state;
};

} // namespace quillmark::test
