#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quillmark {

// Writes a file that is never changed afterwards: the bytes go to a temporary file in the same
// folder (a name no reader takes for ours), reach the disk, and the file is then renamed into
// place, never replacing a file of that name. Readers and file-sync engines therefore only ever
// see complete files, and a rewrite can never go unnoticed.
class WriteOnceFile {
public:
    enum class Status { Written, NameTaken, Failed };

    struct Outcome {
        Status status = Status::Failed;
        int error = 0; // errno of the failure
        bool ok() const { return status == Status::Written; }
    };

    static Outcome write(const QString& folder, const QString& name, const QByteArray& bytes);
    // Writes the file of the first free number after `after`: a number already taken (a copy of
    // this installation elsewhere writing into the same folder) is never replaced, the next one
    // is tried. `sequence` is the number written. No number beyond `last` is written (EOVERFLOW).
    static Outcome writeNumbered(const QString& folder, qint64 after, qint64 last, const std::function<QString(qint64)>& name,
                                 const std::function<QByteArray(qint64)>& bytes, qint64& sequence);
    // Reads a whole regular file (never through a link) of at most `maxBytes`; false otherwise.
    static bool read(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& error);
};

} // namespace quillmark
