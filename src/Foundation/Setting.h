#pragma once

#include <QString>

namespace quillmark {

// One stored preference: its key in the user defaults, the value it has while nothing is stored,
// and whether the preference mirror shares it with the user's other devices. Each layer declares
// the settings it owns once, in its keys header.
template <class T>
struct Setting {
    QString key;
    T defaultValue{};
    bool mirrored = false;
};

} // namespace quillmark
