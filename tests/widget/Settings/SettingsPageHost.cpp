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

} // namespace quillmark::test
