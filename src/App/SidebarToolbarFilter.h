#pragma once

#include <QObject>

namespace quillmark {

// Watches every toolbar of the application and takes out any action whose object name, in any
// case, contains "sidebar": the sidebar is always shown, so a control that hides it only hurts.
// The removal waits for the next event-loop turn so that the toolbar has finished adding it.
class SidebarToolbarFilter final : public QObject {
    Q_OBJECT
public:
    explicit SidebarToolbarFilter(QObject* parent = nullptr);

    static bool isSidebarAction(const QString& objectName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quillmark
