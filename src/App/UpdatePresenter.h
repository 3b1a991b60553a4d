#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace quillmark {

// What the updater shows the user. Each call shows one message and returns at once; `closed` runs
// once the user has dismissed it.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;

    // A newer version, with a way to its release page.
    virtual void showUpdateAvailable(const QString& newVersion, const QString& currentVersion, const QUrl& releasePage,
                                     std::function<void()> closed) = 0;
    // Only after a check the user asked for.
    virtual void showUpToDate(const QString& currentVersion, std::function<void()> closed) = 0;
    virtual void showCheckFailed(const QString& reason, std::function<void()> closed) = 0;
};

} // namespace quillmark
