#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// Translates a text into a dictation language through the account service: the clipboard
// translation call first and, when that fails for any reason, the text transform with a written
// instruction. Only the transform's error reaches the caller.
namespace ClipboardTranslateService {

struct Result
{
    QString original;
    QString translated;
    // The code of the target dictation language ("ru").
    QString targetLanguage;

    bool operator==(const Result &) const = default;
};

// The transform's instruction for `targetLanguage`, named in the current UI language.
QString instruction(const QString &targetLanguage);

QCoro::Task<Result> translate(QString text, QString targetLanguage, QString baseURL, QString token);

} // namespace ClipboardTranslateService

} // namespace murmela
