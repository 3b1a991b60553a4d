#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace quillmark {

// One release in the what's-new table.
struct ReleaseNote {
    // Made afresh with the table; only tells rows apart.
    QUuid id;
    QString version;
    // The release month, as shown.
    QString date;
    // In display order.
    QStringList notes;
};

// The what's-new table, newest first; built on first use and never changed afterwards.
const std::vector<ReleaseNote>& releaseNotes();

} // namespace quillmark
