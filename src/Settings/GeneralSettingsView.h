#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillmark {

class CheckForUpdatesViewModel;
class LoginItem;
class SettingsForm;
class ToggleSwitch;
class UserDefaults;

// The General page: launch at login, the version with the update check and the beta choice, the
// newest release's notes, and the product website's legal and documentation pages. The page keeps
// only the login switch's state, read from the login item each time the page is made; the beta
// choice is a preference and everything about updates belongs to the updater.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    struct Dependencies {
        LoginItem& loginItem;
        CheckForUpdatesViewModel& updaterViewModel;
        UserDefaults& defaults;
        // Opens a web page in the user's browser.
        OpenUrl openUrl{};
    };

    explicit GeneralSettingsView(Dependencies dependencies, QWidget* parent = nullptr);

    // The "Launch at Login" switch was turned to `on`: registers or unregisters the login item.
    // When that fails the switch goes back to where it was, silently, without a second call.
    void setLaunchAtLogin(bool on);
    // What the "Version" row shows: this build's version, "1.0.0" when it has none.
    static QString appVersion();
    // "Check for Updates…": a check at the user's request; what it shows is the updater's.
    void checkForUpdates();
    // Runs after every change of the beta choice: the updater starts its cycle anew, so that its
    // next check asks for the channels with the new choice.
    void betaChannelChanged();

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool betaUpdatesEnabled() const;

    // Parts, for tests.
    ToggleSwitch* launchAtLoginSwitch() const { return m_launchSwitch; }
    QLabel* versionLabel() const { return m_version; }
    QPushButton* checkForUpdatesButton() const { return m_checkButton; }
    ToggleSwitch* betaSwitch() const { return m_betaSwitch; }
    QWidget* betaCaptionRow() const { return m_betaCaptionRow; }
    QLabel* betaCaption() const { return m_betaCaption; }
    QWidget* whatsNewRow() const { return m_whatsNewRow; }

private:
    void betaSwitchToggled(bool on);
    void showLaunchAtLogin(bool on);
    void buildWhatsNew(SettingsForm* form);
    QPushButton* addLink(SettingsForm* form, const QString& title, const QUrl& url);

    Dependencies m_deps;
    bool m_launchAtLogin = false;
    ToggleSwitch* m_launchSwitch = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_checkButton = nullptr;
    ToggleSwitch* m_betaSwitch = nullptr;
    QWidget* m_betaCaptionRow = nullptr;
    QLabel* m_betaCaption = nullptr;
    QWidget* m_whatsNewRow = nullptr;
};

} // namespace quillmark
