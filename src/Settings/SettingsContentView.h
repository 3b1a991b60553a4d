#pragma once

#include "Settings/SettingsEnvironment.h"
#include "Settings/SettingsSection.h"

#include <QWidget>

namespace quillmark {

// The page switch of the settings mode: shows exactly one page, built for `section` when this view
// is made. The window makes a new one whenever the section changes, so a page keeps nothing but
// what it stores in preferences or services.
class SettingsContentView final : public QWidget {
    Q_OBJECT
public:
    SettingsContentView(SettingsSection section, const SettingsEnvironment& environment, QWidget* parent = nullptr);

    SettingsSection section() const { return m_section; }
    // The page itself; none for a page this build does not have yet.
    QWidget* page() const { return m_page; }

    // The page view for one section.
    static QWidget* makePage(SettingsSection section, const SettingsEnvironment& environment, QWidget* parent);

private:
    SettingsSection m_section;
    QWidget* m_page = nullptr;
};

} // namespace quillmark
