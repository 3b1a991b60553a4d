#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillmark {

class SymbolGlyph;
class TextExpansionService;

// The Permissions page: whether Quillmark may watch the keyboard, as the expansion engine last
// found it, and the way to learn how to grant it. The page checks nothing itself; it follows the
// engine's flag, which turns to granted on its own once the engine's re-check sees access.
class PermissionsSettingsView final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    PermissionsSettingsView(TextExpansionService& expansionService, OpenUrl openUrl, QWidget* parent = nullptr);

    // "Open Help Page": the desktop has no settings pane for keyboard access, so the button opens
    // the help page that explains how to give it.
    void openAccessibilitySettings();

    // Parts, for tests.
    QLabel* statusLabel() const { return m_status; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QWidget* card() const { return m_card; }
    QColor symbolColor() const;

private:
    void refresh();

    TextExpansionService& m_expansion;
    OpenUrl m_openUrl;
    QWidget* m_card = nullptr;
    SymbolGlyph* m_keyboardSymbol = nullptr;
    SymbolGlyph* m_statusSymbol = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_openSettings = nullptr;
};

} // namespace quillmark
