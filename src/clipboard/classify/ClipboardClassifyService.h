#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// The account service's classification of one clipboard text: POST "/clipboard/classify".
namespace murmela::ClipboardClassifyService {

inline constexpr const char *kErrorDomain = "ClipboardClassify";

// Every key of the answer is required; a missing one or a null fails the decoding.
struct Result
{
    QString kind;
    // Empty: none.
    QString language;
    QStringList tags;
    QString summary;
    // A collection slug; empty: none.
    QString suggestedCollection;

    friend bool operator==(const Result &, const Result &) = default;
};

// Throws Error(domain "json") when `body` is not a complete answer.
Result decode(const QByteArray &body);

// One call, no retry. Throws UrlError (badURL when the base address forms no URL, or the
// transport's failure), Error(kErrorDomain, 1, body text) for a status outside 200-299, or the
// decoding error.
QCoro::Task<Result> classify(QString text, QString locale, QString baseURL, QString token);

} // namespace murmela::ClipboardClassifyService
