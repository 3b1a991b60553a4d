#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace quillmark {

// The layout of a settings page that is a grouped form: the page's title, then its sections, each
// a small header over a rounded group of rows. The page builds and owns the controls; the form
// only arranges them and scrolls when the column is short.
class SettingsForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(const QString& title, QWidget* parent = nullptr);

    // Starts a section; the rows added after it go into it. Returns the section's group.
    QWidget* addSection(const QString& header);
    // A row with the label at the leading edge and the control at the trailing edge.
    QWidget* addRow(const QString& label, QWidget* control);
    // A row laid out by the caller.
    QWidget* addRow(QLayout* content);
    // A row the caller made whole, margins included; it may show and hide itself.
    QWidget* addRow(QWidget* row);
    // A note under the current section's group, in small dimmed text.
    QLabel* addFooter(const QString& text);

    // The page title every settings page shows at its top, in the same style.
    static QLabel* makeTitle(const QString& title, QWidget* parent);

    // Outer margin of a form page and the gap between its sections, in pixels.
    static constexpr int kMargin = 20;
    static constexpr int kSectionSpacing = 18;

private:
    QWidget* newRow();

    QVBoxLayout* m_sections = nullptr;
    QWidget* m_section = nullptr;
    QWidget* m_group = nullptr;
};

} // namespace quillmark
