#pragma once

#include <QDialog>

class QLabel;

namespace quillmark {

// The application's About window: its icon, its name and its version.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* versionLabel() const { return m_version; }

private:
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_version;
};

} // namespace quillmark
