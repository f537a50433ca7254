#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

namespace murmela {

// A thrown error: where it came from (a client or subsystem name), a code (often the HTTP status)
// and a text fit to show or log.
class Error : public std::exception
{
public:
    Error(QString domain, int code, QString message)
        : m_domain(std::move(domain))
        , m_code(code)
        , m_message(std::move(message))
        , m_what((m_domain + QLatin1Char('(') + QString::number(m_code) + QStringLiteral("): ") + m_message).toUtf8())
    {
    }

    const QString &domain() const noexcept { return m_domain; }
    int code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code = 0;
    QString m_message;
    QByteArray m_what;
};

// The text to show or log for any thrown error: an Error's own message, else what() it says.
inline QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace murmela
