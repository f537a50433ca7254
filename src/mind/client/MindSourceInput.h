#pragma once

#include <optional>

#include <QString>

namespace murmela::MindSourceInput {

// The fields of a new source made from typed or pasted text.
struct Payload
{
    QString type; // "url", "youtube" or "text"
    QString title;
    std::optional<QString> text;
    std::optional<QString> url;
};

// The input trimmed: an http(s) address is a "youtube" source when a YouTube host name occurs in
// it (any case), else a "url" one, titled by the address; anything else is a "text" source titled
// `untitledTitle`. Never fails.
Payload resolve(const QString &input, const QString &untitledTitle);

} // namespace murmela::MindSourceInput
