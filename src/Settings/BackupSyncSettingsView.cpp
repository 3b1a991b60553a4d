#include "Settings/BackupSyncSettingsView.h"

#include "Foundation/Clock.h"
#include "Foundation/IcuLocale.h"
#include "Foundation/UserDefaults.h"
#include "Settings/BackupFolderBookmark.h"
#include "Settings/BackupStatusMessage.h"
#include "Settings/ChooserStartFolder.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsKeys.h"
#include "Settings/SyncFolderRow.h"
#include "Store/PersistenceController.h"
#include "Store/StoreKeys.h"
#include "Store/ViewContext.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/datefmt.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <memory>

namespace quillmark {

namespace {

constexpr int kRowSpacing = 6;
constexpr int kSymbolSize = 15;
constexpr int kSpinnerSize = 14;

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// How long ago something happened, in the locale's short units: "12 sec", "3 min, 5 sec".
QString elapsedText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icuLocale(QLocale()), UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status))
        return QStringLiteral("%1 s").arg(seconds);
    auto measure = [&status](qint64 amount, icu::MeasureUnit* unit) {
        return icu::Measure(icu::Formattable(static_cast<int64_t>(amount)), unit, status);
    };
    std::vector<icu::Measure> parts;
    if (seconds >= 3600) {
        parts.push_back(measure(seconds / 3600, icu::MeasureUnit::createHour(status)));
        parts.push_back(measure(seconds % 3600 / 60, icu::MeasureUnit::createMinute(status)));
    } else if (seconds >= 60) {
        parts.push_back(measure(seconds / 60, icu::MeasureUnit::createMinute(status)));
        parts.push_back(measure(seconds % 60, icu::MeasureUnit::createSecond(status)));
    } else {
        parts.push_back(measure(seconds, icu::MeasureUnit::createSecond(status)));
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(parts.data(), static_cast<int32_t>(parts.size()), text, position, status);
    if (U_FAILURE(status))
        return QStringLiteral("%1 s").arg(seconds);
    return fromUnicode(text);
}

// The abbreviated date and the short time in the local time zone: "Jan 15, 2026, 12:00 PM".
QString dateTimeText(const QDateTime& moment)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(QLocale())));
    if (!format)
        return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return fromUnicode(text);
}

QLabel* makeLabel(const QString& text, TextStyle::Style style, TextStyle::Tone tone, const char* name = nullptr)
{
    auto* label = new QLabel(text);
    TextStyle::apply(label, style, tone);
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A title over a detail line, 3 points apart.
QWidget* makeLabelColumn(const QString& title, QLabel* detail)
{
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(3);
    QLabel* heading = makeLabel(title, TextStyle::Style::body, TextStyle::Tone::primary);
    // On a narrow page with a large font it goes onto a second line rather than push the button
    // beside it out of sight.
    heading->setWordWrap(true);
    box->addWidget(heading);
    box->addWidget(detail);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return column;
}

// A button of the small control size whose label can give way to a spinner.
QPushButton* makeSmallButton(const QString& text, const char* name, BusyIndicator** spinner = nullptr)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setFont(TextStyle::font(TextStyle::Style::subheadline, QApplication::font()));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumWidth(button->sizeHint().width());
    if (spinner) {
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        *spinner = new BusyIndicator(kSpinnerSize);
        (*spinner)->setObjectName(QLatin1String(name) + QStringLiteral("Spinner"));
        inside->addWidget(*spinner, 0, Qt::AlignCenter);
        (*spinner)->hide();
    }
    return button;
}

void setBusy(QPushButton* button, BusyIndicator* spinner, bool busy, const QString& label)
{
    button->setText(busy ? QString() : label);
    spinner->setVisible(busy);
}

void showSymbol(SymbolGlyph* view, const QString& symbol, Tint tint)
{
    view->setSymbol(symbol);
    view->setColor(tint);
}

QColor secondary(const QPalette& palette)
{
    return TextStyle::color(TextStyle::Tone::secondary, palette);
}

} // namespace

BackupSyncSettingsView::BackupSyncSettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("backupSyncSettingsView"));
    setWindowTitle(QStringLiteral("Backup & Sync"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(QStringLiteral("Backup & Sync"), this);
    outer->addWidget(form);
    buildSyncSection(*form);
    buildBackupSection(*form);

    m_lastSyncedTimer = new QTimer(this);
    m_lastSyncedTimer->setInterval(1000);
    connect(m_lastSyncedTimer, &QTimer::timeout, this, &BackupSyncSettingsView::updateLastSynced);

    PersistenceController& persistence = m_deps.persistence;
    connect(&persistence, &PersistenceController::isSyncingChanged, this, &BackupSyncSettingsView::updateSyncStatus);
    connect(&persistence, &PersistenceController::syncErrorChanged, this, &BackupSyncSettingsView::updateSyncStatus);
    connect(&persistence, &PersistenceController::syncDeviceRenewedChanged, this, &BackupSyncSettingsView::updateSyncStatus);
    connect(&persistence, &PersistenceController::lastSyncDateChanged, this, &BackupSyncSettingsView::updateLastSynced);

    loadBackupState();
    updateSyncStatus();
    updateLastSynced();
}

BackupSyncSettingsView::~BackupSyncSettingsView()
{
    delete m_dialog.data();
}

void BackupSyncSettingsView::buildSyncSection(SettingsForm& form)
{
    form.addSection(QStringLiteral("Folder Sync"));

    const QString help = QStringLiteral("Keep snippets in sync across all your computers. Takes effect after relaunch.");
    m_syncSwitch = new ToggleSwitch;
    m_syncSwitch->setObjectName(QStringLiteral("syncSwitch"));
    m_syncSwitch->setChecked(icloudSyncEnabled());
    m_syncSwitch->setToolTip(help);
    form.addRow(QStringLiteral("Sync through a folder"), m_syncSwitch)->setToolTip(help);
    // Only the user's own clicks count; filling the switch from the preference is no change.
    connect(m_syncSwitch, &ToggleSwitch::clicked, this, [this](bool checked) {
        m_deps.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, checked);
        iCloudToggleChanged(checked);
        updateSyncStatus();
        updateLastSynced();
    });

    auto* status = new QHBoxLayout;
    m_syncSpinner = new BusyIndicator(kSpinnerSize);
    m_syncSymbol = new SymbolGlyph(QStringLiteral("xmark.icloud"), QSize(kSymbolSize + 4, kSymbolSize + 4));
    m_syncStatusText = makeLabel(QString(), TextStyle::Style::subheadline, TextStyle::Tone::secondary, "syncStatusText");
    m_syncStatusText->setWordWrap(true);
    status->addWidget(m_syncSpinner);
    status->addWidget(m_syncSymbol);
    status->addWidget(m_syncStatusText, 1);
    m_syncStatusRow = form.addRow(status);
    status->setSpacing(kRowSpacing);
    m_syncStatusRow->setObjectName(QStringLiteral("syncStatusRow"));

    m_syncNoticeText = makeLabel(QString(), TextStyle::Style::caption, TextStyle::Tone::secondary, "syncNoticeText");
    m_syncNoticeText->setWordWrap(true);
    auto* notice = new QHBoxLayout;
    notice->addWidget(m_syncNoticeText, 1);
    m_syncNoticeRow = form.addRow(notice);
    m_syncNoticeRow->setObjectName(QStringLiteral("syncNoticeRow"));

    auto* lastSynced = new QHBoxLayout;
    m_lastSyncedText = makeLabel(QString(), TextStyle::Style::caption, TextStyle::Tone::tertiary, "lastSyncedText");
    lastSynced->addWidget(m_lastSyncedText);
    lastSynced->addStretch(1);
    m_refreshButton = new QToolButton;
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setText(QStringLiteral("Refresh"));
    SymbolIcon::showTinted(m_refreshButton, QStringLiteral("arrow.clockwise"), 16,
                           [](const QPalette& palette) { return palette.color(QPalette::ButtonText); });
    m_refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setFont(TextStyle::font(TextStyle::Style::caption, QApplication::font()));
    m_refreshButton->setToolTip(QStringLiteral("Reload snippets and look in the sync folder now — picks up changes from your other computers"));
    connect(m_refreshButton, &QToolButton::clicked, this, &BackupSyncSettingsView::refreshFromStore);
    lastSynced->addWidget(m_refreshButton);
    m_lastSyncedRow = form.addRow(lastSynced);
    m_lastSyncedRow->setObjectName(QStringLiteral("lastSyncedRow"));

    form.addRow(new SyncFolderRow(m_deps.defaults));

    form.addFooter(QStringLiteral("Snippets sync automatically in the background. Use Refresh if changes from another computer aren't appearing."));
}

void BackupSyncSettingsView::buildBackupSection(SettingsForm& form)
{
    form.addSection(QStringLiteral("File Backup"));

    auto* folder = new QHBoxLayout;
    m_folderText = new MiddleElidedLabel;
    TextStyle::apply(m_folderText, TextStyle::Style::caption, TextStyle::Tone::secondary);
    m_folderText->setObjectName(QStringLiteral("folderText"));
    folder->addWidget(makeLabelColumn(QStringLiteral("Backup Folder"), m_folderText), 1);
    m_chooseFolderButton = makeSmallButton(QStringLiteral("Choose…"), "chooseFolderButton");
    connect(m_chooseFolderButton, &QPushButton::clicked, this, &BackupSyncSettingsView::chooseBackupFolder);
    folder->addWidget(m_chooseFolderButton);
    form.addRow(folder);

    auto* backup = new QHBoxLayout;
    m_lastBackupText = makeLabel(QString(), TextStyle::Style::caption, TextStyle::Tone::secondary, "lastBackupText");
    backup->addWidget(makeLabelColumn(QStringLiteral("Last Backup"), m_lastBackupText), 1);
    m_backUpButton = makeSmallButton(QStringLiteral("Back Up Now"), "backUpButton", &m_backUpSpinner);
    connect(m_backUpButton, &QPushButton::clicked, this, &BackupSyncSettingsView::backUpNow);
    backup->addWidget(m_backUpButton);
    form.addRow(backup);

    auto* status = new QHBoxLayout;
    m_statusSymbol = new SymbolGlyph(QStringLiteral("checkmark.circle.fill"), QSize(kSymbolSize, kSymbolSize));
    m_statusText = makeLabel(QString(), TextStyle::Style::caption, TextStyle::Tone::secondary, "statusText");
    m_statusText->setWordWrap(true);
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(m_statusSymbol);
    status->addWidget(m_statusText, 1);
    m_statusRow = form.addRow(status);
    status->setSpacing(kRowSpacing);
    m_statusRow->setObjectName(QStringLiteral("statusRow"));

    auto* restore = new QHBoxLayout;
    QLabel* restoreDetail = makeLabel(QStringLiteral("Adds snippets and restores settings from a backup file"), TextStyle::Style::caption,
                                      TextStyle::Tone::secondary);
    restoreDetail->setWordWrap(true);
    restore->addWidget(makeLabelColumn(QStringLiteral("Restore from Backup"), restoreDetail), 1);
    m_restoreButton = makeSmallButton(QStringLiteral("Choose File…"), "restoreButton", &m_restoreSpinner);
    connect(m_restoreButton, &QPushButton::clicked, this, &BackupSyncSettingsView::chooseRestoreFile);
    restore->addWidget(m_restoreButton);
    form.addRow(restore);

    form.addFooter(QStringLiteral("Backups include all snippets and your app settings. Restoring is additive — existing snippets are never overwritten."));
    setStatusMessage(std::nullopt);
}

QFileDialog* BackupSyncSettingsView::openDialog() const
{
    // A closed dialog lingers until its deletion comes round.
    return m_dialog && m_dialog->isVisible() ? m_dialog.data() : nullptr;
}

bool BackupSyncSettingsView::raiseOpenDialog()
{
    QFileDialog* dialog = openDialog();
    if (!dialog)
        return false;
    dialog->raise();
    dialog->activateWindow();
    return true;
}

bool BackupSyncSettingsView::icloudSyncEnabled() const
{
    return m_deps.defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key);
}

void BackupSyncSettingsView::iCloudToggleChanged(bool enabled)
{
    // Switching off takes effect at the next launch; it also calls off a relaunch that switching
    // on has scheduled and that has not started yet.
    m_pendingRelaunch.cancel();
    if (!enabled)
        return;
    PersistenceController* persistence = &m_deps.persistence;
    // Bound to the store controller, not to the page: leaving the page does not call it off.
    m_pendingRelaunch = m_deps.scheduler.after(kRelaunchDelay, persistence, [persistence] { persistence->enableICloudSyncAndRelaunch(); });
}

void BackupSyncSettingsView::refreshFromStore()
{
    PersistenceController* persistence = &m_deps.persistence;
    persistence->viewContext().perform([persistence] { persistence->refreshAllObjects(); });
    // What failed to reach the folder, or was not read from it yet, is tried again now.
    persistence->synchronizeNow();
}

void BackupSyncSettingsView::loadBackupState()
{
    const QByteArray bookmark = m_deps.defaults.bytesValue(SettingsKeys::backupFolderBookmark.key).value_or(QByteArray());
    if (bookmark.isEmpty()) {
        m_backupFolder.reset();
        m_lastBackupDate.reset();
    } else {
        // A folder that is gone or cannot be written shows as not set; the stored bytes stay
        // until another folder is chosen.
        m_backupFolder = BackupFolderBookmark::resolve(bookmark);
        m_lastBackupDate = m_deps.defaults.dateValue(SettingsKeys::lastBackupDate.key);
    }
    updateBackupRows();
}

void BackupSyncSettingsView::chooseBackupFolder()
{
    if (raiseOpenDialog())
        return;
    auto* dialog = new QFileDialog(this, QStringLiteral("Select a folder for Quillmark backups"));
    dialog->setObjectName(QStringLiteral("backupFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setDirectory(chooserStartFolder(m_backupFolder.value_or(QString())));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        const std::optional<QByteArray> bookmark = BackupFolderBookmark::make(path);
        if (!bookmark)
            return; // not a folder that can be written: the previous choice stays
        m_deps.defaults.setBytes(SettingsKeys::backupFolderBookmark.key, *bookmark);
        m_backupFolder = QFile::decodeName(*bookmark);
        updateBackupRows();
    });
    m_dialog = dialog;
    dialog->open();
}

void BackupSyncSettingsView::chooseRestoreFile()
{
    if (m_isRestoring)
        return;
    if (raiseOpenDialog())
        return;
    auto* dialog = new QFileDialog(this, QStringLiteral("Restore from Backup"));
    dialog->setObjectName(QStringLiteral("restoreFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setMimeTypeFilters({QStringLiteral("application/json")});
    dialog->setDirectory(chooserStartFolder(m_backupFolder.value_or(QString())));
    connect(dialog, &QFileDialog::fileSelected, this, &BackupSyncSettingsView::restoreFromFile);
    m_dialog = dialog;
    dialog->open();
}

template <class Result>
void BackupSyncSettingsView::runInBackground(std::function<Result()> work, std::function<void(const Result&)> done)
{
    QPointer<BackupSyncSettingsView> page(this);
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done), page] {
        Result result = work();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return; // the application has ended meanwhile
        QMetaObject::invokeMethod(
            application,
            [page, done, result] {
                if (page)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void BackupSyncSettingsView::backUpNow()
{
    if (!m_backupFolder || m_isBackingUp)
        return;
    m_isBackingUp = true;
    setStatusMessage(std::nullopt);
    updateBackupRows();
    const QString folder = *m_backupFolder;
    runInBackground<BackupResult<QString>>([createBackup = m_deps.createBackup, folder] { return createBackup(folder); },
                                           [this](const BackupResult<QString>& result) { backupFinished(result); });
}

void BackupSyncSettingsView::backupFinished(const BackupResult<QString>& result)
{
    m_isBackingUp = false;
    if (result.isSuccess()) {
        const QDateTime now = m_deps.clock.now();
        m_lastBackupDate = now;
        m_deps.defaults.setDate(SettingsKeys::lastBackupDate.key, now);
        setStatusMessage(BackupStatusMessage::backupSaved(result.value()));
    } else {
        setStatusMessage(BackupStatusMessage::backupFailed(result.error()));
    }
    updateBackupRows();
}

void BackupSyncSettingsView::restoreFromFile(const QString& filePath)
{
    if (filePath.isEmpty() || m_isRestoring)
        return;
    m_isRestoring = true;
    setStatusMessage(std::nullopt);
    updateBackupRows();
    runInBackground<BackupResult<RestoreResult>>([restore = m_deps.restore, filePath] { return restore(filePath); },
                                                 [this](const BackupResult<RestoreResult>& result) { restoreFinished(result); });
}

void BackupSyncSettingsView::restoreFinished(const BackupResult<RestoreResult>& result)
{
    m_isRestoring = false;
    setStatusMessage(result.isSuccess() ? BackupStatusMessage::restored(result.value()) : BackupStatusMessage::restoreFailed(result.error()));
    updateBackupRows();
}

void BackupSyncSettingsView::updateSyncStatus()
{
    const PersistenceController& persistence = m_deps.persistence;
    m_syncSpinner->setVisible(persistence.isSyncing());
    m_syncSymbol->setVisible(!persistence.isSyncing());
    m_syncStatusText->setTextInteractionFlags(Qt::NoTextInteraction);
    if (persistence.isSyncing()) {
        m_syncStatusText->setText(QStringLiteral("Syncing…"));
        TextStyle::setTextColor(m_syncStatusText, secondary);
    } else if (persistence.syncError()) {
        showSymbol(m_syncSymbol, QStringLiteral("exclamationmark.icloud.fill"), TextStyle::orange);
        m_syncStatusText->setText(QStringLiteral("Sync error: ") + persistence.syncError()->localizedDescription());
        m_syncStatusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        TextStyle::setTextColor(m_syncStatusText, TextStyle::orange);
    } else if (icloudSyncEnabled()) {
        showSymbol(m_syncSymbol, QStringLiteral("checkmark.icloud.fill"), TextStyle::green);
        m_syncStatusText->setText(QStringLiteral("Snippets are synced via the sync folder."));
        TextStyle::setTextColor(m_syncStatusText, secondary);
    } else {
        showSymbol(m_syncSymbol, QStringLiteral("xmark.icloud"), secondary);
        m_syncStatusText->setText(QStringLiteral("Folder sync is off. Snippets stored locally only."));
        TextStyle::setTextColor(m_syncStatusText, secondary);
    }
    m_refreshButton->setEnabled(!persistence.isSyncing());
    // That nothing was lost is said only once it is so: until then the other computer's files may
    // still be unread, or this one's not yet out under the new name.
    m_syncNoticeText->setText(persistence.syncDeviceRenewalComplete()
                                  ? QStringLiteral("Another computer was syncing under this one’s name, so this one now has a name of its own. Nothing was lost.")
                                  : QStringLiteral("Another computer was syncing under this one’s name, so this one now has a name of its own."));
    m_syncNoticeRow->setVisible(persistence.syncDeviceRenewed());
}

void BackupSyncSettingsView::updateLastSynced()
{
    const bool enabled = icloudSyncEnabled();
    m_lastSyncedRow->setVisible(enabled);
    const std::optional<QDateTime>& last = m_deps.persistence.lastSyncDate();
    if (last)
        m_lastSyncedText->setText(QStringLiteral("Last synced ") + elapsedText(last->secsTo(m_deps.clock.now())) + QStringLiteral(" ago"));
    else
        m_lastSyncedText->setText(QStringLiteral("Not yet synced this session"));
    // The elapsed time is live, but only while someone can see it.
    const bool tick = enabled && last && isVisible();
    if (tick && !m_lastSyncedTimer->isActive())
        m_lastSyncedTimer->start();
    else if (!tick)
        m_lastSyncedTimer->stop();
}

void BackupSyncSettingsView::updateBackupRows()
{
    m_folderText->setFullText(m_backupFolder ? BackupFolderBookmark::displayPath(*m_backupFolder) : QStringLiteral("Not set"));
    m_lastBackupText->setText(m_lastBackupDate ? dateTimeText(*m_lastBackupDate) : QStringLiteral("Never"));
    setBusy(m_backUpButton, m_backUpSpinner, m_isBackingUp, QStringLiteral("Back Up Now"));
    m_backUpButton->setEnabled(m_backupFolder && !m_isBackingUp);
    setBusy(m_restoreButton, m_restoreSpinner, m_isRestoring, QStringLiteral("Choose File…"));
    m_restoreButton->setEnabled(!m_isRestoring);
}

void BackupSyncSettingsView::setStatusMessage(std::optional<QString> message)
{
    m_backupStatusMessage = std::move(message);
    m_statusRow->setVisible(m_backupStatusMessage.has_value());
    if (!m_backupStatusMessage)
        return;
    const bool success = BackupStatusMessage::isSuccess(*m_backupStatusMessage);
    showSymbol(m_statusSymbol, success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
               success ? TextStyle::green : TextStyle::orange);
    m_statusText->setText(BackupStatusMessage::textBesideSymbol(*m_backupStatusMessage));
}

void BackupSyncSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadBackupState();
    updateLastSynced();
}

void BackupSyncSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_lastSyncedTimer->stop();
}

} // namespace quillmark
