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
                                             .editorViews = std::move(editorViews),
                                             .makeSettingsPage = makeSettingsPage,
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

ScopedPalette::ScopedPalette(const QPalette& palette) : m_saved(QApplication::palette())
{
    QApplication::setPalette(palette);
}

ScopedPalette::~ScopedPalette()
{
    QApplication::setPalette(m_saved);
}

QPalette ScopedPalette::dark()
{
    QPalette palette;
    const QColor window(0x2B, 0x2B, 0x2E);
    const QColor base(0x1E, 0x1E, 0x20);
    const QColor text(0xEC, 0xEC, 0xEE);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3E));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x7C, 0xF6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4C));
    palette.setColor(QPalette::Mid, QColor(0x3A, 0x3A, 0x3E));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7A, 0x7A, 0x7E));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7A, 0x7A, 0x7E));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7A, 0x7A, 0x7E));
    return palette;
}

} // namespace quillmark::test
