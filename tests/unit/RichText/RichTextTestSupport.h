#pragma once

#include "support/RichTextPieces.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace quillmark::test {

QByteArray rtfFixture(const QString& name);

// A set of rich texts that use every attribute the model has, for round trips.
std::vector<std::pair<const char*, AttributedText>> richSamples();

} // namespace quillmark::test
