#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace quillmark {

// The client's own failures. errorDescription() is the only text the user sees of them.
class AIError {
public:
    enum class Kind { networkError, apiError, notConfigured, noAPIKey, timeout, ollamaNotRunning, emptyResponse };

    static AIError networkError(QString message) { return AIError(Kind::networkError, std::move(message)); }
    static AIError apiError(qint64 status, QString body) { return AIError(Kind::apiError, std::move(body), status); }
    static AIError notConfigured() { return AIError(Kind::notConfigured); }
    static AIError noAPIKey() { return AIError(Kind::noAPIKey); }
    static AIError timeout() { return AIError(Kind::timeout); }
    static AIError ollamaNotRunning() { return AIError(Kind::ollamaNotRunning); }
    static AIError emptyResponse() { return AIError(Kind::emptyResponse); }

    Kind kind() const { return m_kind; }
    // The message of networkError.
    QString message() const { return m_kind == Kind::networkError ? m_text : QString(); }
    // The status and body text of apiError.
    qint64 status() const { return m_status; }
    QString body() const { return m_kind == Kind::apiError ? m_text : QString(); }

    QString errorDescription() const;

    bool operator==(const AIError& other) const = default;

private:
    explicit AIError(Kind kind, QString text = {}, qint64 status = 0)
        : m_kind(kind), m_text(std::move(text)), m_status(status) {}

    Kind m_kind;
    QString m_text;
    qint64 m_status;
};

// Any failure of a request: one of the client's own, or one passed on unchanged (a reply that does
// not decode, a transport failure outside the chat path), which carries only its description.
class AIFailure {
public:
    AIFailure(AIError error) : m_failure(std::move(error)) {} // NOLINT: implicit on purpose
    static AIFailure passedOn(QString localizedDescription)
    {
        AIFailure failure(AIError::notConfigured());
        failure.m_failure = std::move(localizedDescription);
        return failure;
    }

    // The client's error, or none for a passed-on failure.
    const AIError* aiError() const { return std::get_if<AIError>(&m_failure); }
    // errorDescription() of the client's error, else the passed-on failure's description.
    QString description() const;

    bool operator==(const AIFailure& other) const = default;

private:
    std::variant<AIError, QString> m_failure;
};

// The outcome of one operation: a value or a failure.
template <typename T>
class AIResult {
public:
    AIResult() : m_value(AIFailure::passedOn(QStringLiteral("The operation couldn't be completed."))) {}
    AIResult(T value) : m_value(std::move(value)) {}            // NOLINT: implicit on purpose
    AIResult(AIFailure failure) : m_value(std::move(failure)) {} // NOLINT
    AIResult(AIError error) : m_value(AIFailure(std::move(error))) {} // NOLINT

    bool ok() const { return std::holds_alternative<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    const AIFailure& failure() const { return std::get<AIFailure>(m_value); }

private:
    std::variant<T, AIFailure> m_value;
};

// The result of the last connection test.
class AIConnectionStatus {
public:
    enum class Kind { ok, error, unknown, testing };

    static AIConnectionStatus ok(QString reply) { return AIConnectionStatus(Kind::ok, std::move(reply)); }
    static AIConnectionStatus error(QString message) { return AIConnectionStatus(Kind::error, std::move(message)); }
    static AIConnectionStatus unknown() { return AIConnectionStatus(Kind::unknown); }
    static AIConnectionStatus testing() { return AIConnectionStatus(Kind::testing); }

    Kind kind() const { return m_kind; }
    // The reply of ok, the message of error; empty otherwise.
    QString text() const { return m_text; }

    bool operator==(const AIConnectionStatus& other) const = default;

private:
    explicit AIConnectionStatus(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

} // namespace quillmark
