#pragma once

#include <QByteArray>
#include <QString>

namespace quillmark::test {

// Whole files in and out, for tests that leave a file somewhere and check what became of it.

// Writes `bytes` as the whole file, creating its folders; fails the test when it cannot.
void writeFileBytes(const QString& path, const QByteArray& bytes);
// The whole file; empty when it cannot be read.
QByteArray readFileBytes(const QString& path);

} // namespace quillmark::test
