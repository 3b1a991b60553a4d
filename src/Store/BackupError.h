#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace quillmark {

// Why a backup or a restore did not happen. The description is the text the user sees after
// "Export failed: " or "Restore failed: ".
class BackupError {
public:
    enum class Code {
        readFailed,       // the file could not be read
        notABackup,       // not a backup file: invalid JSON or UTF-8, a key missing, a wrong type
        storeUnavailable, // the snippet library is not open, so nothing can be read or added
        saveFailed,       // the store refused to save what the restore added; nothing was kept
        writeFailed,      // the backup file could not be written
    };

    BackupError(Code code, QString localizedDescription)
        : m_code(code), m_localizedDescription(std::move(localizedDescription))
    {
    }

    Code code() const { return m_code; }
    const QString& localizedDescription() const { return m_localizedDescription; }

    friend bool operator==(const BackupError&, const BackupError&) = default;

private:
    Code m_code;
    QString m_localizedDescription;
};

// A value, or the error that kept it from being made.
template <class T>
class BackupResult {
public:
    BackupResult(T value) : m_value(std::move(value)) {}            // NOLINT: implicit on purpose
    BackupResult(BackupError error) : m_value(std::move(error)) {}  // NOLINT

    bool isSuccess() const { return std::holds_alternative<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    const BackupError& error() const { return std::get<BackupError>(m_value); }

private:
    std::variant<T, BackupError> m_value;
};

} // namespace quillmark
