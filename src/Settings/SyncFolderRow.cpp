#include "Settings/SyncFolderRow.h"

#include "Foundation/UserDefaults.h"
#include "Settings/ChooserStartFolder.h"
#include "Store/StoreKeys.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFolderSetting.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/TextStyle.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

SyncFolderRow::SyncFolderRow(UserDefaults& defaults, QWidget* parent) : QWidget(parent), m_defaults(defaults)
{
    setObjectName(QStringLiteral("syncFolderRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);

    auto* column = new QWidget;
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Sync Folder"));
    TextStyle::apply(title, TextStyle::Style::body, TextStyle::Tone::primary);
    auto* path = new MiddleElidedLabel;
    path->setObjectName(QStringLiteral("syncFolderPath"));
    TextStyle::apply(path, TextStyle::Style::caption, TextStyle::Tone::secondary);
    m_path = path;
    lines->addWidget(title);
    lines->addWidget(path);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(column, 1);

    m_choose = new QPushButton(QStringLiteral("Choose…"));
    m_choose->setObjectName(QStringLiteral("chooseSyncFolderButton"));
    m_choose->setFont(TextStyle::font(TextStyle::Style::subheadline, QApplication::font()));
    m_choose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_choose->setToolTip(QStringLiteral("A folder that your file-sync service (Syncthing, Nextcloud, Dropbox or a network share) keeps "
                                        "the same on all your computers. Quillmark writes only its own files there."));
    connect(m_choose, &QPushButton::clicked, this, &SyncFolderRow::chooseFolder);
    row->addWidget(m_choose);

    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == StoreKeys::iCloudSyncEnabled.key || key == StoreKeys::syncFolderPath.key)
            update();
    });
    update();
}

void SyncFolderRow::update()
{
    m_path->setFullText(SyncFolderSetting::abbreviated(SyncFolderSetting::stored(m_defaults)));
    setVisible(m_defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key));
}

void SyncFolderRow::chooseFolder()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("Select the folder your file-sync service shares"));
    dialog->setObjectName(QStringLiteral("syncFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setDirectory(chooserStartFolder(SyncFolderSetting::resolved(m_defaults)));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return; // the previous folder stays
        m_defaults.setString(StoreKeys::syncFolderPath.key, SyncFolderSetting::abbreviated(path));
    });
    m_dialog = dialog;
    dialog->open();
}

} // namespace quillmark
