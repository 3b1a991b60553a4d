#pragma once

// An expansion engine for benchmarks: the tests' fakes for the keyboard, the clipboard, the caret
// and the windows, virtual time, preferences in a temporary folder, and an AI client that sends
// nothing.

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "Expansion/TextExpansionService.h"
#include "support/EngineFakes.h"

#include <QTemporaryDir>

namespace quillmark::bench {

struct NoNetwork final : HttpTransport {
    void send(HttpRequest, std::function<void(HttpResult)>) override {}
};

// Comes first, so that the folder exists before the preferences are opened in it.
struct PreferencesFolder {
    QTemporaryDir dir;
};

struct BenchEngine : PreferencesFolder, test::EngineFakes {
    // `buildIndex` as the engine's dependency of that name: none builds every index on the caller.
    explicit BenchEngine(std::function<void(std::function<void()>)> buildIndex = {})
        : test::EngineFakes(dir.filePath(QStringLiteral("preferences.json"))), service{dependencies(std::move(buildIndex))}
    {
    }

    NoNetwork network;
    AIService ai{AIService::Dependencies{preferences, secrets, network, {}, {}}};
    TextExpansionService service;

private:
    TextExpansionService::Dependencies dependencies(std::function<void(std::function<void()>)> buildIndex)
    {
        TextExpansionService::Dependencies result = engineDependencies(ai);
        result.buildIndex = std::move(buildIndex);
        return result;
    }
};

} // namespace quillmark::bench
