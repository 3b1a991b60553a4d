#pragma once

#include <QtGlobal>

#include <atomic>

namespace quillmark {

// The one instance of a long-lived service that the application's composition root made, for the
// places that reach it by name (`TextExpansionService::shared()`). Nothing here creates anything:
// reaching an instance that was never installed is a wiring fault and ends the program at once,
// rather than quietly building a second, real one. Tests build their own instances and never
// install them.
template <class T>
class SharedInstance {
public:
    static T& get()
    {
        T* instance = s_instance.load(std::memory_order_acquire);
        if (!instance)
            qFatal("A shared service was used before the application built it");
        return *instance;
    }

    // The composition root installs what it made, and withdraws it before taking it down (a
    // later root may have installed its own meanwhile; that one stays).
    static void install(T& instance) { s_instance.store(&instance, std::memory_order_release); }
    static void withdraw(T& instance)
    {
        T* expected = &instance;
        s_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

private:
    static inline std::atomic<T*> s_instance{nullptr};
};

} // namespace quillmark
