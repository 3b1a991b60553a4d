#include "Settings/SettingsContentView.h"

#include "Settings/AISettingsView.h"
#include "Settings/BackupSyncSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/PermissionsSettingsView.h"
#include "Settings/SoundSettingsView.h"

#include <QVBoxLayout>

namespace quillmark {

SettingsContentView::SettingsContentView(SettingsSection section, const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_section(section)
{
    setObjectName(QStringLiteral("settingsContentView"));
    // Nothing around the page: no margin, frame or title of the switch's own.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_page = makePage(section, environment, this);
    if (m_page)
        layout->addWidget(m_page);
}

QWidget* SettingsContentView::makePage(SettingsSection section, const SettingsEnvironment& environment, QWidget* parent)
{
    switch (section) {
    case SettingsSection::general:
        return new GeneralSettingsView({.loginItem = environment.loginItem,
                                        .updaterViewModel = environment.updaterViewModel,
                                        .defaults = environment.defaults,
                                        .openUrl = environment.openUrl},
                                       parent);
    case SettingsSection::sound:
        return new SoundSettingsView(environment.soundService, parent);
    case SettingsSection::permissions:
        return new PermissionsSettingsView(environment.expansionService, environment.openUrl, parent);
    case SettingsSection::backupSync:
        return new BackupSyncSettingsView({.persistence = environment.persistence,
                                           .defaults = environment.defaults,
                                           .scheduler = environment.scheduler,
                                           .clock = environment.clock,
                                           .createBackup = environment.createBackup,
                                           .restore = environment.restore},
                                          parent);
    case SettingsSection::aiMacros:
        return new AISettingsView(environment.aiService, environment.openUrl, parent);
    }
    return nullptr;
}

} // namespace quillmark
