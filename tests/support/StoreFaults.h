#pragma once

#include <QString>

namespace quillmark::test {

// Makes every later write to one table of the store file at `path` fail, as a full or failing
// disk would, until allowWrites.
void refuseWrites(const QString& path, const QString& table);
void allowWrites(const QString& path, const QString& table);

// Leaves beside the store file at `path` the lock of a program that ended without letting go of
// it (a crash), written on this host by a process whose number is free again.
void leaveLockOfAnEndedProcess(const QString& path);

} // namespace quillmark::test
