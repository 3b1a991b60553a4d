#include "support/ScopedPalette.h"

#include <QApplication>

#include <iterator>

namespace quillmark::test {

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
    // Mid is the track of a switch that is off: it must stand out from the window.
    palette.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4F));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5A));
    palette.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1C));
    palette.setColor(QPalette::Shadow, Qt::black);
    const QColor disabled(0x7A, 0x7A, 0x7E);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x55));
    return palette;
}

QPalette ScopedPalette::darker()
{
    // In the order of qt6ct's colour scheme files.
    const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Button,   QPalette::Light,     QPalette::Midlight,
                                         QPalette::Dark,       QPalette::Mid,      QPalette::Text,      QPalette::BrightText,
                                         QPalette::ButtonText, QPalette::Base,     QPalette::Window,    QPalette::Shadow,
                                         QPalette::Highlight,  QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited,
                                         QPalette::AlternateBase, QPalette::NoRole, QPalette::ToolTipBase, QPalette::ToolTipText,
                                         QPalette::PlaceholderText};
    const char* active[] = {"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
                            "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
                            "#0986d3", "#a70b06", "#5c5b5a", "#ffffff", "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette palette;
    for (std::size_t i = 0; i < std::size(roles); ++i) {
        if (roles[i] == QPalette::NoRole)
            continue;
        const QColor color = QColor::fromString(QLatin1String(active[i]));
        palette.setColor(QPalette::Active, roles[i], color);
        palette.setColor(QPalette::Inactive, roles[i], color);
        palette.setColor(QPalette::Disabled, roles[i], color);
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return palette;
}

std::vector<std::pair<const char*, QPalette>> ScopedPalette::accentTestPalettes()
{
    QPalette deep = dark();
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        deep.setColor(role, QColor(0x22, 0x20, 0x20));
    deep.setColor(QPalette::Base, QColor(0x1A, 0x18, 0x18));
    deep.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8A));
    QPalette pale = QApplication::palette();
    pale.setColor(QPalette::Window, QColor(0xEF, 0xF0, 0xF1));
    pale.setColor(QPalette::Base, Qt::white);
    pale.setColor(QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
    return {{"default", QApplication::palette()},
            {"dark", dark()},
            {"dark-deep-accent", deep},
            {"qt6ct-darker", darker()},
            {"light-pale-accent", pale}};
}

} // namespace quillmark::test
