#include "Settings/GeneralSettingsView.h"

#include "Foundation/ApplicationVersion.h"
#include "Foundation/ProductWebsite.h"
#include "Foundation/UserDefaults.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Platform/LoginItem.h"
#include "Platform/SoftwareUpdater.h"
#include "Settings/ReleaseNotes.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsKeys.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillmark {

namespace {

QLabel* textLabel(const QString& text, TextStyle::Style style, TextStyle::Tone tone)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    TextStyle::apply(label, style, tone);
    return label;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("generalSettingsView"));
    // Read each time the page is made, so a change made elsewhere shows when it is opened again.
    m_launchAtLogin = m_deps.loginItem.status() == LoginItem::Status::enabled;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(QStringLiteral("General"), this);
    layout->addWidget(form);

    form->addSection(QStringLiteral("Startup"));
    m_launchSwitch = new ToggleSwitch;
    m_launchSwitch->setObjectName(QStringLiteral("launchAtLoginSwitch"));
    m_launchSwitch->setToolTip(QStringLiteral("Automatically start Quillmark when you log in."));
    m_launchSwitch->setChecked(m_launchAtLogin);
    form->addRow(QStringLiteral("Launch at Login"), m_launchSwitch);

    form->addSection(QStringLiteral("About"));
    m_version = textLabel(appVersion(), TextStyle::Style::body, TextStyle::Tone::secondary);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Version"), m_version);

    m_checkButton = new QPushButton(QStringLiteral("Check for Updates…"));
    m_checkButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
    m_checkButton->setEnabled(m_deps.updaterViewModel.canCheckForUpdates());
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkButton);
    checkRow->addStretch(1);
    form->addRow(checkRow);

    m_betaSwitch = new ToggleSwitch;
    m_betaSwitch->setObjectName(QStringLiteral("betaUpdatesSwitch"));
    m_betaSwitch->setToolTip(
        QStringLiteral("Opt in to early access builds. Beta updates may include unfinished features and bugs."));
    m_betaSwitch->setChecked(betaUpdatesEnabled());
    form->addRow(QStringLiteral("Receive beta updates"), m_betaSwitch);

    m_betaCaption = new QLabel(QStringLiteral(
        "You'll receive early access builds that may include unfinished features. To return to stable, turn this "
        "off and wait for the next stable release — Quillmark will check for it automatically."));
    m_betaCaption->setObjectName(QStringLiteral("betaCaption"));
    m_betaCaption->setTextFormat(Qt::PlainText);
    m_betaCaption->setWordWrap(true);
    m_betaCaption->setFont(TextStyle::font(TextStyle::Style::caption, font()));
    TextStyle::setTextColor(m_betaCaption, TextStyle::orange);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(m_betaCaption, 1);
    m_betaCaptionRow = form->addRow(captionRow);
    m_betaCaptionRow->setVisible(m_betaSwitch->isChecked());

    buildWhatsNew(form);

    form->addSection(QStringLiteral("Legal"));
    addLink(form, QStringLiteral("Privacy Policy"), ProductWebsite::privacyPolicy());
    addLink(form, QStringLiteral("Terms of Use"), ProductWebsite::termsOfUse());

    form->addSection(QStringLiteral("Documentation"));
    QPushButton* documentation = addLink(form, QStringLiteral("View Documentation"), ProductWebsite::documentation());
    documentation->setToolTip(QStringLiteral("Open the Quillmark documentation in your browser"));
    QLabel* footer = form->addFooter(QStringLiteral("Guides for macros, folder sync, backups, and more."));
    TextStyle::apply(footer, TextStyle::Style::caption, TextStyle::Tone::secondary);

    // The switches report what the user does; filling them above reported nothing.
    connect(m_launchSwitch, &ToggleSwitch::toggled, this, &GeneralSettingsView::setLaunchAtLogin);
    connect(m_betaSwitch, &ToggleSwitch::toggled, this, &GeneralSettingsView::betaSwitchToggled);
    connect(m_checkButton, &QPushButton::clicked, this, &GeneralSettingsView::checkForUpdates);
    connect(&m_deps.updaterViewModel, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, m_checkButton,
            &QPushButton::setEnabled);
}

void GeneralSettingsView::buildWhatsNew(SettingsForm* form)
{
    const std::vector<ReleaseNote>& notes = releaseNotes();
    if (notes.empty())
        return;
    // Only the newest release; the older entries are never shown.
    const ReleaseNote& newest = notes.front();
    form->addSection(QStringLiteral("What's New"));

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    QLabel* version = textLabel(QStringLiteral("Version ") + newest.version, TextStyle::Style::subheadline,
                                TextStyle::Tone::primary);
    QFont semibold = version->font();
    semibold.setWeight(QFont::DemiBold);
    version->setFont(semibold);
    version->setObjectName(QStringLiteral("whatsNewVersion"));
    heading->addWidget(version);
    heading->addStretch(1);
    QLabel* date = textLabel(newest.date, TextStyle::Style::caption, TextStyle::Tone::tertiary);
    date->setObjectName(QStringLiteral("whatsNewDate"));
    heading->addWidget(date);
    column->addLayout(heading);

    auto* list = new QVBoxLayout;
    list->setSpacing(3);
    for (const QString& text : newest.notes) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* bullet = textLabel(QStringLiteral("•"), TextStyle::Style::subheadline, TextStyle::Tone::secondary);
        QLabel* note = textLabel(text, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
        note->setObjectName(QStringLiteral("whatsNewNote"));
        // Never cut off: a long note takes as many lines as it needs.
        note->setWordWrap(true);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(note, 1, Qt::AlignTop);
        list->addLayout(row);
    }
    column->addLayout(list);
    // The row's own padding, above and below, on top of the form's.
    column->setContentsMargins(0, 2, 0, 2);
    auto* padded = new QVBoxLayout;
    padded->addLayout(column);
    m_whatsNewRow = form->addRow(padded);
    m_whatsNewRow->setObjectName(QStringLiteral("whatsNewRow"));
}

QPushButton* GeneralSettingsView::addLink(SettingsForm* form, const QString& title, const QUrl& url)
{
    auto* link = new QPushButton(title);
    link->setObjectName(QStringLiteral("link"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    TextStyle::setTextColor(link, TextStyle::accentText, {QPalette::ButtonText});
    connect(link, &QPushButton::clicked, this, [this, url] {
        if (m_deps.openUrl)
            m_deps.openUrl(url);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(link);
    row->addStretch(1);
    form->addRow(row);
    return link;
}

void GeneralSettingsView::setLaunchAtLogin(bool on)
{
    m_launchAtLogin = on;
    const bool changed = on ? m_deps.loginItem.registerItem() : m_deps.loginItem.unregisterItem();
    // Back to the state before, which is no request of its own.
    if (!changed)
        showLaunchAtLogin(!on);
}

void GeneralSettingsView::showLaunchAtLogin(bool on)
{
    m_launchAtLogin = on;
    const QSignalBlocker block(m_launchSwitch);
    m_launchSwitch->setChecked(on);
}

QString GeneralSettingsView::appVersion()
{
    return applicationVersion();
}

void GeneralSettingsView::checkForUpdates()
{
    m_deps.updaterViewModel.updater().checkForUpdates();
}

bool GeneralSettingsView::betaUpdatesEnabled() const
{
    return m_deps.defaults.boolValue(SettingsKeys::betaUpdatesEnabled.key).value_or(SettingsKeys::betaUpdatesEnabled.defaultValue);
}

void GeneralSettingsView::betaSwitchToggled(bool on)
{
    m_deps.defaults.setBool(SettingsKeys::betaUpdatesEnabled.key, on);
    m_betaCaptionRow->setVisible(on);
    betaChannelChanged();
}

void GeneralSettingsView::betaChannelChanged()
{
    m_deps.updaterViewModel.updater().resetUpdateCycle();
}

} // namespace quillmark
