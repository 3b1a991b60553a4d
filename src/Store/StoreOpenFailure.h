#pragma once

#include <QString>

namespace quillmark {

// Why the store file could not be opened, told apart so that the user can be told what happened
// to it in their terms, and what they can do.
struct StoreOpenFailure {
    enum class Reason {
        damaged,      // not a database, or a damaged one
        unreadable,   // the file or its folder may not be read or written by this user
        inUse,        // another running instance holds it
        newerVersion, // written by a newer build whose store this one must not change
        diskFull,     // the disk that holds it has no room left
        unavailable,  // anything else (a failing disk, no folder); `detail` says what
    };

    Reason reason = Reason::unavailable;
    QString path;
    // The system's own words, for the log and for the cases without a sentence of their own.
    QString detail;
};

} // namespace quillmark
