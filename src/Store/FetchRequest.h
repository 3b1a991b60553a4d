#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillmark {

namespace detail {

template <class T>
int compareStoreValues(const T& a, const T& b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

// A missing value sorts before every present one, as the store orders NULL.
template <class T>
int compareStoreValues(const std::optional<T>& a, const std::optional<T>& b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return compareStoreValues(*a, *b);
}

} // namespace detail

// One sort key of a fetch: a comparison of two objects in ascending order of the key.
template <class Entity>
struct SortDescriptor {
    std::function<int(const Entity&, const Entity&)> compare;
    bool ascending = true;

    // Sorts by the value an accessor returns, e.g. by(&SnippetEntity::createdAt, false).
    template <class Value>
    static SortDescriptor by(Value (Entity::*accessor)() const, bool ascending = true)
    {
        return {[accessor](const Entity& a, const Entity& b) {
                    return detail::compareStoreValues((a.*accessor)(), (b.*accessor)());
                },
                ascending};
    }
};

// What to fetch: objects of one entity that satisfy the predicate (all when none), ordered by the
// sort descriptors (ties keep the store's order), at most fetchLimit of them (0: no limit).
// The predicate is plain code and never becomes query text.
template <class Entity>
struct FetchRequest {
    std::function<bool(const Entity&)> predicate;
    std::vector<SortDescriptor<Entity>> sortDescriptors;
    qsizetype fetchLimit = 0;
};

} // namespace quillmark
