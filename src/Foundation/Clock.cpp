#include "Foundation/Clock.h"

namespace quillmark {

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

} // namespace quillmark
