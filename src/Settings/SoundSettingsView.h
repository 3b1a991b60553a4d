#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace quillmark {

class SoundService;
class ToggleSwitch;

// The Sound page: whether a sound plays after each expansion, its volume, which of our sounds it
// is or a sound file of the user's own. Every control writes straight into the sound service,
// which stores and mirrors the change; the page keeps only whether its file picker is open.
class SoundSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SoundSettingsView(SoundService& soundService, QWidget* parent = nullptr);

    // The sounds the picker offers, in order; each name is shown and stored as it is.
    static const QStringList& systemSounds();
    // The picker item "Custom file…". It opens the file picker and never becomes the selection.
    static inline const QString kPickTag = QStringLiteral("__pick__");
    // What the selection falls back to while a first custom file is being chosen.
    static inline const QString kPickFallbackSound = QStringLiteral("Basso");
    // The picker's slider works in thousandths of the volume.
    static constexpr int kVolumeSteps = 1000;

    // Runs for every change of the selected sound while the page is shown, whoever made it:
    // previews the new sound. "__pick__" opens the file picker instead and puts the selection
    // back on the custom sound, or on "Basso" when there is none, previewing that.
    void soundSelectionChanged(const QString& selection);
    // "Preview": plays the selected sound.
    void preview();
    // The file picker's choice: the first file, when it is a sound, becomes the custom sound.
    void importSound(const QStringList& chosenFiles);

    bool showFilePicker() const { return m_filePicker != nullptr; }

    // Parts, for tests.
    ToggleSwitch* soundSwitch() const { return m_switch; }
    QWidget* volumeRow() const { return m_volumeRow; }
    QSlider* volumeSlider() const { return m_volume; }
    QComboBox* soundPicker() const { return m_picker; }
    QWidget* pickerRow() const { return m_pickerRow; }
    QPushButton* previewButton() const { return m_preview; }
    // Says that sounds cannot be heard here; shown after the first preview that played nothing.
    QLabel* cannotPlayNote() const { return m_cannotPlay; }
    QFileDialog* filePicker() const { return m_filePicker; }

private:
    void pickerActivated(int index);
    void openFilePicker();
    // Puts the service's values into the controls without any control reporting a change.
    void fillPicker();
    void fillFeedback();
    // Shows the note that nothing can be heard, after a play that nothing could be heard of.
    void noteWhetherHeard();
    void showNotASound(const QString& path);

    SoundService& m_sound;
    ToggleSwitch* m_switch = nullptr;
    QWidget* m_volumeRow = nullptr;
    QSlider* m_volume = nullptr;
    QComboBox* m_picker = nullptr;
    QWidget* m_pickerRow = nullptr;
    QPushButton* m_preview = nullptr;
    QLabel* m_cannotPlay = nullptr;
    QWidget* m_cannotPlayRow = nullptr;
    QPointer<QFileDialog> m_filePicker;
};

} // namespace quillmark
