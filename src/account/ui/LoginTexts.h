#pragma once

#include <QString>
#include <QStringView>

// The sign-in texts that take an argument. Their table entries are printf-style formats: "%@"
// stands for a text, "%d" for a whole number written in the UI language's locale.
namespace murmela::LoginTexts {

QString formatted(QStringView key, const QString &text);
QString formatted(QStringView key, qint64 number);

} // namespace murmela::LoginTexts
