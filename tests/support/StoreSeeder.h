#pragma once

#include "Foundation/Clock.h"
#include "Store/CategoryEntity.h"
#include "Store/PersistenceController.h"
#include "Store/SnippetEntity.h"

#include <QString>

#include <optional>

namespace quillmark::test {

// Fills a store as the tests need it. Every object is stored at once and made one minute after
// the one before (the clock moves), so the order of creation is the order of createdAt.
class StoreSeeder {
public:
    StoreSeeder(PersistenceController& persistence, TestClock& clock) : m_persistence(persistence), m_clock(clock) {}

    // Placed after the categories that exist (sortOrder counts from 0).
    CategoryEntity* category(const std::optional<QString>& name,
                             const std::optional<QString>& colorHex = QStringLiteral("#4A90D9"));
    SnippetEntity* snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation = std::nullopt,
                           const std::optional<QString>& text = std::nullopt, CategoryEntity* category = nullptr);

private:
    PersistenceController& m_persistence;
    TestClock& m_clock;
};

} // namespace quillmark::test
