#pragma once

#include <QString>
#include <optional>

// The secrets in play in this run (the password being sent, the session's client key, the
// integration keys, the tokens of recent requests). Every line that reaches the console or
// the log file passes through redact(), so a secret never shows there, whatever text
// carries it: a server's error text echoing a request body included. Safe from any thread.
namespace Secrets {

// A secret that stays in play until its slot is given another value or none: the client
// key of the employee logged in, the saved password, an integration key.
void set(const QString &slot, const std::optional<QString> &value);

// A secret of one exchange (a token, a password sent in a body); the most recent ones are
// kept for the lines that report on their exchange afterwards.
void add(const QString &value);

// The text with every secret in play, also as it stands inside JSON text or a query,
// replaced by "***".
QString redact(const QString &text);

// Tests start from a run without secrets.
void clearForTesting();

} // namespace Secrets
