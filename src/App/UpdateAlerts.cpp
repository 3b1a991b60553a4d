#include "App/UpdateAlerts.h"

#include "Widgets/Prompter.h"

#include <QMessageBox>

namespace quillmark {

UpdateAlerts::UpdateAlerts(OpenUrl openUrl) : m_openUrl(std::move(openUrl)) {}

UpdateAlerts::~UpdateAlerts()
{
    delete m_alert.data();
}

void UpdateAlerts::showUpdateAvailable(const QString& newVersion, const QString& currentVersion, const QUrl& releasePage,
                                       std::function<void()> closed)
{
    const OpenUrl openUrl = m_openUrl;
    present(Prompter::show(nullptr, {
                                        .title = QStringLiteral("A new version of Quillmark is available"),
                                        .message = QStringLiteral("Quillmark %1 is available — you have %2. Its release "
                                                                  "page tells what is new and how to install it.")
                                                       .arg(newVersion, currentVersion),
                                        .buttons = {{QStringLiteral("View Release Page"), Prompter::Role::Normal,
                                                     [openUrl, releasePage] {
                                                         if (openUrl)
                                                             openUrl(releasePage);
                                                     }},
                                                    {QStringLiteral("Later"), Prompter::Role::Cancel, {}}},
                                    }),
            std::move(closed));
}

void UpdateAlerts::showUpToDate(const QString& currentVersion, std::function<void()> closed)
{
    present(Prompter::show(nullptr, {
                                        .title = QStringLiteral("You’re up to date"),
                                        .message = QStringLiteral("Quillmark %1 is the newest version available.")
                                                       .arg(currentVersion),
                                        .buttons = {{QStringLiteral("OK"), Prompter::Role::Normal, {}}},
                                    }),
            std::move(closed));
}

void UpdateAlerts::showCheckFailed(const QString& reason, std::function<void()> closed)
{
    present(Prompter::show(nullptr, {
                                        .title = QStringLiteral("Could not check for updates"),
                                        .message = reason + QStringLiteral(" Please try again later."),
                                        .buttons = {{QStringLiteral("OK"), Prompter::Role::Normal, {}}},
                                    }),
            std::move(closed));
}

void UpdateAlerts::present(QMessageBox* alert, std::function<void()> closed)
{
    if (m_alert)
        m_alert->close();
    m_alert = alert;
    QObject::connect(alert, &QDialog::finished, alert, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
}

} // namespace quillmark
