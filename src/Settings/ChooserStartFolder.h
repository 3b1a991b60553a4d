#pragma once

#include <QString>

namespace quillmark {

// Where a file or folder chooser opens: the folder already chosen while it still exists, else the
// user's home, never the working directory the program happened to be started in.
QString chooserStartFolder(const QString& chosen = {});

} // namespace quillmark
