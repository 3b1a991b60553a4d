#pragma once

#include <QLoggingCategory>

// Diagnostics are silent unless enabled with QT_LOGGING_RULES="quillmark.*=true": the program's
// standard output is reserved for the sync-event line.
#define QUILLMARK_LOGGING_CATEGORY(name, id) Q_LOGGING_CATEGORY(name, id, QtFatalMsg)
