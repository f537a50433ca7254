#include <QtTest>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include "account/AppCodeSignature.h"
#include "support/TestMain.h"

using murmela::AppCodeSignature;

class TestAppCodeSignature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverAdHoc() { QVERIFY(!AppCodeSignature::isAdHoc()); }

    // The identity is the linker's build id, taken from the mapped image: the executable's
    // file holds the same GNU note, and nothing of the file is hashed.
    void identityIsTheRunningExecutablesBuildId()
    {
        const auto id = AppCodeSignature::executableCDHash();
        QVERIFY(id.has_value());
        QVERIFY2(QRegularExpression(QStringLiteral("^([0-9a-f]{2})+$")).match(*id).hasMatch(), qPrintable(*id));
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        const QByteArray desc = QByteArray::fromHex(id->toLatin1());
        QByteArray note;
        for (const quint32 field : {quint32(4), quint32(desc.size()), quint32(3)})
            note.append(reinterpret_cast<const char *>(&field), sizeof field);
        note.append("GNU\0", 4);
        note.append(desc);
        QVERIFY2(self.readAll().contains(note), qPrintable(*id));
    }

    void fileHashIsSha256()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("murmela");
        file.close();
        QCOMPARE(AppCodeSignature::hashOfFile(file.fileName()),
            QString::fromLatin1(QCryptographicHash::hash("murmela", QCryptographicHash::Sha256).toHex()));
    }

    void unreadableFileHasNoHash()
    {
        QVERIFY(!AppCodeSignature::hashOfFile(QStringLiteral("/nonexistent/murmela")).has_value());
    }

    void concurrentFirstReadersAgree()
    {
        std::vector<std::optional<QString>> seen(8);
        std::vector<std::unique_ptr<QThread>> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back(QThread::create([&seen, i] { seen[i] = AppCodeSignature::executableCDHash(); }));
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            thread->wait();
        for (const auto &value : seen)
            QCOMPARE(value, seen.front());
        QVERIFY(seen.front().has_value());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAppCodeSignature)
#include "tst_appcodesignature.moc"
