#pragma once

#include "support/TargetWindow.h"

namespace quillmark::e2e {

// Keys typed right after an abbreviation, at paces from very fast to ordinary typing, with
// bodies of 10, 100 and 1,000 characters: every key must reach the target after the body (at the
// {cursor} place when there is one), once and in order. Typed from a keyboard of its own, as a
// physical one is.
void expectTypedOnKeysAfterTheBody(TargetWindow::Kind kind);

} // namespace quillmark::e2e
