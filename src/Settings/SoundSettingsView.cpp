#include "Settings/SoundSettingsView.h"

#include "Expansion/SoundService.h"
#include "Platform/SoundPlayer.h"
#include "Settings/SettingsForm.h"
#include "Widgets/Prompter.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace quillmark {

namespace {

bool isAudioType(const QMimeType& type)
{
    if (type.name().startsWith(QLatin1String("audio/")))
        return true;
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor.startsWith(QLatin1String("audio/")))
            return true;
    }
    return false;
}

// The picker offers only files that the MIME database knows as sound.
QString audioNameFilter()
{
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (!isAudioType(type))
            continue;
        for (const QString& pattern : type.globPatterns()) {
            if (!patterns.contains(pattern))
                patterns << pattern;
        }
    }
    patterns.sort();
    return QStringLiteral("Sound files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// A name typed into the picker can still be anything: the file itself must be a sound.
bool isReadableSoundFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    return isAudioType(QMimeDatabase().mimeTypeForFile(info));
}

QString startFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QDir(music).exists() ? music : QDir::homePath();
}

} // namespace

const QStringList& SoundSettingsView::systemSounds()
{
    return SoundPlayer::systemSoundNames();
}

SoundSettingsView::SoundSettingsView(SoundService& soundService, QWidget* parent) : QWidget(parent), m_sound(soundService)
{
    setObjectName(QStringLiteral("soundSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(QStringLiteral("Sound"), this);
    layout->addWidget(form);

    form->addSection(QStringLiteral("Feedback"));
    m_switch = new ToggleSwitch;
    m_switch->setObjectName(QStringLiteral("soundEnabledSwitch"));
    form->addRow(QStringLiteral("Play sound on expansion"), m_switch);
    m_volume = new QSlider(Qt::Horizontal);
    m_volume->setObjectName(QStringLiteral("volumeSlider"));
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    m_volume->setRange(0, kVolumeSteps);
    m_volume->setSingleStep(kVolumeSteps / 20);
    m_volume->setPageStep(kVolumeSteps / 10);
    auto* volumeLayout = new QHBoxLayout;
    auto* volumeLabel = new QLabel(QStringLiteral("Volume"));
    volumeLabel->setBuddy(m_volume);
    volumeLayout->addWidget(volumeLabel);
    volumeLayout->addWidget(m_volume, 1);
    m_volumeRow = form->addRow(volumeLayout);

    form->addSection(QStringLiteral("Sound"));
    m_picker = new QComboBox;
    m_picker->setObjectName(QStringLiteral("soundPicker"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setMinimumWidth(160);
    m_pickerRow = form->addRow(QStringLiteral("Sound"), m_picker);
    m_preview = new QPushButton(QStringLiteral("Preview"));
    m_preview->setObjectName(QStringLiteral("previewButton"));
    auto* previewLayout = new QHBoxLayout;
    previewLayout->addWidget(m_preview);
    previewLayout->addStretch(1);
    form->addRow(previewLayout);
    m_cannotPlay = new QLabel(QStringLiteral("No sound can be played: no sound server or audio output was found on this computer."));
    m_cannotPlay->setObjectName(QStringLiteral("cannotPlayNote"));
    m_cannotPlay->setTextFormat(Qt::PlainText);
    m_cannotPlay->setWordWrap(true);
    TextStyle::apply(m_cannotPlay, TextStyle::Style::caption, TextStyle::Tone::secondary);
    m_cannotPlay->hide();
    auto* noteLayout = new QHBoxLayout;
    noteLayout->addWidget(m_cannotPlay, 1);
    QWidget* noteRow = form->addRow(noteLayout);
    // The row shows with its note and not before, so the group has no empty row meanwhile.
    noteRow->setVisible(false);
    noteRow->setMinimumHeight(0);
    m_cannotPlayRow = noteRow;

    fillFeedback();
    fillPicker();

    // The controls report what the user does; the service reports every change, whoever made it.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) { m_sound.setSoundEnabled(on); });
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { m_sound.setVolume(float(value) / float(kVolumeSteps)); });
    connect(m_picker, &QComboBox::activated, this, &SoundSettingsView::pickerActivated);
    connect(m_preview, &QPushButton::clicked, this, &SoundSettingsView::preview);

    connect(&m_sound, &SoundService::soundEnabledChanged, this, &SoundSettingsView::fillFeedback);
    connect(&m_sound, &SoundService::volumeChanged, this, &SoundSettingsView::fillFeedback);
    connect(&m_sound, &SoundService::customSoundURLChanged, this, &SoundSettingsView::fillPicker);
    connect(&m_sound, &SoundService::selectedSoundNameChanged, this, [this](const QString& name) {
        fillPicker();
        soundSelectionChanged(name);
    });
}

void SoundSettingsView::fillFeedback()
{
    const bool enabled = m_sound.soundEnabled();
    {
        const QSignalBlocker blockSwitch(m_switch);
        const QSignalBlocker blockSlider(m_volume);
        m_switch->setChecked(enabled);
        m_volume->setValue(int(std::lround(m_sound.volume() * kVolumeSteps)));
    }
    // The switch itself always stays usable.
    m_volumeRow->setEnabled(enabled);
    m_pickerRow->setEnabled(enabled);
    m_preview->setEnabled(enabled);
}

void SoundSettingsView::fillPicker()
{
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    for (const QString& name : systemSounds())
        m_picker->addItem(name, name);
    m_picker->insertSeparator(m_picker->count());
    const QString selected = m_sound.selectedSoundName();
    const QUrl custom = m_sound.customSoundURL();
    if (selected == SoundService::kCustomSelection && !custom.isEmpty())
        m_picker->addItem(QFileInfo(custom.toLocalFile()).fileName(), SoundService::kCustomSelection);
    m_picker->addItem(QStringLiteral("Custom file…"), kPickTag);
    // A name we do not offer (left by a hand edit) shows no item rather than a wrong one.
    m_picker->setCurrentIndex(m_picker->findData(selected));
}

void SoundSettingsView::pickerActivated(int index)
{
    const QString value = m_picker->itemData(index).toString();
    if (value == kPickTag) {
        soundSelectionChanged(kPickTag);
        return;
    }
    // Choosing the item already selected changes nothing and plays nothing; a real change comes
    // back through the service's signal, which previews it.
    if (value != m_sound.selectedSoundName())
        m_sound.setSelectedSoundName(value);
}

void SoundSettingsView::soundSelectionChanged(const QString& selection)
{
    if (selection == kPickTag) {
        openFilePicker();
        // The picker item is never stored: the selection goes straight to what it falls back to.
        const QString fallback = m_sound.customSoundURL().isEmpty() ? kPickFallbackSound : SoundService::kCustomSelection;
        if (fallback != m_sound.selectedSoundName()) {
            m_sound.setSelectedSoundName(fallback); // previews through the service's signal
        } else {
            fillPicker();
            soundSelectionChanged(fallback);
        }
        return;
    }
    if (selection == SoundService::kCustomSelection)
        m_sound.playCustomSound();
    else
        m_sound.playSystemSound(selection);
    noteWhetherHeard();
}

void SoundSettingsView::noteWhetherHeard()
{
    // Once shown the note stays: it is the one place the page says so, not a message per press.
    if (m_cannotPlayRow->isHidden() && !m_sound.canPlayAudio()) {
        m_cannotPlay->show();
        m_cannotPlayRow->show();
    }
}

void SoundSettingsView::preview()
{
    const QString selected = m_sound.selectedSoundName();
    if (selected == SoundService::kCustomSelection)
        m_sound.playCustomSound();
    else
        m_sound.playSystemSound(selected);
    noteWhetherHeard();
}

void SoundSettingsView::openFilePicker()
{
    if (m_filePicker)
        return;
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose a Sound File"), startFolder());
    dialog->setObjectName(QStringLiteral("soundFilePicker"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(audioNameFilter());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, &SoundSettingsView::importSound);
    // Choosing and cancelling both close it; it deletes itself a moment later.
    connect(dialog, &QDialog::finished, this, [this] { m_filePicker.clear(); });
    m_filePicker = dialog;
    dialog->open();
}

void SoundSettingsView::importSound(const QStringList& chosenFiles)
{
    if (chosenFiles.isEmpty())
        return;
    const QString path = chosenFiles.first();
    if (!isReadableSoundFile(path)) {
        showNotASound(path);
        return;
    }
    // The service copies the file, points the custom sound at it and selects it; a change of the
    // selection previews the new sound through the service's signal.
    m_sound.importCustomSound(QUrl::fromLocalFile(path));
}

void SoundSettingsView::showNotASound(const QString& path)
{
    Prompter::show(window(), {.title = QStringLiteral("Not a Sound File"),
                              .message = QStringLiteral("“%1” is not a sound file. Choose a file such as WAV, OGG, FLAC or MP3.")
                                             .arg(QFileInfo(path).fileName()),
                              .buttons = {{QStringLiteral("OK"), Prompter::Role::Normal, {}}}});
}

} // namespace quillmark
