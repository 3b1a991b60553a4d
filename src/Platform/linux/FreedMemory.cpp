#include "Platform/linux/FreedMemory.h"

#include <malloc.h>

namespace quillmark {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quillmark
