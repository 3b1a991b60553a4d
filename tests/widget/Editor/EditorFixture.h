#pragma once

#include "Library/EditorState.h"
#include "support/TestStore.h"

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
struct EditorFixture : TestStore {
    EditorFixture();

    EditorState editorState;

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
