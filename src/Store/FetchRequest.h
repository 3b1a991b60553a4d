#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <limits>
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

// A number that orders values as compareStoreValues does, for the values a sort can turn into
// one: integers and points in time, present or missing.
template <class T>
constexpr bool hasSortNumber = std::is_integral_v<T> || std::is_same_v<T, QDateTime>;

template <class T>
qint64 sortNumber(const T& value)
{
    if constexpr (std::is_same_v<T, QDateTime>)
        // An invalid moment sorts before every valid one, as QDateTime orders them.
        return value.isValid() ? value.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min() + 1;
    else
        return qint64(value);
}

template <class T>
qint64 sortNumber(const std::optional<T>& value)
{
    return value ? sortNumber(*value) : std::numeric_limits<qint64>::min();
}

template <class T>
struct SortNumberOf {
    static constexpr bool value = hasSortNumber<T>;
};
template <class T>
struct SortNumberOf<std::optional<T>> {
    static constexpr bool value = hasSortNumber<T>;
};

} // namespace detail

// One sort key of a fetch: a comparison of two objects in ascending order of the key, and, where
// the key is a number or a point in time, that number, with which a fetch of a hundred thousand
// objects sorts in a few milliseconds rather than comparing dates a few million times.
template <class Entity>
struct SortDescriptor {
    std::function<int(const Entity&, const Entity&)> compare;
    bool ascending = true;
    // Orders objects exactly as `compare` does; none when the key is not a number.
    std::function<qint64(const Entity&)> number{};

    // Sorts by the value an accessor returns, e.g. by(&SnippetEntity::createdAt, false).
    template <class Value>
    static SortDescriptor by(Value (Entity::*accessor)() const, bool ascending = true)
    {
        SortDescriptor descriptor{[accessor](const Entity& a, const Entity& b) {
                                      return detail::compareStoreValues((a.*accessor)(), (b.*accessor)());
                                  },
                                  ascending};
        if constexpr (detail::SortNumberOf<std::remove_cvref_t<Value>>::value)
            descriptor.number = [accessor](const Entity& e) { return detail::sortNumber((e.*accessor)()); };
        return descriptor;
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
