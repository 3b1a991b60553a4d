#pragma once

#include "support/QStringPrinter.h"
#include "support/ScopedPalette.h"

#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;

namespace quillmark::test {

// A top-level window the size of the library window's detail column in settings mode, holding
// one settings page.
struct SettingsPageHost {
    std::unique_ptr<QWidget> window;

    // Shows the page made by `make` (given its parent) and returns it.
    template <class Make>
    auto show(Make make)
    {
        open();
        auto* page = make(window.get());
        place(page);
        return page;
    }

    // Saves a picture of the window as build/test-artifacts/<name>.png and returns the path.
    QString screenshot(const QString& name);

private:
    void open();
    void place(QWidget* page);
};

// Chooses the picker item with exactly this text the way a user does: opens the list and clicks it.
void chooseItem(QComboBox* picker, const QString& text);

} // namespace quillmark::test
