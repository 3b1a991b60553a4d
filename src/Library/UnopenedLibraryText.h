#pragma once

#include "Store/StoreOpenFailure.h"

#include <QString>

namespace quillmark {

// What the library window says about a snippet library that could not be opened, about the way
// out of it, and about a preferences file that had to be set aside.
namespace UnopenedLibraryText {

QString title();
// What happened, in one sentence.
QString explanation(const StoreOpenFailure& failure);
QString leftUntouched();
QString showInFolder();
QString startWithEmptyLibrary();

// The confirmation before the file is set aside.
QString confirmTitle();
QString confirmMessage();
QString confirmButton();

// Why "Start with an Empty Library…" did not start one; `keptAs` is where the file went, if it
// was moved before the new one failed.
QString freshStartFailed(const StoreOpenFailure& failure, const QString& keptAs);
// The note left once a new library is open: where the old file is now.
QString keptAs(const QString& path);

// The note about preferences that could not be read and were moved to `path`.
QString preferencesSetAside(const QString& path);

// The snippet list's empty state while no library is open.
QString listTitle();
QString listSubtitle();

} // namespace UnopenedLibraryText

} // namespace quillmark
