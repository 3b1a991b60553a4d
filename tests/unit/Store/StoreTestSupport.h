#pragma once

#include "Store/DataModel.h"
#include "Store/ViewContext.h"
#include "support/StoreFaults.h"

#include <QString>

#include <memory>

namespace quillmark::test {

// Where the tests keep their store file: inside the current test's fresh home.
QString storeFilePath();

const DataModel& compiledModel();

// A context opened on the store at `path` (default storeFilePath()); fails the test when it
// cannot be opened.
std::unique_ptr<ViewContext> openContext(const QString& path = storeFilePath());

// Runs one statement on a second connection to the store file, as another writer would.
void executeOnFile(const QString& path, const QString& sql, bool create = false);
// The first column of the first row of a query on a second connection, as text.
QString queryOnFile(const QString& path, const QString& sql);

// Puts `bytes` at `path` the way a file-sync engine brings a file: written aside, then renamed
// into place (another inode, whatever was there before).
void bringInPlace(const QString& path, const QByteArray& bytes);

} // namespace quillmark::test
