#include "Foundation/AtomicFile.h"

namespace quillmark {

namespace {

constexpr qsizetype kWriteSize = 1024 * 1024;

} // namespace

std::optional<QString> AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    AtomicFile file(path);
    if (std::optional<QString> failure = file.open())
        return failure;
    file.append(bytes);
    return file.commit();
}

AtomicFile::AtomicFile(const QString& path) : m_file(path) {}

std::optional<QString> AtomicFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        m_failure = m_file.errorString();
    return m_failure;
}

bool AtomicFile::append(QByteArrayView bytes)
{
    if (m_failure)
        return false;
    // A large piece goes out as it is rather than through the gathering buffer.
    if (m_pending.size() + bytes.size() > kWriteSize && !flush())
        return false;
    if (bytes.size() >= kWriteSize) {
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
            m_failure = m_file.errorString();
            return false;
        }
        return true;
    }
    if (m_pending.capacity() < kWriteSize)
        m_pending.reserve(kWriteSize);
    m_pending.append(bytes);
    return true;
}

bool AtomicFile::flush()
{
    if (!m_pending.isEmpty() && m_file.write(m_pending) != m_pending.size()) {
        m_failure = m_file.errorString();
        return false;
    }
    m_pending.resize(0);
    return true;
}

std::optional<QString> AtomicFile::commit()
{
    if (!m_failure)
        flush();
    m_pending = QByteArray();
    if (m_failure) {
        // The temporary file goes with `m_file`; the reason would go with a commit.
        m_file.cancelWriting();
        return m_failure;
    }
    if (!m_file.commit())
        return m_file.errorString();
    return std::nullopt;
}

} // namespace quillmark
