#pragma once

#include "Library/ContentViewModel.h"
#include "support/QStringPrinter.h"
#include "support/TestStore.h"

#include <QObject>

#include <memory>

namespace quillmark::test {

// A real store in the test's temporary home, a test clock and the library's view-model over it.
struct LibraryFixture : TestStore {
    std::unique_ptr<ContentViewModel> vm;

    LibraryFixture();
    ~LibraryFixture();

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
