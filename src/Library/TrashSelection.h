#pragma once

#include "Store/ObjectID.h"

#include <QHashFunctions>

namespace quillmark {

// One selected item of "Recently Deleted": a snippet or a category, named by its object
// identifier and looked up again whenever it is acted on.
struct TrashSelection {
    enum class Kind { snippet, category };
    Kind kind = Kind::snippet;
    ObjectID objectID;

    static TrashSelection snippet(ObjectID id) { return {Kind::snippet, id}; }
    static TrashSelection category(ObjectID id) { return {Kind::category, id}; }

    friend bool operator==(const TrashSelection&, const TrashSelection&) = default;
};

inline size_t qHash(const TrashSelection& item, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(item.kind), item.objectID);
}

} // namespace quillmark
