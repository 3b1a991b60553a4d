#include "LibraryFixture.h"

#include "support/TestEnvironment.h"


namespace quillmark::test {

namespace {
// Each fixture has a store of its own, also several within one test.
int storeCounter = 0;
} // namespace

LibraryFixture::LibraryFixture() : TestStore(testHome() + QStringLiteral("/Quillmark-%1.sqlite").arg(++storeCounter))
{
    reopenViewModel();
}

LibraryFixture::~LibraryFixture()
{
    vm.reset();
}

void LibraryFixture::reopenViewModel()
{
    vm = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{context(), *persistence, clock, *preferences, scheduler});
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
