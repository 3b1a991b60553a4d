#include "Platform/linux/AtspiTextCaret.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <vector>

// The accessibility headers use names that Qt defines as macros.
#undef signals
#include <atspi/atspi.h>
#define signals Q_SIGNALS

namespace quillmark {

namespace {

constexpr int kCallTimeoutMs = 150;
constexpr qint64 kSearchBudgetMs = 300;
constexpr int kMaxVisited = 4000;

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
    Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
};

bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(accessible));
    return set.p && atspi_state_set_contains(set.p, state);
}

int childCount(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    if (error) {
        g_error_free(error);
        return 0;
    }
    return count;
}

AtspiAccessible* child(AtspiAccessible* accessible, int index)
{
    GError* error = nullptr;
    AtspiAccessible* result = atspi_accessible_get_child_at_index(accessible, index, &error);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return result;
}

// The focused descendant of an active window, depth first, within the budget.
AtspiAccessible* findFocused(AtspiAccessible* root, const QElapsedTimer& clock, int& visited)
{
    std::vector<AtspiAccessible*> stack{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!stack.empty()) {
        AtspiAccessible* node = stack.back();
        stack.pop_back();
        if (!found && ++visited < kMaxVisited && clock.elapsed() < kSearchBudgetMs) {
            if (hasState(node, ATSPI_STATE_FOCUSED)) {
                found = static_cast<AtspiAccessible*>(g_object_ref(node));
            } else {
                const int count = std::min(childCount(node), 500);
                for (int i = count - 1; i >= 0; --i) {
                    if (AtspiAccessible* c = child(node, i))
                        stack.push_back(c);
                }
            }
        }
        g_object_unref(node);
    }
    return found;
}

} // namespace

bool AtspiTextCaret::ensureInitialised()
{
    if (m_state == 0) {
        // Without a session bus the accessibility bus cannot be found, and trying could start a
        // bus of its own.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            m_state = -1;
        } else {
            const int result = atspi_init();
            m_state = (result == 0 || result == 1) ? 1 : -1;
            if (m_state == 1)
                atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
        }
    }
    return m_state == 1;
}

bool AtspiTextCaret::moveCaretBack(qsizetype codePoints)
{
    if (!ensureInitialised())
        return false;
    QElapsedTimer clock;
    clock.start();
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop.p)
        return false;
    AtspiAccessible* focused = nullptr;
    int visited = 0;
    const int apps = childCount(desktop.p);
    for (int a = 0; a < apps && !focused && clock.elapsed() < kSearchBudgetMs; ++a) {
        Ref<AtspiAccessible> app(child(desktop.p, a));
        if (!app.p)
            continue;
        const int windows = childCount(app.p);
        for (int w = 0; w < windows && !focused; ++w) {
            Ref<AtspiAccessible> window(child(app.p, w));
            if (window.p && hasState(window.p, ATSPI_STATE_ACTIVE))
                focused = findFocused(window.p, clock, visited);
        }
    }
    if (!focused)
        return false;
    Ref<AtspiAccessible> element(focused);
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
