#include "Widgets/ButtonStyle.h"

#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QPushButton>

namespace quillmark::ButtonStyle {

void makeProminent(QPushButton* button, const QString& symbol)
{
    const QPalette palette = button->palette();
    if (!symbol.isEmpty()) {
        const QPixmap tinted = SymbolIcon::tinted(symbol, 16, palette.color(QPalette::HighlightedText), button->devicePixelRatioF());
        if (!tinted.isNull())
            button->setIcon(QIcon(tinted));
    }
    button->setProperty("prominent", true);
    // A style sheet rather than the palette: not every widget style fills a button with its
    // Button colour.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 5px; padding: 5px 14px; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(TextStyle::accent(palette).name(), palette.color(QPalette::HighlightedText).name(),
                 TextStyle::accent(palette).darker(115).name(), palette.color(QPalette::Disabled, QPalette::Button).name(),
                 palette.color(QPalette::Disabled, QPalette::ButtonText).name()));
}

void makeDestructive(QPushButton* button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, TextStyle::red(palette));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, TextStyle::red(palette));
    button->setPalette(palette);
    button->setProperty("destructive", true);
}

} // namespace quillmark::ButtonStyle
