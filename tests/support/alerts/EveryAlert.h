#pragma once

#include <QString>

#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace quillmark::test {

// Every alert the application puts up, each opened as the part of the application that asks it:
// through the object that shows it where it can be built here (the updater's messages, the offer
// to move to the applications folder), else with the texts and buttons that part gives it. Names
// and counts in titles are as long as users make them.
struct AlertOpener {
    const char* name;
    // Opens the alert over `window` (the alerts that belong to no window ignore it) and returns
    // the box, which deletes itself once it has closed.
    std::function<QMessageBox*(QWidget* window)> open;
};

std::vector<AlertOpener> everyAlert();

} // namespace quillmark::test
