#include "Platform/linux/AtspiFocus.h"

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

bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    AtspiStateSet* set = atspi_accessible_get_state_set(accessible);
    const bool has = set && atspi_state_set_contains(set, state);
    if (set)
        g_object_unref(set);
    return has;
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

bool AtspiFocus::ensureInitialised()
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

AtspiAccessible* AtspiFocus::focusedElement()
{
    if (!ensureInitialised())
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AtspiAccessible* focused = nullptr;
    int visited = 0;
    const int apps = childCount(desktop);
    for (int a = 0; a < apps && !focused && clock.elapsed() < kSearchBudgetMs; ++a) {
        AtspiAccessible* app = child(desktop, a);
        if (!app)
            continue;
        const int windows = childCount(app);
        for (int w = 0; w < windows && !focused; ++w) {
            AtspiAccessible* window = child(app, w);
            if (!window)
                continue;
            if (hasState(window, ATSPI_STATE_ACTIVE))
                focused = findFocused(window, clock, visited);
            g_object_unref(window);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return focused;
}

} // namespace quillmark
