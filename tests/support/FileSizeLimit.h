#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace quillmark::test {

// While it lives, a write that would take any file of this process past `bytes` fails as it would
// on a full disk (the signal the kernel sends with it is ignored).
class FileSizeLimit final {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace quillmark::test
