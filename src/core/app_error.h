#pragma once

#include <QString>
#include <exception>
#include <string>

// The one failure type of the client: a message text, shown to the user as
// "Exception: " + message where a caller appends it.
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : _message(std::move(message)), _utf8(_message.toStdString()) {}

    const QString &message() const noexcept { return _message; }
    // What a screen shows when it appends the failure to its own text.
    QString textForm() const { return QStringLiteral("Exception: ") + _message; }
    const char *what() const noexcept override { return _utf8.c_str(); }

private:
    QString _message;
    std::string _utf8;
};

// The web API's own answer refused the request: a status other than 200, or an envelope whose
// code says it failed. The server has seen the request and judged it.
class ApiRefusal : public AppError
{
public:
    using AppError::AppError;
};

// The token that every authorised request asks for first was refused, so the request itself
// never went out.
class TokenRefusal : public AppError
{
public:
    using AppError::AppError;
};

// Text of any exception, for logs and for the debug console.
QString errorText(const std::exception &e);
