// A previous launch: sets the key of its first argument to the value serialised (QDataStream,
// base64) in its second, or removes it when there is none, and exits.
#include <QCoreApplication>
#include <QDataStream>
#include <QVariant>

#include "base/UserDefaults.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;
    murmela::UserDefaults &defaults = murmela::UserDefaults::shared();
    if (arguments.size() < 3) {
        defaults.remove(arguments.at(1));
        return 0;
    }
    QDataStream in(QByteArray::fromBase64(arguments.at(2).toLatin1()));
    in.setVersion(QDataStream::Qt_6_0);
    QVariant value;
    in >> value;
    if (in.status() != QDataStream::Ok)
        return 3;
    defaults.setValue(arguments.at(1), value);
    return 0;
}
