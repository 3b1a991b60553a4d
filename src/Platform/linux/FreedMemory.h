#pragma once

namespace quillmark {

// Hands the pages the heap holds free back to the system. After a large piece of work (a backup of
// the whole library) the C library keeps much of what it freed in its arenas, one for each thread
// that allocated, and the program would stay near that work's peak size.
void releaseFreedMemory();

} // namespace quillmark
