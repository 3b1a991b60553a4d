#include "App/MenuBarContentView.h"
#include "FakeShellServices.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Library/LibraryKeys.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/Pixels.h"
#include "support/QStringPrinter.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

class MenuBarContentViewTest : public ::testing::Test {
protected:
    MenuBarContentViewTest() : engine(log), store(log)
    {
        center.addObserver(LibraryKeys::openSettingsPanel, &observerContext,
                           [this] { log.add(QStringLiteral("post.openSettingsPanel")); });
    }

    std::unique_ptr<MenuBarContentView> makeView()
    {
        auto view = std::make_unique<MenuBarContentView>(MenuBarContentView::Dependencies{
            .engine = engine,
            .store = store,
            .scheduler = scheduler,
            .center = center,
            .openMainWindow = [this] { log.add(QStringLiteral("openMainWindow")); },
            .quit = [this] { log.add(QStringLiteral("quit")); },
            .openUrl = [this](const QUrl& url) { log.add(QStringLiteral("openUrl ") + url.toString()); },
        });
        view->show();
        return view;
    }

    template <typename T>
    T* child(MenuBarContentView& view, const char* name)
    {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    CallLog log;
    FakeExpansionEngine engine;
    FakeSnippetStore store;
    VirtualScheduler scheduler;
    NotificationCenter center;
    QObject observerContext;
};

TEST_F(MenuBarContentViewTest, StatusFollowsAccessTapAndSwitch)
{
    struct Case {
        bool granted;
        bool tap;
        bool enabled;
        const char* text;
        Tint color; // none: the palette's secondary colour
        bool warning;
    };
    const std::vector<Case> cases = {
        {true, true, true, "Active", TextStyle::green, false},
        {true, true, false, "Paused", {}, false},
        {false, false, true, "Needs Keyboard Access", TextStyle::orange, true},
        {false, false, false, "Needs Keyboard Access", TextStyle::orange, true},
        // Access was granted, but the tap has ended and waits to be started again.
        {true, false, true, "Needs Keyboard Access", TextStyle::orange, true},
        {true, false, false, "Needs Keyboard Access", TextStyle::orange, true},
    };
    store.storedCount = 3;
    auto view = makeView();
    for (const Case& c : cases) {
        engine.changeState(c.granted, c.enabled, c.tap);
        const std::string label = std::string(c.text) + (c.enabled ? " on" : " off") + (c.tap ? "" : " without tap");
        EXPECT_EQ(child<QLabel>(*view, "statusText")->text(), QString::fromLatin1(c.text)) << label;
        const QColor expected = c.color ? c.color(view->palette()) : view->palette().color(QPalette::PlaceholderText);
        EXPECT_EQ(view->statusColor(), expected) << label;
        EXPECT_EQ(child<QWidget>(*view, "accessibilityWarning")->isVisible(), c.warning) << label;
        EXPECT_EQ(child<ToggleSwitch>(*view, "expansionSwitch")->isChecked(), c.enabled) << label;
        EXPECT_EQ(child<QWidget>(*view, "statusRow")->accessibleName(),
                  QString::fromLatin1(c.text) + QStringLiteral(". 3 snippets")) << label;
        EXPECT_EQ(child<ToggleSwitch>(*view, "expansionSwitch")->toolTip(),
                  c.enabled ? QStringLiteral("Expansion enabled") : QStringLiteral("Expansion paused")) << label;
    }
}

TEST_F(MenuBarContentViewTest, CountsEveryStoredSnippetWithItsPlural)
{
    struct Case {
        int stored;
        const char* text;
    };
    const std::vector<Case> cases = {{0, "0 snippets"}, {1, "1 snippet"}, {2, "2 snippets"}, {21, "21 snippets"}};
    auto view = makeView();
    for (const Case& c : cases) {
        // The count comes from every stored snippet, trashed ones included, and follows changes.
        store.storedCount = c.stored;
        emit store.contentsChanged();
        EXPECT_EQ(child<QLabel>(*view, "countText")->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(MenuBarContentViewTest, ALibraryThatCouldNotBeOpenedIsSaidInPlaceOfTheCount)
{
    store.storedCount = 0;
    store.libraryOpen = false;
    for (bool granted : {true, false}) {
        engine.changeState(granted, true);
        auto view = makeView();
        auto* count = child<QLabel>(*view, "countText");
        const QString status = granted ? QStringLiteral("Active") : QStringLiteral("Needs Keyboard Access");
        EXPECT_EQ(count->text(), QStringLiteral("Library could not be opened")) << "not \"0 snippets\"";
        EXPECT_EQ(child<QWidget>(*view, "statusRow")->accessibleName(), status + QStringLiteral(". Library could not be opened"));
        // Both texts whole in the fixed width, also beside the longest status: the library's
        // words may take two lines, but none is cut.
        auto* statusText = child<QLabel>(*view, "statusText");
        EXPECT_GE(statusText->width(), statusText->fontMetrics().horizontalAdvance(status));
        EXPECT_LE(statusText->geometry().right(), count->geometry().left());
        for (const QString& word : count->text().split(QLatin1Char(' ')))
            EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(word)) << word.toStdString();
        EXPECT_GE(count->height(), count->heightForWidth(count->width()));
        EXPECT_LE(count->geometry().right(), view->width() - 16);
        if (!granted) {
            view->adjustSize();
            EXPECT_TRUE(view->grab().save(QDir(artifactsDir()).filePath(QStringLiteral("tray-window-library-unopened.png"))));
        }
    }

    // A library opened in its place: the count is back, at once.
    engine.changeState(true, true);
    auto view = makeView();
    store.storedCount = 1;
    store.openLibrary();
    EXPECT_EQ(child<QLabel>(*view, "countText")->text(), QStringLiteral("1 snippet"));
    EXPECT_EQ(child<QWidget>(*view, "statusRow")->accessibleName(), QStringLiteral("Active. 1 snippet"));
}

// The orange "Library could not be opened" and the Grant button's label on the accent read on
// what is behind them, in every palette.
TEST_F(MenuBarContentViewTest, ColouredTextsReadOnWhatIsBehindThem)
{
    store.libraryOpen = false;
    engine.changeState(false, true);
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        auto view = makeView();
        view->adjustSize();
        QApplication::processEvents();
        const QImage count = picture(child<QLabel>(*view, "countText"));
        const QColor ink = textInk(count, count.rect());
        EXPECT_GE(textContrast(count, count.rect()), 4.5) << "ink " << ink.name().toStdString();
        EXPECT_GT(ink.red(), ink.blue()) << "still orange";
        auto* grant = child<QPushButton>(*view, "grantButton");
        const QImage button = picture(grant);
        const QRect label = centredLabelArea(button, grant, grant->text());
        EXPECT_GE(labelContrast(button, label), 4.5) << "ink " << labelInk(button, label).name().toStdString();
        EXPECT_TRUE(view->grab().save(
            QDir(artifactsDir()).filePath(QStringLiteral("tray-window-library-unopened-%1.png").arg(QLatin1String(paletteName)))));
    }
}

// The status and the count beside it are secondary texts, fainter than the rest, yet they read
// on the popup in every palette, whatever they say.
TEST_F(MenuBarContentViewTest, TheStatusAndTheCountReadOnThePopup)
{
    struct Case {
        const char* what;
        bool enabled;
        int stored;
    };
    const Case cases[] = {{"active, none stored", true, 0}, {"paused, one stored", false, 1}};
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            engine.changeState(true, c.enabled, true);
            store.storedCount = c.stored;
            auto view = makeView();
            view->adjustSize();
            QApplication::processEvents();
            for (const char* name : {"statusText", "countText"}) {
                const QImage image = picture(child<QLabel>(*view, name));
                EXPECT_GE(textContrast(image, image.rect()), 4.5) << name << ", ink " << textInk(image, image.rect()).name().toStdString();
            }
        }
    }
}

TEST_F(MenuBarContentViewTest, SwitchWritesTheEngineFlag)
{
    engine.changeState(true, true);
    auto view = makeView();
    auto* toggle = child<ToggleSwitch>(*view, "expansionSwitch");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(engine.enabled);
    EXPECT_EQ(child<QLabel>(*view, "statusText")->text(), QStringLiteral("Paused"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(engine.enabled);
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("engine.setEnabled(false)"), QStringLiteral("engine.setEnabled(true)")}));
}

TEST_F(MenuBarContentViewTest, RowsOpenTheWindowPostSettingsLaterAndQuit)
{
    auto view = makeView();
    QTest::mouseClick(child<QPushButton>(*view, "openSnippetsRow"), Qt::LeftButton);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("openMainWindow")});

    log.entries.clear();
    QTest::mouseClick(child<QPushButton>(*view, "settingsRow"), Qt::LeftButton);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("openMainWindow")});
    scheduler.advance(149ms);
    EXPECT_EQ(log.count(QStringLiteral("post.openSettingsPanel")), 0);
    scheduler.advance(1ms);
    EXPECT_EQ(log.count(QStringLiteral("post.openSettingsPanel")), 1);

    // Two quick clicks post twice; the post survives the popup.
    QTest::mouseClick(child<QPushButton>(*view, "settingsRow"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*view, "settingsRow"), Qt::LeftButton);
    view.reset();
    scheduler.advance(150ms);
    EXPECT_EQ(log.count(QStringLiteral("post.openSettingsPanel")), 3);

    auto again = makeView();
    log.entries.clear();
    QTest::mouseClick(child<QPushButton>(*again, "quitRow"), Qt::LeftButton);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("quit")});
}

TEST_F(MenuBarContentViewTest, GrantProbesAgainStartsTheTapWhenNewlyPossibleAndOpensHelp)
{
    struct Case {
        const char* name;
        bool trusted;
        bool tapRunning;
        bool startsTap;
    };
    const std::vector<Case> cases = {
        {"still missing", false, false, false},
        {"granted meanwhile", true, false, true},
        {"granted and tap already there", true, true, false},
    };
    for (const Case& c : cases) {
        engine.changeState(false, true);
        engine.trusted = c.trusted;
        engine.tapRunning = c.tapRunning;
        auto view = makeView();
        log.entries.clear();
        QTest::mouseClick(child<QPushButton>(*view, "grantButton"), Qt::LeftButton);
        EXPECT_EQ(engine.granted, c.trusted) << c.name;
        EXPECT_EQ(log.count(QStringLiteral("engine.startEventTap")), c.startsTap ? 1 : 0) << c.name;
        EXPECT_EQ(log.entries.last(), QStringLiteral("openUrl ") + MenuBarContentView::keyboardAccessHelpUrl.toString()) << c.name;
        EXPECT_EQ(child<QWidget>(*view, "accessibilityWarning")->isVisible(), !c.trusted) << c.name;
    }
}

TEST_F(MenuBarContentViewTest, LayoutIsFixedWidthWithRowsInOrder)
{
    auto view = makeView();
    EXPECT_EQ(view->width(), MenuBarContentView::contentWidth);
    EXPECT_EQ(view->minimumWidth(), 280);
    EXPECT_EQ(view->maximumWidth(), 280);
    const auto* open = child<QPushButton>(*view, "openSnippetsRow");
    const auto* settings = child<QPushButton>(*view, "settingsRow");
    const auto* quit = child<QPushButton>(*view, "quitRow");
    EXPECT_EQ(open->text(), QStringLiteral("Open Snippets"));
    EXPECT_EQ(settings->text(), QStringLiteral("Settings"));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Quillmark"));
    EXPECT_LT(open->y(), settings->y());
    EXPECT_LT(settings->mapTo(view.get(), QPoint()).y(), quit->mapTo(view.get(), QPoint()).y());
}

TEST_F(MenuBarContentViewTest, APopupBuiltLightLooksLikeOneBuiltDarkOnceTheDesktopTurnsDark)
{
    store.storedCount = 4;
    struct Case {
        const char* name;
        bool granted;
        bool enabled;
    };
    for (const Case& c : {Case{"missing", false, true}, Case{"active", true, true}, Case{"paused", true, false}}) {
        SCOPED_TRACE(c.name);
        engine.changeState(c.granted, c.enabled);
        auto turned = makeView();
        turned->adjustSize();
        const DarkPalette dark;
        QApplication::processEvents();
        auto built = makeView();
        built->adjustSize();
        QApplication::processEvents();
        // The popup shown last is the active one: its focused switch would show a focus ring.
        for (QWidget* popup : {static_cast<QWidget*>(turned.get()), static_cast<QWidget*>(built.get())}) {
            if (QWidget* focused = popup->focusWidget())
                focused->clearFocus();
        }
        EXPECT_EQ(differingWidgets(turned.get(), built.get()), QStringList());
        EXPECT_TRUE(turned->grab().save(QDir(artifactsDir()).filePath(QStringLiteral("tray-window-%1-turned-dark.png").arg(QLatin1String(c.name)))));
    }
}

TEST_F(MenuBarContentViewTest, ScreenshotsOfBothAccessStates)
{
    store.storedCount = 4;
    for (bool granted : {false, true}) {
        for (const auto& [dark, fontScale] : {std::pair{false, 1.0}, {true, 1.0}, {false, 1.5}, {true, 1.5}}) {
            SCOPED_TRACE(granted ? "granted" : "missing");
            SCOPED_TRACE(dark ? "dark" : "light");
            SCOPED_TRACE(fontScale);
            std::unique_ptr<ScopedPalette> palette;
            if (dark)
                palette = std::make_unique<ScopedPalette>(ScopedPalette::dark());
            ScopedFont font(ScopedFont::scaled(fontScale));
            engine.changeState(granted, true);
            auto view = makeView();
            view->adjustSize();
            view->show();
            QApplication::processEvents();
            const QStringList faults = layoutFaults(view.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            const QString file = QDir(artifactsDir()).filePath(QStringLiteral("tray-window-%1%2%3.png")
                                                                    .arg(granted ? QStringLiteral("granted") : QStringLiteral("missing"),
                                                                         fontScale > 1 ? QStringLiteral("-larger-font") : QString(),
                                                                         dark ? QStringLiteral("-dark") : QString()));
            EXPECT_TRUE(view->grab().save(file));
            const QStringList unfocused = focusFaults(view.get());
            EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        }
    }
}

} // namespace
