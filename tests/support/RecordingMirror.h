#pragma once

#include "Foundation/Preferences.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace quillmark::test {

// A preference mirror that keeps what it is handed, in order.
class RecordingMirror final : public PreferenceMirror {
public:
    void push(const QString& key, const QVariant& value) override
    {
        if (onPush)
            onPush(key, value);
        pushes.emplace_back(key, value);
    }

    std::vector<std::pair<QString, QVariant>> pushes;
    // Runs before the push is recorded (to look at the user defaults at that moment, for one).
    std::function<void(const QString&, const QVariant&)> onPush;
};

} // namespace quillmark::test
