#include "Platform/linux/AtspiTextCaret.h"

#include <QtGlobal>

#include <algorithm>

// The accessibility headers use names that Qt defines as macros.
#undef signals
#include <atspi/atspi.h>
#define signals Q_SIGNALS

namespace quillmark {

namespace {

template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* object) : p(object) {}
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

} // namespace

bool AtspiTextCaret::moveCaretBack(qsizetype codePoints)
{
    Ref<AtspiAccessible> element(m_focus.focusedElement());
    if (!element.p)
        return false;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(element.p));
    if (!text.p)
        return false;
    GError* error = nullptr;
    const int caret = atspi_text_get_caret_offset(text.p, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    const int target = static_cast<int>(std::max<qsizetype>(0, caret - codePoints));
    const gboolean moved = atspi_text_set_caret_offset(text.p, target, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return moved;
}

} // namespace quillmark
