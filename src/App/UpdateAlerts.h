#pragma once

#include "App/UpdatePresenter.h"

#include <QPointer>

#include <QMessageBox>

namespace quillmark {

// The updater's messages as alerts of their own (the updater may speak while no window is open).
// A new message replaces one still on screen.
class UpdateAlerts final : public UpdatePresenter {
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    explicit UpdateAlerts(OpenUrl openUrl);
    ~UpdateAlerts() override;

    void showUpdateAvailable(const QString& newVersion, const QString& currentVersion, const QUrl& releasePage,
                             std::function<void()> closed) override;
    void showUpToDate(const QString& currentVersion, std::function<void()> closed) override;
    void showCheckFailed(const QString& reason, std::function<void()> closed) override;

    // The message on screen, if any.
    QMessageBox* currentAlert() const { return m_alert; }

private:
    void present(QMessageBox* alert, std::function<void()> closed);

    OpenUrl m_openUrl;
    QPointer<QMessageBox> m_alert;
};

} // namespace quillmark
