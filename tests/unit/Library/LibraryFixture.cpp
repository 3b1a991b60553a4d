#include "LibraryFixture.h"

#include "support/TestEnvironment.h"


namespace quillmark::test {

// Each fixture has a store of its own, also several within one test.
static int storeCounter = 0;

LibraryFixture::LibraryFixture()
{
    defaults = std::make_unique<UserDefaults>(testHome() + QStringLiteral("/preferences.json"));
    persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = testHome() + QStringLiteral("/Quillmark-%1.sqlite").arg(++storeCounter),
        .clock = clock,
        .defaults = *defaults,
        .scheduler = scheduler,
        .launcher = launcher,
        .writeLogLine = [](const QString&) {},
    });
    seed = std::make_unique<StoreSeeder>(*persistence, clock);
    reopenViewModel();
}

LibraryFixture::~LibraryFixture()
{
    vm.reset();
    persistence.reset();
}

void LibraryFixture::reopenViewModel()
{
    vm = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{context(), *persistence, clock});
}

void LibraryFixture::settle()
{
    context().processPendingChanges();
}

FakeEditor::FakeEditor(EditorState& state) : m_state(state)
{
    m_state.setSaveAction(this, [this] {
        ++saves;
        m_state.setDirty(false);
    });
    m_state.setDirty(false);
}

} // namespace quillmark::test
