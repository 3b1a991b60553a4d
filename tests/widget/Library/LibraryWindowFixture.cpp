#include "LibraryWindowFixture.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {

namespace {
// Each fixture has a store of its own, also several within one test.
int storeCounter = 0;
} // namespace

LibraryWindowFixture::LibraryWindowFixture()
    : TestStore(testHome() + QStringLiteral("/Quillmark-%1.sqlite").arg(++storeCounter))
{
}

LibraryWindowFixture::~LibraryWindowFixture()
{
    window.reset();
}

void LibraryWindowFixture::open(ContentView::EditorViews editorViews)
{
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ContentView(window.get(), ContentView::Dependencies{
                                             .persistence = *persistence,
                                             .notifications = center,
                                             .clock = clock,
                                             .preferences = *preferences,
                                             .scheduler = scheduler,
                                             .editorViews = std::move(editorViews),
                                             .makeSettingsPage = makeSettingsPage,
                                             .makeSyncOnboardingSheet = makeSyncOnboardingSheet,
                                         });
    layout->addWidget(view);
    window->resize(960, 620);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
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

void LibraryWindowFixture::clickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << "row " << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

QString LibraryWindowFixture::screenshot(const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(artifactsDir()).filePath(name + QStringLiteral(".png"));
    window->grab().save(path);
    return path;
}

} // namespace quillmark::test
