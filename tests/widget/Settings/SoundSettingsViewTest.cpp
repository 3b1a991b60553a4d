#include "Settings/SoundSettingsView.h"

#include "Expansion/ExpansionKeys.h"
#include "SettingsPageHost.h"
#include "Widgets/Prompter.h"
#include "Widgets/ToggleSwitch.h"
#include "support/SettingsTestServices.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// A short, valid 16-bit mono PCM WAV file.
QString writeWav(const QString& path, int samples = 800)
{
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const qint16 value = qint16((i % 40 < 20 ? 1 : -1) * 6000);
        pcm.append(reinterpret_cast<const char*>(&value), 2);
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    QByteArray wav = "RIFF" + le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) +
                     le32(88200) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size())) + pcm;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(wav);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList itemTexts(const QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << (picker->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                      ? QStringLiteral("---")
                      : picker->itemText(i));
    return texts;
}

class SoundPage : public ::testing::Test {
protected:
    SettingsTestServices services;
    SettingsPageHost host;
    SoundSettingsView* page = nullptr;

    void open()
    {
        services.build();
        page = host.show([this](QWidget* parent) { return new SoundSettingsView(*services.sound, parent); });
        services.takePlayed();
        services.pushes.clear();
    }

    SoundService& sound() { return *services.sound; }
    QComboBox* picker() { return page->soundPicker(); }

    void choose(const QString& text) { chooseItem(picker(), text); }

    QFileDialog* waitForFilePicker()
    {
        waitUntil([&] { return page->filePicker() && page->filePicker()->isVisible(); });
        return page->filePicker();
    }

    void chooseFile(const QString& path)
    {
        QFileDialog* dialog = waitForFilePicker();
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(QFileInfo(path).fileName());
        static_cast<QDialog*>(dialog)->accept(); // the dialog's own "Open"
        ASSERT_TRUE(waitUntil([&] { return !page->showFilePicker(); }));
    }

    void cancelFilePicker()
    {
        QFileDialog* dialog = waitForFilePicker();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return !page->showFilePicker(); }));
    }

    QString copied(const QString& name) const { return services.soundsFolder() + QLatin1Char('/') + name; }

    // No "Custom file…" tag may ever reach the preferences or the mirror.
    void expectPickTagNeverStored()
    {
        EXPECT_NE(services.defaults.stringValue(ExpansionKeys::selectedSound.key), SoundSettingsView::kPickTag);
        for (const auto& [key, value] : services.pushes)
            EXPECT_NE(value.toString(), SoundSettingsView::kPickTag) << key.toStdString();
    }
};

TEST_F(SoundPage, FillingThePageWritesNothingAndPlaysNothing)
{
    const QString custom = writeWav(testHome() + QStringLiteral("/data/Quillmark/Sounds/chime.wav"));
    struct Case {
        const char* name;
        QString selected;
        bool enabled;
        double volume;
        QString shown;
        bool customItem;
    };
    const std::vector<Case> cases = {
        {"a system sound, sounds off", QStringLiteral("Glass"), false, 0.25, QStringLiteral("Glass"), false},
        {"the custom file", QStringLiteral("custom"), true, 1.0, QStringLiteral("chime.wav"), true},
        {"a name we do not offer", QStringLiteral("Chime"), true, 0.0, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTestServices fresh;
        fresh.defaults.setString(ExpansionKeys::selectedSound.key, c.selected);
        fresh.defaults.setBool(ExpansionKeys::soundEnabled.key, c.enabled);
        fresh.defaults.setDouble(ExpansionKeys::soundVolume.key, c.volume);
        fresh.defaults.setString(ExpansionKeys::customSoundPath.key, custom);
        fresh.build();
        const QVariantMap stored = [&] {
            QVariantMap values;
            for (const QString& key : fresh.defaults.keys())
                values.insert(key, fresh.defaults.value(key));
            return values;
        }();
        fresh.pushes.clear();

        SettingsPageHost localHost;
        auto* view = localHost.show([&](QWidget* parent) { return new SoundSettingsView(*fresh.sound, parent); });
        QApplication::processEvents();

        EXPECT_EQ(view->soundSwitch()->isChecked(), c.enabled);
        EXPECT_EQ(view->volumeSlider()->value(), int(c.volume * SoundSettingsView::kVolumeSteps));
        EXPECT_EQ(view->soundPicker()->currentText(), c.shown);
        EXPECT_EQ(view->soundPicker()->findText(QStringLiteral("chime.wav")) >= 0, c.customItem);
        EXPECT_TRUE(fresh.pushes.empty());
        EXPECT_TRUE(fresh.player.played.empty());
        for (const QString& key : fresh.defaults.keys())
            EXPECT_EQ(fresh.defaults.value(key), stored.value(key)) << key.toStdString();
        EXPECT_EQ(fresh.defaults.keys().size(), stored.size());
    }
}

TEST_F(SoundPage, PickerListsTheSoundsThenTheCustomFileEntries)
{
    open();
    QStringList expected = SoundSettingsView::systemSounds();
    ASSERT_EQ(expected.size(), 14);
    EXPECT_EQ(expected.first(), "Basso");
    EXPECT_EQ(expected.last(), "Tink");
    expected << QStringLiteral("---") << QStringLiteral("Custom file…");
    EXPECT_EQ(itemTexts(picker()), expected);
    EXPECT_EQ(picker()->currentText(), "Tink");

    // The custom item shows the file's name, and only while the custom sound is selected.
    sound().setCustomSoundURL(QUrl::fromLocalFile(writeWav(testHome() + QStringLiteral("/bell.wav"))));
    EXPECT_EQ(itemTexts(picker()), expected) << "a system sound is selected";
    sound().setSelectedSoundName(QStringLiteral("custom"));
    expected.insert(expected.size() - 1, QStringLiteral("bell.wav"));
    EXPECT_EQ(itemTexts(picker()), expected);
    EXPECT_EQ(picker()->currentText(), "bell.wav");
}

TEST(SoundPageControls, EveryControlWritesItsSettingAndMirrorsIt)
{
    struct Case {
        const char* name;
        std::function<void(SoundSettingsView&)> act;
        QString key;
        QVariant stored;
        QStringList played;
    };
    const std::vector<Case> cases = {
        {"the switch", [](SoundSettingsView& p) { QTest::mouseClick(p.soundSwitch(), Qt::LeftButton); },
         ExpansionKeys::soundEnabled.key, false, {}},
        {"the volume slider, by keyboard",
         [](SoundSettingsView& p) {
             p.volumeSlider()->setFocus();
             QTest::keyClick(p.volumeSlider(), Qt::Key_PageDown);
         },
         ExpansionKeys::soundVolume.key, 0.7, {}},
        {"the sound picker", [](SoundSettingsView& p) { chooseItem(p.soundPicker(), QStringLiteral("Glass")); },
         ExpansionKeys::selectedSound.key, QStringLiteral("Glass"), {QStringLiteral("System:Glass")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTestServices services;
        services.build();
        SettingsPageHost host;
        auto* page = host.show([&](QWidget* parent) { return new SoundSettingsView(*services.sound, parent); });
        c.act(*page);
        const QVariant stored = services.defaults.value(c.key);
        if (c.stored.typeId() == QMetaType::Double)
            EXPECT_NEAR(stored.toDouble(), c.stored.toDouble(), 1e-6);
        else
            EXPECT_EQ(stored, c.stored);
        ASSERT_EQ(services.pushes.size(), 1u);
        EXPECT_EQ(services.pushes[0].first, c.key);
        EXPECT_EQ(services.takePlayed(), c.played) << "the slider and the switch play nothing";
    }
}

TEST_F(SoundPage, ChoosingTheSelectedSoundAgainPlaysNothing)
{
    open();
    choose(QStringLiteral("Glass"));
    EXPECT_EQ(services.takePlayed(), QStringList{"System:Glass"});
    choose(QStringLiteral("Glass"));
    EXPECT_TRUE(services.takePlayed().isEmpty());
}

TEST_F(SoundPage, ControlsAreDisabledWhileSoundIsOff)
{
    open();
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        if (page->soundSwitch()->isChecked() != on)
            QTest::mouseClick(page->soundSwitch(), Qt::LeftButton);
        EXPECT_EQ(sound().soundEnabled(), on);
        EXPECT_TRUE(page->soundSwitch()->isEnabled());
        EXPECT_EQ(page->volumeRow()->isEnabled(), on);
        EXPECT_EQ(page->volumeSlider()->isEnabled(), on);
        EXPECT_EQ(picker()->isEnabled(), on);
        EXPECT_EQ(page->pickerRow()->isEnabled(), on);
        EXPECT_EQ(page->previewButton()->isEnabled(), on);
    }
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(services.takePlayed().isEmpty()) << "a disabled Preview refuses the click";

    // A change from elsewhere (the preference mirror, a restore) is followed at once.
    sound().setSoundEnabled(true);
    EXPECT_TRUE(page->soundSwitch()->isChecked());
    EXPECT_TRUE(page->previewButton()->isEnabled());
}

TEST_F(SoundPage, PreviewPlaysTheSelectionAtTheCurrentVolume)
{
    const QString file = writeWav(testHome() + QStringLiteral("/chime.wav"));
    open();
    page->volumeSlider()->setFocus();
    QTest::keyClick(page->volumeSlider(), Qt::Key_Home);
    EXPECT_EQ(sound().volume(), 0.0f);
    EXPECT_TRUE(services.takePlayed().isEmpty()) << "moving the slider plays nothing";

    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    ASSERT_EQ(services.player.played.size(), 1u);
    EXPECT_EQ(services.player.played[0].nameOrPath, "Tink");
    EXPECT_EQ(services.player.played[0].volume, 0.0f) << "inaudible, but played";
    services.takePlayed();

    sound().setCustomSoundURL(QUrl::fromLocalFile(file));
    sound().setSelectedSoundName(QStringLiteral("custom"));
    services.takePlayed();
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    EXPECT_EQ(services.takePlayed(), QStringList{"Custom:" + file});

    services.player.unopenable.insert(file);
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    EXPECT_EQ(services.takePlayed(), QStringList{"System:Tink"}) << "an unreadable custom file plays Tink";
}

TEST_F(SoundPage, CustomFileWithoutAnImportedSoundFallsBackToBassoAndCancelKeepsIt)
{
    open();
    choose(QStringLiteral("Custom file…"));
    EXPECT_TRUE(page->showFilePicker());
    EXPECT_EQ(sound().selectedSoundName(), "Basso");
    EXPECT_EQ(picker()->currentText(), "Basso");
    EXPECT_EQ(services.takePlayed(), QStringList{"System:Basso"});
    EXPECT_FALSE(waitForFilePicker()->nameFilters().isEmpty());
    EXPECT_TRUE(waitForFilePicker()->nameFilters().first().contains(QLatin1String("*.wav")));

    cancelFilePicker();
    EXPECT_EQ(sound().selectedSoundName(), "Basso");
    EXPECT_TRUE(sound().customSoundURL().isEmpty());
    EXPECT_TRUE(services.takePlayed().isEmpty());
    expectPickTagNeverStored();
}

TEST_F(SoundPage, ImportingFirstThenSecondCustomFile)
{
    const QString chime = writeWav(testHome() + QStringLiteral("/Music/chime.wav"));
    const QString bell = writeWav(testHome() + QStringLiteral("/Music/bell.wav"), 400);
    open();

    // First import: Basso plays as the picker opens, then the new file.
    choose(QStringLiteral("Custom file…"));
    EXPECT_EQ(services.takePlayed(), QStringList{"System:Basso"});
    chooseFile(chime);
    EXPECT_EQ(sound().selectedSoundName(), "custom");
    EXPECT_EQ(sound().customSoundURL(), QUrl::fromLocalFile(copied("chime.wav")));
    EXPECT_EQ(readAll(copied("chime.wav")), readAll(chime));
    EXPECT_EQ(services.takePlayed(), QStringList{"Custom:" + copied("chime.wav")});
    QStringList items = itemTexts(picker());
    EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"chime.wav", "Custom file…"}));
    EXPECT_EQ(picker()->currentText(), "chime.wav");

    // Second import while "custom" is selected: the previous file plays as the picker opens, the
    // new one replaces it in the list, and nothing more plays.
    choose(QStringLiteral("Custom file…"));
    EXPECT_EQ(sound().selectedSoundName(), "custom");
    EXPECT_EQ(services.takePlayed(), QStringList{"Custom:" + copied("chime.wav")});
    chooseFile(bell);
    EXPECT_EQ(sound().customSoundURL(), QUrl::fromLocalFile(copied("bell.wav")));
    EXPECT_EQ(picker()->currentText(), "bell.wav");
    EXPECT_EQ(picker()->findText(QStringLiteral("chime.wav")), -1);
    EXPECT_TRUE(services.takePlayed().isEmpty());
    expectPickTagNeverStored();
}

TEST_F(SoundPage, CustomFileWithAnImportedSoundButASystemSoundSelected)
{
    const QString chime = writeWav(services.soundsFolder() + QStringLiteral("/chime.wav"));
    services.defaults.setString(ExpansionKeys::customSoundPath.key, chime);
    services.defaults.setString(ExpansionKeys::selectedSound.key, QStringLiteral("Pop"));
    open();
    EXPECT_EQ(picker()->findText(QStringLiteral("chime.wav")), -1);

    choose(QStringLiteral("Custom file…"));
    EXPECT_EQ(sound().selectedSoundName(), "custom");
    EXPECT_EQ(picker()->currentText(), "chime.wav");
    EXPECT_EQ(services.takePlayed(), QStringList{"Custom:" + chime});

    // Choosing the very file that already is the custom sound keeps it.
    const QByteArray before = readAll(chime);
    chooseFile(chime);
    EXPECT_EQ(sound().selectedSoundName(), "custom");
    EXPECT_EQ(sound().customSoundURL(), QUrl::fromLocalFile(chime));
    EXPECT_EQ(readAll(chime), before);
    EXPECT_TRUE(services.takePlayed().isEmpty());
    expectPickTagNeverStored();
}

TEST_F(SoundPage, AFileThatIsNoSoundIsRefusedWithAMessage)
{
    const QString notes = testHome() + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a sound\n");
    }
    open();
    choose(QStringLiteral("Custom file…"));
    services.takePlayed();
    QFileDialog* dialog = waitForFilePicker();
    ASSERT_NE(dialog, nullptr);
    // Typed by name, past the dialog's filter.
    page->importSound({notes});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = host.window->findChild<QMessageBox*>(Prompter::objectName());
        return box && box->isVisible();
    }));
    EXPECT_TRUE(box->text().contains(QLatin1String("notes.txt")) || box->informativeText().contains(QLatin1String("notes.txt")));
    EXPECT_EQ(sound().selectedSoundName(), "Basso");
    EXPECT_TRUE(sound().customSoundURL().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copied("notes.txt")));
    EXPECT_TRUE(services.takePlayed().isEmpty());
    box->reject();
    dialog->reject();
}

TEST_F(SoundPage, ChangesMadeElsewhereAreShownWithoutBeingWrittenAgain)
{
    // The preference mirror and a restore set the service while the page is shown.
    struct Case {
        const char* name;
        std::function<void(SoundService&)> change;
        std::function<bool(SoundSettingsView&)> shown;
        QStringList played;
    };
    const std::vector<Case> cases = {
        {"sound", [](SoundService& s) { s.setSelectedSoundName(QStringLiteral("Hero")); },
         [](SoundSettingsView& p) { return p.soundPicker()->currentText() == QLatin1String("Hero"); }, {"System:Hero"}},
        {"volume", [](SoundService& s) { s.setVolume(0.3f); },
         [](SoundSettingsView& p) { return p.volumeSlider()->value() == 300; }, {}},
        {"switch", [](SoundService& s) { s.setSoundEnabled(false); },
         [](SoundSettingsView& p) { return !p.soundSwitch()->isChecked() && !p.previewButton()->isEnabled(); }, {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.pushes.clear();
        c.change(sound());
        EXPECT_TRUE(c.shown(*page));
        EXPECT_EQ(services.pushes.size(), 1u) << "only the service's own push, none from the page";
        EXPECT_EQ(services.takePlayed(), c.played);
    }
}

TEST_F(SoundPage, Screenshots)
{
    const QString chime = writeWav(services.soundsFolder() + QStringLiteral("/chime.wav"));
    services.defaults.setString(ExpansionKeys::customSoundPath.key, chime);
    open();
    host.screenshot(QStringLiteral("settings-sound"));
    sound().setSelectedSoundName(QStringLiteral("custom"));
    sound().setSoundEnabled(false);
    host.screenshot(QStringLiteral("settings-sound-off-custom"));
    {
        DarkPalette dark;
        SettingsPageHost darkHost;
        SettingsTestServices darkServices;
        darkServices.build();
        darkHost.show([&](QWidget* parent) { return new SoundSettingsView(*darkServices.sound, parent); });
        darkHost.screenshot(QStringLiteral("settings-sound-dark"));
        darkServices.sound->setCustomSoundURL(QUrl::fromLocalFile(chime));
        darkServices.sound->setSelectedSoundName(QStringLiteral("custom"));
        darkServices.sound->setSoundEnabled(false);
        darkHost.screenshot(QStringLiteral("settings-sound-off-custom-dark"));
    }
}

} // namespace

namespace {

// Without a sound server a preview is silent; the page says so once, in words, and says nothing
// where sounds can be heard.
class SoundPageWithoutAudio : public SoundPage, public ::testing::WithParamInterface<bool> {};

TEST_P(SoundPageWithoutAudio, APreviewThatCannotBeHeardSaysSoOnce)
{
    const bool audio = GetParam();
    services.player.hasAudioOutput = audio;
    open();
    EXPECT_FALSE(page->cannotPlayNote()->isVisible()) << "nothing is said before anything is played";
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    choose(QStringLiteral("Glass")); // a change of sound previews too
    EXPECT_EQ(services.takePlayed().size(), 4);
    QApplication::processEvents();
    EXPECT_EQ(page->cannotPlayNote()->isVisible(), !audio);
    EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("cannotPlayNote")).size(), 1) << "one note, however often it fails";
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(window) && window->isVisible()) << "no alert per press";
    if (!audio) {
        EXPECT_TRUE(page->cannotPlayNote()->text().contains(QStringLiteral("sound"))) << "in words";
        host.screenshot(QStringLiteral("settings-sound-cannot-play"));
    }
}

INSTANTIATE_TEST_SUITE_P(Audio, SoundPageWithoutAudio, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAudio" : "WithoutASoundServer"; });

} // namespace
