#pragma once

#include "Settings/SettingsSection.h"

#include <QWidget>

#include <optional>

class QListView;
class QStandardItemModel;

namespace quillmark {

// The list of the settings pages. It shows which page the window has selected and reports a
// click on a row; the selection itself belongs to the window.
class SettingsNavView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsNavView(QWidget* parent = nullptr);

    void setSelected(std::optional<SettingsSection> section);
    std::optional<SettingsSection> selected() const { return m_selected; }

    QListView* listView() const { return m_list; }

signals:
    void sectionClicked(quillmark::SettingsSection section);

private:
    QListView* m_list;
    QStandardItemModel* m_model;
    std::optional<SettingsSection> m_selected;
};

} // namespace quillmark
