#pragma once

#include "AI/AIService.h"
#include "Editor/SnippetEditorView.h"
#include "Foundation/Preferences.h"
#include "Library/EditorState.h"
#include "Platform/fake/FakeSecretStore.h"
#include "support/QStringPrinter.h"
#include "support/RecordingMirror.h"
#include "support/ScopedPalette.h"
#include "support/TestStore.h"
#include "support/TestTransports.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace quillmark::test {

// A real store file in the test's home, a test clock, an AI client over fakes, and the shared
// state the editor reports to.
struct EditorFixture : TestStore {
    EditorFixture();
    ~EditorFixture();

    // The AI client's requests wait here until a test answers them.
    ScriptedTransport network;
    FakeSecretStore secrets;
    std::unique_ptr<AIService> ai;
    // What the clipboard holds for the macros.
    std::optional<QString> pasteboard;
    EditorState editorState;

    // The pane's collaborators: this store, clock and AI client, and macros that read the test
    // clock, a fixed locale ("en_US") and zone (UTC), and `pasteboard`.
    SnippetEditorView::Dependencies editorDependencies();

    // A rich snippet, its body stored as our RTF.
    SnippetEntity* richSnippet(const QString& title, const QString& abbreviation, const AttributedText& body);

    // The rows the store file holds, read past the controller on a connection of their own, by
    // column name (NULL: an invalid value), in the order they were first written.
    std::vector<QVariantMap> storedRows(const QString& table);

    // Sets columns of one stored row past the controller, as another writer of the store file
    // (the sync folder's imports) does, and merges the row into the context as those imports do.
    void changeUnderneath(ManagedObject* object, const QString& assignments);

    // Makes every write of the snippet (or category) table fail, as a full disk would.
    void refuseWrites(const QString& table);
    void allowWrites(const QString& table);
};

// The editor pane for one snippet, shown, with its deferred reset after loading done.
struct Pane {
    EditorFixture& f;
    int deletes = 0;
    std::vector<SnippetEntity*> navigations;
    std::unique_ptr<SnippetEditorView> view;

    Pane(EditorFixture& fixture, SnippetEntity* snippet);
    ~Pane();

    SnippetEditorView* operator->() const { return view.get(); }
    // Makes the pane's window the active one, for the focus and the shortcuts.
    void activate();
};

// Saves the widget's picture under the test artefacts; returns the file.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace quillmark::test
