#pragma once

#include <QString>

namespace quillmark::test {

// Makes every later write to one table of the store file at `path` fail, as a full or failing
// disk would, until allowWrites.
void refuseWrites(const QString& path, const QString& table);
void allowWrites(const QString& path, const QString& table);

} // namespace quillmark::test
