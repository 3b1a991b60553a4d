#include "SettingsPageHost.h"

#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {

void SettingsPageHost::open()
{
    window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // 960 wide window minus the sidebar and the settings list at their ideal widths.
    window->resize(540, 620);
}

void SettingsPageHost::place(QWidget* page)
{
    window->layout()->addWidget(page);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

QString SettingsPageHost::screenshot(const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(artifactsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(path));
    return path;
}

void chooseItem(QComboBox* picker, const QString& text)
{
    const int index = picker->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    const QModelIndex item = list->model()->index(index, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
}

DarkPalette::DarkPalette() : m_previous(QApplication::palette())
{
    QPalette dark;
    const QColor window(0x2B, 0x2B, 0x2E);
    const QColor base(0x1E, 0x1E, 0x20);
    const QColor text(0xEC, 0xEC, 0xEE);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3E));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5A));
    dark.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1C));
    dark.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4F));
    dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9D));
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    const QColor disabled(0x6E, 0x6E, 0x73);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x55));
    QApplication::setPalette(dark);
}

DarkPalette::~DarkPalette()
{
    QApplication::setPalette(m_previous);
}

} // namespace quillmark::test
