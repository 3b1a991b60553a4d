#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// Starts programs that outlive us. Arguments are handed over as they are, one by one: nothing of
// them is ever parsed by a shell.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts `program` detached (not waited for). False when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace quillmark
