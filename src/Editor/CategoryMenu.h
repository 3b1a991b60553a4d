#pragma once

#include <vector>

class QComboBox;

namespace quillmark {

class CategoryEntity;

// The category pickers of the editor and its sheet: "None", then one entry per category in the
// order given, named "Unnamed" when a category has no name, optionally led by its colour dot.
namespace CategoryMenu {

// Refills the menu without emitting any of its signals and selects `selected` (or "None").
void fill(QComboBox* menu, const std::vector<CategoryEntity*>& categories, CategoryEntity* selected, bool withDots);
CategoryEntity* categoryAt(const QComboBox* menu, int index);
void select(QComboBox* menu, CategoryEntity* category);

} // namespace CategoryMenu

} // namespace quillmark
