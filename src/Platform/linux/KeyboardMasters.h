#pragma once

#include <utility>
#include <vector>

namespace quillmark {

// Keyboards (slave devices), each with the master it belonged to when it was grabbed: a grab
// floats a slave until it ends, and the keyboard is still its master's meanwhile.
class KeyboardMasters {
public:
    void add(int device, int master) { m_keyboards.emplace_back(device, master); }
    // The master `device` had; 0 when it is not one of these.
    int masterOf(int device) const
    {
        for (const auto& [id, master] : m_keyboards) {
            if (id == device)
                return master;
        }
        return 0;
    }
    bool contains(int device) const { return masterOf(device) != 0; }
    bool empty() const { return m_keyboards.empty(); }
    const std::vector<std::pair<int, int>>& list() const { return m_keyboards; }
    KeyboardMasters take() { return std::exchange(*this, {}); }

private:
    std::vector<std::pair<int, int>> m_keyboards;
};

} // namespace quillmark
