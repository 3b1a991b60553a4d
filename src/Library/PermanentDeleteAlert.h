#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

namespace quillmark {

// The confirmation before items of "Recently Deleted" are deleted for good: the given title,
// "This cannot be undone.", a destructive "Delete Permanently" and "Cancel".
namespace PermanentDeleteAlert {

// Opens it over `window`. `confirmed` runs on "Delete Permanently" while `owner` still exists.
QMessageBox* show(QWidget* window, const QString& title, QObject* owner, std::function<void()> confirmed);

} // namespace PermanentDeleteAlert

} // namespace quillmark
