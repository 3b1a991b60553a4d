#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace quillmark {

// Replaces a whole file through a temporary one beside it, so that a reader finds either the old
// bytes or the new ones, never a mix and never an empty file. QSaveFile alone keeps a small write
// in its buffer and does not report a flush that fails when it commits: on a full disk it puts an
// empty file in place of the old one and says it succeeded. Writing unbuffered makes every
// failure show before anything is replaced.
class AtomicFile final {
public:
    // Nothing when every byte is in place; else why not, with any earlier file left as it was.
    static std::optional<QString> write(const QString& path, const QByteArray& bytes);

    // The same for a file written piece by piece, so that a large one is never held whole in
    // memory: the pieces are gathered into writes of about a megabyte.
    explicit AtomicFile(const QString& path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::optional<QString> open();
    // False once a write has failed; the reason comes with commit().
    bool append(QByteArrayView bytes);
    // Puts the file in place, or says why not and leaves the earlier one as it was.
    std::optional<QString> commit();

private:
    bool flush();

    QSaveFile m_file;
    QByteArray m_pending;
    std::optional<QString> m_failure;
};

} // namespace quillmark
