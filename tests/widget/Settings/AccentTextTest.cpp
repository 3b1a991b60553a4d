// Text drawn in the accent colour on the settings pages reads against the page: a contrast of at
// least 4.5:1 in every palette, dark ones and pale accents included.

#include "SettingsPageHost.h"

#include "Settings/SettingsContentView.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/SettingsTestServices.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

TEST(SettingsAccentText, LinksReadAgainstThePageInEveryPalette)
{
    struct Case {
        SettingsSection section;
        const char* objectName;
    };
    const Case cases[] = {{SettingsSection::general, "link"}, {SettingsSection::aiMacros, "keyPageLink"}};
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.objectName);
            SettingsTestServices services;
            SettingsEnvironment environment = services.environment();
            SettingsPageHost host;
            QWidget* page = host.show([&](QWidget* parent) { return SettingsContentView::makePage(c.section, environment, parent); });
            QApplication::processEvents();
            const QList<QWidget*> links = page->findChildren<QWidget*>(QLatin1String(c.objectName));
            ASSERT_FALSE(links.isEmpty());
            for (QWidget* link : links) {
                if (!link->isVisible())
                    continue;
                const QImage image = picture(link);
                const double contrast = textContrast(image, image.rect());
                EXPECT_GE(contrast, 4.5) << "ink " << textInk(image, image.rect()).name().toStdString();
                const QColor ink = textInk(image, image.rect());
                EXPECT_GT(ink.blue(), ink.red()) << "still the accent's hue, not plain text";
            }
        }
    }
}

} // namespace
} // namespace quillmark::test
