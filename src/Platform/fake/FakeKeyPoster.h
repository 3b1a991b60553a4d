#pragma once

#include "Platform/KeyPoster.h"

#include <QString>

#include <functional>

namespace quillmark {

// Records every batch of presses.
class FakeKeyPoster final : public KeyPoster {
public:
    void post(const std::vector<KeyPress>& presses) override
    {
        batches.push_back(presses);
        if (onEvent)
            onEvent(describe(presses));
    }

    bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted) override
    {
        if (beforeAsking)
            beforeAsking();
        return KeyPoster::postIf(presses, stillWanted);
    }

    void postText(const QString& text) override
    {
        texts.push_back(text);
        if (onEvent)
            onEvent(QStringLiteral("type ") + text);
    }

    std::chrono::milliseconds busyFor() const override { return busy ? busy() : std::chrono::milliseconds{0}; }

    std::vector<KeyPress> allPresses() const
    {
        std::vector<KeyPress> all;
        for (const auto& batch : batches)
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    }

    // "press 51x3", "press 9+0x100000".
    static QString describe(const std::vector<KeyPress>& presses);

    std::vector<std::vector<KeyPress>> batches;
    std::vector<QString> texts;
    std::function<void(const QString&)> onEvent;
    // Runs when postIf() is about to ask whether its presses are still wanted.
    std::function<void()> beforeAsking;
    // How long the presses posted so far still take to go out, as the poster reckons it now;
    // nothing by default.
    std::function<std::chrono::milliseconds()> busy;
};

} // namespace quillmark
