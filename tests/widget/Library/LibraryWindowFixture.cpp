#include "LibraryWindowFixture.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {

// Each fixture has a store of its own, also several within one test.
static int storeCounter = 0;

LibraryWindowFixture::LibraryWindowFixture()
{
    defaults = std::make_unique<UserDefaults>(testHome() + QStringLiteral("/preferences.json"));
    PersistenceController::Dependencies deps;
    deps.storePath = testHome() + QStringLiteral("/Quillmark-%1.sqlite").arg(++storeCounter);
    deps.clock = &clock;
    deps.defaults = defaults.get();
    deps.scheduler = &scheduler;
    deps.writeLogLine = [](const QString&) {};
    persistence = std::make_unique<PersistenceController>(deps);
}

LibraryWindowFixture::~LibraryWindowFixture()
{
    window.reset();
    persistence.reset();
}

void LibraryWindowFixture::open(ContentView::EditorViews editorViews)
{
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ContentView::Dependencies deps;
    deps.persistence = persistence.get();
    deps.notifications = &center;
    deps.clock = &clock;
    deps.defaults = defaults.get();
    deps.editorViews = std::move(editorViews);
    deps.makeSettingsPage = makeSettingsPage;
    view = new ContentView(window.get(), deps);
    layout->addWidget(view);
    window->resize(960, 620);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

CategoryEntity* LibraryWindowFixture::category(const std::optional<QString>& name, const std::optional<QString>& colorHex)
{
    CategoryEntity* c = persistence->createCategory(name.value_or(QString()), colorHex.value_or(QString()));
    if (!name)
        c->setName(std::nullopt);
    if (!colorHex)
        c->setColorHex(std::nullopt);
    persistence->save();
    return c;
}

SnippetEntity* LibraryWindowFixture::snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation,
                                             const std::optional<QString>& text, CategoryEntity* category)
{
    clock.advance(60'000);
    SnippetEntity* s = context().insertSnippet();
    s->setId(QUuid::createUuid());
    s->setTitle(title);
    s->setAbbreviation(abbreviation);
    s->setExpandedText(text);
    s->setCategory(category);
    s->setCreatedAt(clock.now());
    s->setUpdatedAt(clock.now());
    persistence->save();
    return s;
}

void LibraryWindowFixture::settle()
{
    context().processPendingChanges();
    QApplication::processEvents();
}

QMessageBox* LibraryWindowFixture::waitForAlert()
{
    QMessageBox* box = nullptr;
    waitUntil([&] {
        box = view->presentedAlert();
        return box != nullptr;
    });
    return box;
}

void LibraryWindowFixture::clickButton(QMessageBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

QString LibraryWindowFixture::screenshot(const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(artifactsDir()).filePath(name + QStringLiteral(".png"));
    window->grab().save(path);
    return path;
}

} // namespace quillmark::test
